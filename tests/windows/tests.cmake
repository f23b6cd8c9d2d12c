# Included from tests/CMakeLists.txt in the Windows build.

# The Windows halves' own pure rules: keys, the command line, paths.
unmint_remint_test_executable(windows_unit_tests
  windows/key_event_test.cpp
  windows/command_line_test.cpp
  windows/path_test.cpp
  windows/wide_name_test.cpp)
target_link_libraries(windows_unit_tests PRIVATE unmint_flow host GTest::gtest_main)
# In one process, as unit_tests runs under Wine (tests/CMakeLists.txt).
add_test(NAME windows_unit_tests COMMAND windows_unit_tests)
set_tests_properties(windows_unit_tests PROPERTIES LABELS unit ${test_properties})

# The built programs, started from a Windows test program in temporary
# folders, as Windows users run them.
unmint_remint_test_executable(windows_end_to_end_tests
  windows/end_to_end_test.cpp
  windows/converter_test.cpp
  windows/readme_test.cpp
  windows/version_resource_test.cpp
  windows/call_stop.cpp
  windows/file_properties.cpp
  windows/run_windows.cpp)
target_include_directories(windows_end_to_end_tests PRIVATE ${PROJECT_SOURCE_DIR})
file(RELATIVE_PATH programs_from_tests ${CMAKE_CURRENT_BINARY_DIR} ${PROJECT_BINARY_DIR})
target_compile_definitions(windows_end_to_end_tests PRIVATE PROGRAMS_FROM_TESTS="${programs_from_tests}")
file(RELATIVE_PATH icons_from_tests ${CMAKE_CURRENT_BINARY_DIR} ${PROJECT_SOURCE_DIR}/packaging/windows/icons)
target_compile_definitions(windows_end_to_end_tests PRIVATE ICONS_FROM_TESTS="${icons_from_tests}")
file(RELATIVE_PATH readme_from_tests ${CMAKE_CURRENT_BINARY_DIR} ${PROJECT_SOURCE_DIR}/packaging/windows/README.txt)
target_compile_definitions(windows_end_to_end_tests PRIVATE README_FROM_TESTS="${readme_from_tests}")
target_link_libraries(windows_end_to_end_tests PRIVATE program record_generator test_config GTest::gtest_main version)
add_dependencies(windows_end_to_end_tests unmint remint sb7_to_srec srec_to_sb7)

# Details as Explorer's Properties show them, read back from any program:
# scripts/test shows those of the zip's programs.
unmint_remint_test_executable(show_file_properties windows/show_file_properties.cpp windows/file_properties.cpp)
target_include_directories(show_file_properties PRIVATE ${PROJECT_SOURCE_DIR})
target_link_libraries(show_file_properties PRIVATE version)
unmint_remint_discover_tests(windows_end_to_end_tests e2e)

# The zip as cpack makes it in this folder (tests/packaging/zip_test.sh).
add_test(NAME Package.TheWindowsZipHoldsEveryFileWhole
         COMMAND bash ${CMAKE_CURRENT_SOURCE_DIR}/packaging/zip_test.sh ${PROJECT_BINARY_DIR} ${PROJECT_VERSION}
                 ${PROJECT_SOURCE_DIR}/scripts/wine-run)
set_tests_properties(Package.TheWindowsZipHoldsEveryFileWhole PROPERTIES LABELS package)

# scripts/wine-run's own word when nobody, as whom it runs Wine for root,
# cannot reach the program or the current folder.
add_test(NAME wine_run_names_the_folder_nobody_cannot_enter
         COMMAND bash ${CMAKE_CURRENT_SOURCE_DIR}/windows/wine_run_test.sh ${PROJECT_SOURCE_DIR}/scripts/wine-run
                 $<TARGET_FILE:unmint>)
set_tests_properties(wine_run_names_the_folder_nobody_cannot_enter PROPERTIES LABELS e2e SKIP_RETURN_CODE 77)
