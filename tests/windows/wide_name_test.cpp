// What a Windows name, UTF-16 as the command line and the folder search
// give it, becomes once the host turns it into the programs' UTF-8, and
// how it is then shown: a control character arrives as it is and is
// quoted; a lone surrogate, which no UTF-8 holds, arrives as U+FFFD.
#include "host/wide_text_win32.hpp"
#include "program/names.hpp"
#include "tests/support/case_name.hpp"

#include <gtest/gtest.h>

#include <string>

namespace {

struct WideCase {
    const char *name;
    std::wstring wide;
    std::string shown;
};

std::ostream &operator<<(std::ostream &out, const WideCase &c) { return out << c.name; }

class WideNames : public testing::TestWithParam<WideCase> {};

TEST_P(WideNames, ShownAsTheHostGivesThem) {
    const WideCase &c = GetParam();
    EXPECT_EQ(program::shown_name(host::utf8_from_wide(c.wide)), c.shown);
}

INSTANTIATE_TEST_SUITE_P(Names, WideNames,
                         testing::Values(WideCase{"plain", L"C:\\fw\\Rom v1.SB7", "C:\\fw\\Rom v1.SB7"},
                                         WideCase{"letters", L"Gr\x00F6\x00DF\x20AC.sb7",
                                                  "Gr\xC3\xB6\xC3\x9F\xE2\x82\xAC.sb7"},
                                         WideCase{"escape", L"C:\\a\x001B[31m.sb7", "$'C:\\\\a\\x1B[31m.sb7'"},
                                         WideCase{"line_feed", L"a\nb.sb7", "$'a\\nb.sb7'"},
                                         WideCase{"delete", L"a\x007F.sb7", "$'a\\x7F.sb7'"},
                                         WideCase{"c1", L"a\x009B.sb7", "$'a\\xC2\\x9B.sb7'"},
                                         WideCase{"lone_high_surrogate", L"a\xD800.sb7", "a\xEF\xBF\xBD.sb7"},
                                         WideCase{"lone_low_surrogate", L"\xDC00z", "\xEF\xBF\xBDz"},
                                         WideCase{"surrogate_pair", L"\xD83D\xDE00.hex", "\xF0\x9F\x98\x80.hex"}),
                         test_support::CaseName());

} // namespace
