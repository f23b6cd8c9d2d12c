# Cross build for 64-bit Windows with Debian's MinGW-w64. The posix thread
# model: the win32 one has no std::mutex, which GoogleTest needs. Built
# programs run under Wine, through scripts/wine-run.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(CMAKE_C_COMPILER x86_64-w64-mingw32-gcc-posix)
set(CMAKE_CXX_COMPILER x86_64-w64-mingw32-g++-posix)
set(CMAKE_RC_COMPILER x86_64-w64-mingw32-windres)

set(CMAKE_FIND_ROOT_PATH /usr/x86_64-w64-mingw32)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# With IPA-RA, GCC keeps values in registers across a call to an inline
# function whose own copy in that object leaves them alone, while the
# linker may bind the call to another object's copy, built at another
# -O, that uses them: the tests' code at -O1 beside the libraries at -O3
# crashed unit_tests.exe that way. Without it, every call keeps to the
# calling convention.
set(CMAKE_CXX_FLAGS_INIT -fno-ipa-ra)
# Every program, the tests included, carries its runtime: nothing to find
# beside the .exe, under Wine or on a user's machine.
set(CMAKE_EXE_LINKER_FLAGS_INIT -static)

set(CMAKE_CROSSCOMPILING_EMULATOR ${CMAKE_CURRENT_LIST_DIR}/../scripts/wine-run)
