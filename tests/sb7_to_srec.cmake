# sb7_to_srec's own tests: it runs as a user would, so they are end-to-end
# tests.
# Included from the top folder, which needs its own look at GoogleTest.
find_package(GTest REQUIRED)
include(GoogleTest)
unmint_remint_test_executable(sb7_to_srec_tests tests/sb7_to_srec_test.cpp)
target_link_libraries(sb7_to_srec_tests PRIVATE test_support)
target_compile_definitions(sb7_to_srec_tests PRIVATE SB7_TO_SREC_PATH="$<TARGET_FILE:sb7_to_srec>")
add_dependencies(sb7_to_srec_tests sb7_to_srec)
unmint_remint_discover_tests(sb7_to_srec_tests e2e "")
