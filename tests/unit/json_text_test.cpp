// The strings of --json's object: escapes, and U+FFFD for each byte that
// is no part of valid UTF-8, judged against sequences written out by hand.
#include "program/names.hpp"
#include "report/json_run.hpp"
#include "tests/support/case_name.hpp"

#include <gtest/gtest.h>

#include <string>

namespace {

// One set of bytes is put to two functions: json is the whole literal expected from json_string,
// its quotes included, and valid the answer expected from valid_utf8. A row is marked false
// exactly where its json holds U+FFFD.
struct TextCase {
    const char *name;
    std::string text;
    std::string json;
    bool valid;
};

void PrintTo(const TextCase &c, std::ostream *out) { *out << c.name; }

// The three bytes of U+FFFD in UTF-8. It must stand above text_cases, whose rows join it into
// their strings while that table is being initialized.
const std::string fffd = "\xEF\xBF\xBD";

// A replacement stands for one byte, not for one broken sequence: E0 80 AF gives three, and E2 82
// before an x gives two and then the x. Text with a NUL inside needs its length spelled out, or it
// would end there. A hex escape also swallows hex digits that follow it, so the letter after one
// must not be a to f.
const TextCase text_cases[] = {
    {"plain", "rom.sb7", "\"rom.sb7\"", true},
    {"empty", "", "\"\"", true},
    {"quote_and_backslash", "a\"b\\c", "\"a\\\"b\\\\c\"", true},
    {"control_bytes", std::string("\t\n\x01\x1F", 4), "\"\\u0009\\u000a\\u0001\\u001f\"", true},
    {"nul_byte", std::string("a\0b", 3), "\"a\\u0000b\"", true},
    {"delete", "\x7F", "\"\\u007f\"", true},
    {"c1_first_and_last", "\xC2\x80\xC2\x9B\xC2\x9F", "\"\\u0080\\u009b\\u009f\"", true},
    {"no_break_space_stands", "\xC2\xA0", "\"\xC2\xA0\"", true},
    {"two_byte_letter", "\xC3\xA9", "\"\xC3\xA9\"", true},
    {"three_byte_sign", "\xE2\x82\xAC", "\"\xE2\x82\xAC\"", true},
    {"four_byte_sign", "\xF0\x9F\x98\x80", "\"\xF0\x9F\x98\x80\"", true},
    {"lone_latin1_byte", "r\xE9m", "\"r" + fffd + "m\"", false},
    {"lone_continuation", "\x80", "\"" + fffd + "\"", false},
    {"overlong_slash", "\xC0\xAF", "\"" + fffd + fffd + "\"", false},
    {"overlong_three_bytes", "\xE0\x80\xAF", "\"" + fffd + fffd + fffd + "\"", false},
    {"surrogate", "\xED\xA0\x80", "\"" + fffd + fffd + fffd + "\"", false},
    {"past_u10ffff", "\xF4\x90\x80\x80", "\"" + fffd + fffd + fffd + fffd + "\"", false},
    {"cut_at_the_end", "a\xE2\x82", "\"a" + fffd + fffd + "\"", false},
    {"cut_before_ascii", "\xE2\x82x", "\"" + fffd + fffd + "x\"", false},
    {"byte_ff", "\xFF", "\"" + fffd + "\"", false},
};

class JsonText : public testing::TestWithParam<TextCase> {};

TEST_P(JsonText, EscapedAndReplacedByteForByte) {
    const TextCase &c = GetParam();
    EXPECT_EQ(report::json_string(c.text), c.json);
    EXPECT_EQ(program::valid_utf8(c.text), c.valid);
}

INSTANTIATE_TEST_SUITE_P(Strings, JsonText, testing::ValuesIn(text_cases), test_support::CaseName());

} // namespace
