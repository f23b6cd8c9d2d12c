# Included by the presets after project(): every compile goes through
# ccache when it is installed, so that a build seen before (another
# folder's, the same sources with the same flags) costs a look-up.
# -DCMAKE_CXX_COMPILER_LAUNCHER= (empty) builds without it.
# Two settings of its own: ccache caches the compiles that use the
# in-process tests' precompiled header (tests/CMakeLists.txt) only when
# told that a header's defines and the time macros need no check
# (pch_defines,time_macros; no file of ours reads __DATE__ or __TIME__);
# and it hashes a compile it has not seen by the headers the compiler
# lists (depend mode), instead of running the preprocessor first.
# A folder configured earlier with ccache alone gets them too.
find_program(UNMINT_REMINT_CCACHE ccache)
if(UNMINT_REMINT_CCACHE)
  set(ccache_launcher env CCACHE_SLOPPINESS=pch_defines,time_macros CCACHE_DEPEND=true ${UNMINT_REMINT_CCACHE})
  if(NOT DEFINED CMAKE_CXX_COMPILER_LAUNCHER)
    set(CMAKE_CXX_COMPILER_LAUNCHER ${ccache_launcher} CACHE STRING "What every C++ compile runs through")
  elseif(CMAKE_CXX_COMPILER_LAUNCHER STREQUAL UNMINT_REMINT_CCACHE)
    set(CMAKE_CXX_COMPILER_LAUNCHER ${ccache_launcher} CACHE STRING "What every C++ compile runs through" FORCE)
  endif()
endif()
