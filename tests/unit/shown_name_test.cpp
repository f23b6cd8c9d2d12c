// How a name is shown on the programs' streams, against forms written out
// by hand: every name without a control character or a byte outside valid
// UTF-8 as it is, every other one in the shell's $'...' quoting.
#include "program/names.hpp"
#include "tests/support/case_name.hpp"

#include <gtest/gtest.h>

#include <string>

namespace {

struct NameCase {
    const char *name;
    std::string given;
    std::string shown;
};

void PrintTo(const NameCase &c, std::ostream *out) { *out << c.name; }

const NameCase name_cases[] = {
    // Shown as they are.
    {"plain", "rom.sb7", "rom.sb7"},
    {"empty", "", ""},
    {"blanks_quote_and_backslash", "it's my \\rom.sb7", "it's my \\rom.sb7"},
    {"windows_path", "C:\\fw\\Rom v1.SB7", "C:\\fw\\Rom v1.SB7"},
    {"two_byte_letters", "Gr\xC3\xB6\xC3\x9F.sb7", "Gr\xC3\xB6\xC3\x9F.sb7"},
    {"three_and_four_bytes", "\xE2\x82\xAC\xF0\x9F\x98\x80.hex", "\xE2\x82\xAC\xF0\x9F\x98\x80.hex"},
    {"no_break_space_after_c1", "a\xC2\xA0z", "a\xC2\xA0z"},
    {"replacement_character", "a\xEF\xBF\xBD.sb7", "a\xEF\xBF\xBD.sb7"},
    {"looks_quoted_already", "$'a\\nb'", "$'a\\nb'"},
    // Quoted.
    {"escape_sequences", "a\x1B[31mRED\x1B[0m.sb7", "$'a\\x1B[31mRED\\x1B[0m.sb7'"},
    {"window_title", "\x1B]0;owned\x07.sb7", "$'\\x1B]0;owned\\x07.sb7'"},
    {"newlines", "a\nUpdate process complete!\nb.sb7", "$'a\\nUpdate process complete!\\nb.sb7'"},
    {"carriage_return", "a\rb.sb7", "$'a\\rb.sb7'"},
    {"tab", "a\tb.sb7", "$'a\\tb.sb7'"},
    {"first_and_last_c0", "\x01\x1F", "$'\\x01\\x1F'"},
    {"delete", "a\x7F.sb7", "$'a\\x7F.sb7'"},
    {"hex_digit_after_escape",
     "\x1B"
     "5A",
     "$'\\x1B5A'"},
    {"c1_csi",
     "a\xC2\x9B"
     "31m.sb7",
     "$'a\\xC2\\x9B31m.sb7'"},
    {"c1_first_and_last", "\xC2\x80\xC2\x9F", "$'\\xC2\\x80\\xC2\\x9F'"},
    {"latin1_byte", "r\xE9m.sb7", "$'r\\xE9m.sb7'"},
    {"lone_continuation", "\x80.sb7", "$'\\x80.sb7'"},
    {"overlong_slash", "\xC0\xAF", "$'\\xC0\\xAF'"},
    {"surrogate_as_wtf8", "a\xED\xA0\x80.sb7", "$'a\\xED\\xA0\\x80.sb7'"},
    {"cut_at_the_end", "a\xE2\x82", "$'a\\xE2\\x82'"},
    {"byte_ff", "\xFF", "$'\\xFF'"},
    {"quote_and_backslash_inside", "it's\\\n.sb7", "$'it\\'s\\\\\\n.sb7'"},
    {"windows_path_quoted", "C:\\fw\\a\x1B.sb7", "$'C:\\\\fw\\\\a\\x1B.sb7'"},
    {"letters_kept_inside", "\xC3\xA9\n", "$'\xC3\xA9\\n'"},
};

class ShownName : public testing::TestWithParam<NameCase> {};

TEST_P(ShownName, AsWrittenOutByHand) {
    const NameCase &c = GetParam();
    EXPECT_EQ(program::shown_name(c.given), c.shown);
    // A name already shown is shown as it is: a subject that passes
    // through two screens is quoted once.
    EXPECT_EQ(program::shown_name(c.shown), c.shown);
}

INSTANTIATE_TEST_SUITE_P(Names, ShownName, testing::ValuesIn(name_cases), test_support::CaseName());

TEST(NoteText, SubjectShownTextAsItIs) {
    EXPECT_EQ(program::note_text("", "no record file given"), "no record file given");
    EXPECT_EQ(program::note_text("rom.sb7", "text"), "rom.sb7: text");
    EXPECT_EQ(program::note_text("a\nb.sb7", "x\ty"), "$'a\\nb.sb7': x\ty");
}

} // namespace
