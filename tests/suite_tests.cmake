# cmake -DEXECUTABLE=PATH -DNAME=NAME -DLABELS=LIST -DOUT=FILE -P suite_tests.cmake
# Writes OUT, a script that ctest reads: one test NAME.SUITE for each
# Google Test suite that EXECUTABLE lists, running that suite's cases in
# one process, under the labels LABELS.
execute_process(COMMAND ${EXECUTABLE} --gtest_list_tests OUTPUT_VARIABLE listed RESULT_VARIABLE result)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "${EXECUTABLE} --gtest_list_tests ended with ${result}")
endif()
# A case's line may hold a ";" in its parameter's text.
string(REPLACE ";" "," listed "${listed}")
string(REPLACE "\n" ";" lines "${listed}")
set(script "")
foreach(line IN LISTS lines)
  # A suite's line is its name and a dot, unindented, perhaps with a
  # comment after it (# TypeParam = ...); its cases' lines are indented.
  if(line MATCHES "^([^ #][^ ]*)\\.( .*)?$")
    set(test "${NAME}.${CMAKE_MATCH_1}")
    string(APPEND script "add_test([==[${test}]==] [==[${EXECUTABLE}]==] [==[--gtest_filter=${CMAKE_MATCH_1}.*]==])\n"
                         "set_tests_properties([==[${test}]==] PROPERTIES LABELS [==[${LABELS}]==])\n")
  endif()
endforeach()
if(script STREQUAL "")
  message(FATAL_ERROR "${EXECUTABLE} lists no test suite")
endif()
file(WRITE ${OUT} "${script}")
