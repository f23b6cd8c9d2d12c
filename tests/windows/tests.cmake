# Included from tests/CMakeLists.txt in the Windows build.

# The Windows halves' own pure rules: keys, the command line, paths.
add_executable(windows_unit_tests
  windows/key_event_test.cpp
  windows/command_line_test.cpp
  windows/path_test.cpp)
target_link_libraries(windows_unit_tests PRIVATE extractor_flow GTest::gtest_main)
gtest_discover_tests(windows_unit_tests)
