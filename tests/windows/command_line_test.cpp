/*
 * Feeds raw Windows command lines to host::split_command_line and compares the whole list it
 * returns, so a lost, extra or reordered argument fails as well as a wrong one. Each row of the
 * table at the end becomes a test of its own.
 */
#include "host/command_line_win32.hpp"
#include "tests/support/case_name.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

struct LineCase {
    const char *name;
    // The whole line, program name first; once the C++ escapes are undone, L"a\\\"b" is a\"b.
    const wchar_t *line;
    // What must follow the program name, which is itself left out: a line with nothing after it
    // expects an empty list.
    std::vector<std::wstring> arguments;
};

// GoogleTest prints a failing parameter through this; without it the struct would show as raw
// bytes.
std::ostream &operator<<(std::ostream &out, const LineCase &c) { return out << c.name; }

class SplitCommandLine : public testing::TestWithParam<LineCase> {};

TEST_P(SplitCommandLine, SplitsAsTheRuntimeDoes) {
    const LineCase &c = GetParam();
    EXPECT_EQ(host::split_command_line(c.line), c.arguments);
}

// Backslashes count only before a quote, and not in the program name: "C:\x\"y ends at the blank,
// leaving rom.sb7. In an argument, a\\\"b gives a\"b: one pair makes a backslash, the odd one a
// literal quote.
INSTANTIATE_TEST_SUITE_P(
    Lines, SplitCommandLine,
    testing::Values(LineCase{"program_only", L"unmint.exe", {}},
                    LineCase{"program_and_trailing_blanks", L"unmint.exe  \t ", {}},
                    LineCase{"blanks_separate", L"remint.exe rom.sb7\trom.bin", {L"rom.sb7", L"rom.bin"}},
                    LineCase{"runs_of_blanks", L"remint.exe   rom.sb7    rom.bin  ", {L"rom.sb7", L"rom.bin"}},
                    LineCase{"quoted_program_with_blank", L"\"C:\\My Tools\\unmint.exe\" rom.sb7", {L"rom.sb7"}},
                    LineCase{"program_keeps_backslash_before_quote", L"\"C:\\x\\\"y rom.sb7", {L"rom.sb7"}},
                    LineCase{"quoted_name_with_blank", L"unmint.exe \"my rom.sb7\"", {L"my rom.sb7"}},
                    LineCase{"quotes_inside_a_word", L"unmint.exe my\" \"rom.sb7", {L"my rom.sb7"}},
                    LineCase{"empty_quoted_argument", L"remint.exe \"\" rom.bin", {L"", L"rom.bin"}},
                    LineCase{"folder_backslashes_stay", L"unmint.exe dir\\sub\\rom.sb7", {L"dir\\sub\\rom.sb7"}},
                    LineCase{"trailing_backslash_in_quotes", L"remint.exe \"dir\\\\\" x.bin", {L"dir\\", L"x.bin"}},
                    LineCase{"odd_backslashes_make_a_literal_quote", L"unmint.exe a\\\"b", {L"a\"b"}},
                    LineCase{"three_backslashes_and_quote", L"unmint.exe a\\\\\\\"b", {L"a\\\"b"}},
                    LineCase{"double_quote_inside_quotes", L"unmint.exe \"a\"\"b\" c", {L"a\"b", L"c"}},
                    LineCase{"unclosed_quote_runs_to_the_end", L"unmint.exe \"a b", {L"a b"}},
                    LineCase{"non_ascii_name", L"unmint.exe r\u00F6m.sb7", {L"r\u00F6m.sb7"}}),
    test_support::CaseName());

} // namespace
