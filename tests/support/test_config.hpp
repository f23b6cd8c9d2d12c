#pragma once
// What the build under test sets for the tests. The values live in a
// source that CMake makes from tests/support/test_config.cpp.in, so that
// builds which differ only in them compile every other test file alike
// and share its object through the compiler cache.
#include <string>
#include <vector>

namespace test_support::config {

// How the built programs end a line on standard output and standard error
// (UNMINT_REMINT_TEST_LINE_END: LF, or CRLF for Windows programs).
extern const char *const program_line_end;

// Whether the programs under test are Windows programs
// (UNMINT_REMINT_TEST_WINDOWS_PROGRAMS): what only a POSIX host gives them,
// such as any byte but '/' in a name, is then not tested.
extern const bool windows_programs;

// Whether the programs under test carry the sanitizers
// (UNMINT_REMINT_TEST_SANITIZED_PROGRAMS), which the harness itself does
// not.
extern const bool sanitized_programs;

// Put before a built program's path to start it (UNMINT_REMINT_TEST_RUNNER);
// empty to start it directly.
extern const std::vector<std::string> runner;

} // namespace test_support::config
