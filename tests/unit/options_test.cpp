// The options table against the parser's users: what each argument list
// gives each program, the help lines, and the manual pages' option lists.
#include "program/options.hpp"
#include "tests/support/case_name.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

namespace {

using program::OptionMistake;
using program::Program;

// The fields from help onward have defaults that mean "not given", so a row may stop early and
// still assert that the rest stayed unset. Rows are filled by position, so a new field belongs at
// the end.
struct ParseCase {
    const char *name;
    Program program;
    std::vector<std::string> arguments;
    // What the parse must give.
    bool help = false, version = false, strict = false;
    // Empty means that no -o was read, while a present but empty string means that -o was given an
    // empty name. The row empty_output expects the second together with its mistake.
    std::optional<std::string> output = {};
    // Stays empty when a fill was given but not understood, as with "0xF".
    std::optional<std::uint8_t> fill = {};
    std::vector<std::string> positional = {};
    OptionMistake::Kind mistake = OptionMistake::Kind::none;
    // The option as the user typed it. The value below is filled only for a fill that was not
    // understood; a missing value or an empty file name leaves it empty.
    std::string mistake_spelling = "";
    std::string mistake_value = "";
};

// An option that takes a value takes the next argument whatever it looks like, so "-o --strict"
// names a file and leaves strict off. Mistakes have a rank: for "-o", "", "--fill" the missing
// value is reported although the empty name stands earlier. Fills are judged last, and only the
// final one, so "7" followed by "ff" gives 0xFF and no mistake.
const ParseCase parse_cases[] = {
    {"no_arguments", Program::remint, {}},
    {"names_only", Program::remint, {"a.sb7", "b.bin"}, false, false, false, {}, {}, {"a.sb7", "b.bin"}},
    {"every_flag", Program::unmint, {"-h", "--version", "--strict", "x"}, true, true, true, {}, {}, {"x"}},
    {"long_help_short_version", Program::remint, {"--help", "-V"}, true, true},
    {"values",
     Program::unmint,
     {"--fill", "FF", "-o", "out.bin", "r.sb7"},
     false,
     false,
     false,
     "out.bin",
     0xFF,
     {"r.sb7"}},
    {"value_may_look_like_an_option",
     Program::unmint,
     {"-o", "--strict", "r.sb7"},
     false,
     false,
     false,
     "--strict",
     {},
     {"r.sb7"}},
    {"double_dash_ends_options",
     Program::remint,
     {"--", "-o", "--strict", "--"},
     false,
     false,
     false,
     {},
     {},
     {"-o", "--strict", "--"}},
    {"option_after_names",
     Program::remint,
     {"a.sb7", "--strict", "b.bin"},
     false,
     false,
     true,
     {},
     {},
     {"a.sb7", "b.bin"}},
    {"remint_takes_the_fill", Program::remint, {"--fill", "FF", "a.sb7"}, false, false, false, {}, 0xFF, {"a.sb7"}},
    {"unknown_spellings_are_names",
     Program::unmint,
     {"-x", "--Help", "-help", "-"},
     false,
     false,
     false,
     {},
     {},
     {"-x", "--Help", "-help", "-"}},
    {"missing_value",
     Program::unmint,
     {"r.sb7", "--fill"},
     false,
     false,
     false,
     {},
     {},
     {"r.sb7"},
     OptionMistake::Kind::needs_value,
     "--fill"},
    {"missing_output",
     Program::remint,
     {"-o"},
     false,
     false,
     false,
     {},
     {},
     {},
     OptionMistake::Kind::needs_value,
     "-o"},
    {"empty_output",
     Program::remint,
     {"-o", "", "a.sb7"},
     false,
     false,
     false,
     "",
     {},
     {"a.sb7"},
     OptionMistake::Kind::needs_file_name,
     "-o"},
    {"first_mistake_wins",
     Program::unmint,
     {"-o", "", "--fill"},
     false,
     false,
     false,
     "",
     {},
     {},
     OptionMistake::Kind::needs_value,
     "--fill"},
    {"last_value_wins", Program::unmint, {"-o", "a", "-o", "b"}, false, false, false, "b"},
    // A fill is read as a byte once the arguments are seen: the last one
    // counts, and one not understood is a mistake after every other.
    {"fill_spellings", Program::unmint, {"--fill", "0x00"}, false, false, false, {}, 0x00},
    {"last_fill_wins", Program::remint, {"--fill", "7", "--fill", "ff"}, false, false, false, {}, 0xFF},
    {"fill_not_understood",
     Program::remint,
     {"--fill", "0xF", "a.sb7"},
     false,
     false,
     false,
     {},
     {},
     {"a.sb7"},
     OptionMistake::Kind::fill_not_understood,
     "--fill",
     "0xF"},
    {"other_mistakes_before_the_fill",
     Program::unmint,
     {"--fill", "7", "-o", "", "x.sb7"},
     false,
     false,
     false,
     "",
     {},
     {"x.sb7"},
     OptionMistake::Kind::needs_file_name,
     "-o"},
};

class ParseOptions : public testing::TestWithParam<ParseCase> {};

// Every field is compared in every row, so a row also fails when an argument sets something it
// should not. Names and values read before or beside a mistake are still expected in the result.
TEST_P(ParseOptions, GivesWhatTheArgumentsSay) {
    const ParseCase &c = GetParam();
    const program::Options options = program::parse_options(c.arguments, c.program);
    EXPECT_EQ(options.help, c.help);
    EXPECT_EQ(options.version, c.version);
    EXPECT_EQ(options.strict, c.strict);
    EXPECT_EQ(options.output, c.output);
    EXPECT_EQ(options.fill, c.fill);
    EXPECT_EQ(options.positional, c.positional);
    EXPECT_EQ(options.mistake.kind, c.mistake);
    EXPECT_EQ(options.mistake.spelling, c.mistake_spelling);
    EXPECT_EQ(options.mistake.value, c.mistake_value);
}

INSTANTIATE_TEST_SUITE_P(Table, ParseOptions, testing::ValuesIn(parse_cases),
                         [](const testing::TestParamInfo<ParseCase> &info) {
                             // The row's name becomes part of the test's name, so GoogleTest needs
                             // it to be unique in the table and made of letters, digits and
                             // underscores.
                             return std::string(info.param.name);
                         });

// Where the image lies (--base, --size) and the bytes remint --set
// writes: what each spelling gives, and why one is refused.
struct WindowCase {
    const char *name;
    std::vector<std::string> arguments; // to remint
    // What window() must give, which is 0 when --base is absent or cannot be read. A base that was
    // read stays even if the window is then refused.
    std::uint32_t base = 0;
    // 128 times 1024, the size window() gives without --size and also after a --size that was
    // refused.
    std::uint64_t size = 131072;
    // One entry for each byte, not for each pair typed: "0x08001F00=4a5A" makes two entries at
    // neighbouring addresses, in the order given.
    std::vector<program::SetByte> set = {};
    OptionMistake::Kind mistake = OptionMistake::Kind::none;
    std::string mistake_value = "";
    // Zero except for two kinds of mistake: window_past_end gives the base here, and set_twice the
    // address that got two values.
    std::uint32_t mistake_address = 0;
};

void PrintTo(const WindowCase &c, std::ostream *out) { *out << c.name; }

using K = OptionMistake::Kind;

// An image may end exactly at the top of the 32-bit range: 0xFFFF0000 plus 65536 is 0x100000000,
// one past the last address. With the default 131072 it runs over, and the mistake quotes that
// size though nobody typed it. For --set, repeating an address with the same value adds nothing
// (256 is 0x100), while a different value is a mistake and the first one stays. A pair that runs
// past the last address stores none of its bytes, but pairs before a bad one are kept.
const WindowCase window_cases[] = {
    {"the_default", {"r.s19"}},
    {"base_in_hex", {"--base", "0x08000000"}, 0x08000000},
    {"base_in_upper_case_hex", {"--base", "0X80000000"}, 0x80000000},
    {"base_in_decimal", {"--base", "134217728"}, 0x08000000},
    {"last_base_wins", {"--base", "0x100", "--base", "0x200"}, 0x200},
    {"size_in_k", {"--size", "192K"}, 0, 196608},
    {"size_in_lower_case_m", {"--size", "2m"}, 0, 2097152},
    {"size_in_decimal", {"--size", "100000"}, 0, 100000},
    {"size_in_hex", {"--size", "0x40000"}, 0, 0x40000},
    {"the_largest_size", {"--size", "64M"}, 0, 67108864},
    {"an_image_that_ends_at_the_last_address", {"--base", "0xFFFF0000", "--size", "64K"}, 0xFFFF0000, 65536},
    {"base_not_a_number", {"--base", "0x8000000G"}, 0, 131072, {}, K::address_not_understood, "0x8000000G"},
    {"base_past_32_bits", {"--base", "4294967296"}, 0, 131072, {}, K::address_not_understood, "4294967296"},
    {"base_of_nine_hex_digits", {"--base", "0x100000000"}, 0, 131072, {}, K::address_not_understood, "0x100000000"},
    {"size_without_digits", {"--size", "K"}, 0, 131072, {}, K::size_not_understood, "K"},
    {"size_in_hex_with_a_unit", {"--size", "0x10K"}, 0, 131072, {}, K::size_not_understood, "0x10K"},
    {"size_of_nothing", {"--size", "0"}, 0, 131072, {}, K::size_out_of_range, "0"},
    {"size_past_64m", {"--size", "65537K"}, 0, 131072, {}, K::size_out_of_range, "65537K"},
    {"an_image_past_the_last_address",
     {"--base", "0xFFFF0000"},
     0xFFFF0000,
     131072,
     {},
     K::window_past_end,
     "131072",
     0xFFFF0000},
    {"set_bytes_in_order",
     {"--set", "0x08001F00=4a5A,0x100=01", "--set", "256=01"},
     0,
     131072,
     {{0x08001F00, 0x4A}, {0x08001F01, 0x5A}, {0x100, 0x01}}},
    {"set_without_a_value", {"--set", "0x100"}, 0, 131072, {}, K::set_not_understood, "0x100"},
    {"set_with_an_odd_digit", {"--set", "0x100=4A5"}, 0, 131072, {}, K::set_not_understood, "0x100=4A5"},
    {"set_with_no_hex", {"--set", "0x100=ZZ"}, 0, 131072, {}, K::set_not_understood, "0x100=ZZ"},
    {"set_ending_at_the_last_address",
     {"--set", "0xFFFFFFFE=0102"},
     0,
     131072,
     {{0xFFFFFFFE, 0x01}, {0xFFFFFFFF, 0x02}}},
    {"set_past_the_last_address",
     {"--set", "0xFFFFFFFF=0102"},
     0,
     131072,
     {},
     K::set_not_understood,
     "0xFFFFFFFF=0102"},
    {"set_with_an_empty_pair", {"--set", "0x100=01,"}, 0, 131072, {{0x100, 0x01}}, K::set_not_understood, ""},
    {"set_giving_an_address_two_values",
     {"--set", "0x100=0102", "--set", "0x101=03"},
     0,
     131072,
     {{0x100, 0x01}, {0x101, 0x02}},
     K::set_twice,
     "0x101=03",
     0x101},
    // A value not understood ranks after every other mistake, the fill's last.
    {"size_before_the_fill", {"--fill", "7", "--size", "1Q"}, 0, 131072, {}, K::size_not_understood, "1Q"},
};

class WindowOptions : public testing::TestWithParam<WindowCase> {};

TEST_P(WindowOptions, GiveTheImagesPlaceAndTheBytesToSet) {
    const WindowCase &c = GetParam();
    const program::Options options = program::parse_options(c.arguments, Program::remint);
    // The window is read through window() and not from the optional fields, because it is window()
    // that puts in the defaults for what was not given.
    EXPECT_EQ(options.window().base, c.base);
    EXPECT_EQ(options.window().size, c.size);
    EXPECT_EQ(options.set, c.set);
    EXPECT_EQ(options.mistake.kind, c.mistake);
    EXPECT_EQ(options.mistake.value, c.mistake_value);
    EXPECT_EQ(options.mistake.address, c.mistake_address);
    // unmint takes the window alike, and reads --set as a file name.
    const program::Options unmint = program::parse_options(c.arguments, Program::unmint);
    // This holds for refused windows too, so both programs must fall back to the same base and
    // size.
    EXPECT_EQ(unmint.window(), options.window());
    EXPECT_TRUE(unmint.set.empty());
}

INSTANTIATE_TEST_SUITE_P(Table, WindowOptions, testing::ValuesIn(window_cases), test_support::CaseName());

// Every spelling the table gives `program`, "--" included.
std::set<std::string> table_spellings(Program program) {
    // Put in by hand, so that the set can be compared for equality with pages and help texts that
    // list "--" beside the options.
    std::set<std::string> spellings{std::string(program::end_of_options)};
    for (const program::OptionRow &row : program::option_table) {
        if (!row.taken_by(program)) continue;
        // A row may lack one of its two spellings. An empty string in the set would match nothing
        // on a page and fail the comparison.
        if (!row.short_spelling.empty()) spellings.insert(std::string(row.short_spelling));
        if (!row.long_spelling.empty()) spellings.insert(std::string(row.long_spelling));
    }
    return spellings;
}

// The spellings the page's OPTIONS section gives its .TP heads, or, for
// the SYNOPSIS, every spelling it names.
std::set<std::string> page_spellings(const std::string &page, const std::string &section = "OPTIONS") {
    std::ifstream in(std::string(PROJECT_SOURCE_DIR) + "/man/" + page);
    // EXPECT and not ASSERT, since ASSERT returns without a value and cannot be used in a function
    // that returns one. If the page can't be opened, the set comes back empty and the caller's
    // comparison fails as well.
    EXPECT_TRUE(in) << page;
    std::set<std::string> spellings;
    // in_options is true inside whichever section was asked for, SYNOPSIS included. head_next is
    // true for the one line after a .TP.
    bool in_options = false, head_next = false;
    // Manual pages write a hyphen as \-, so --dry-run stands there as \-\-dry\-run. A spelling
    // must have a line end, blank, quote or comma on both sides. The one behind it is only looked
    // at, not consumed, so it can also serve as the one before the next spelling. The last
    // alternative is for "--" alone, which has no letter after it.
    const std::regex spelling(R"((^|[\s",])((\\-)+[A-Za-z?]([A-Za-z]|\\-)*|\\-\\-)(?=$|[\s",]))");
    for (std::string line; std::getline(in, line);) {
        // Any heading closes the section before it, and only a line that is exactly ".SH " and the
        // section's name opens the one wanted.
        if (line.rfind(".SH", 0) == 0) in_options = line == ".SH " + section;
        if (!in_options) continue;
        // In OPTIONS only the head line counts, so an option mentioned in another's description
        // does not pass for listed. A SYNOPSIS has no such heads, so all its lines are read except
        // the heading.
        if (head_next || (section == "SYNOPSIS" && line.rfind(".SH", 0) != 0)) {
            for (std::sregex_iterator it(line.begin(), line.end(), spelling), end; it != end; ++it)
                spellings.insert(std::regex_replace((*it)[2].str(), std::regex(R"(\\-)"), "-"));
            head_next = false;
        }
        // Set after the line has been handled, so it takes effect on the next one. Only a bare .TP
        // counts, and the head must follow it directly.
        head_next = line == ".TP";
    }
    return spellings;
}

// The flags that show what a run does: both spellings of the dry run, and
// --changes only for remint, a name to unmint.
TEST(OptionTable, ViewFlags) {
    // The short -n is tried here and the long --dry-run with unmint below.
    const program::Options remint =
        program::parse_options({"-n", "--changes", "--map", "a.sb7", "b.bin"}, Program::remint);
    EXPECT_TRUE(remint.dry_run && remint.changes && remint.map);
    EXPECT_EQ(remint.positional, (std::vector<std::string>{"a.sb7", "b.bin"}));
    const program::Options unmint = program::parse_options({"--dry-run", "--map", "--changes"}, Program::unmint);
    EXPECT_TRUE(unmint.dry_run && unmint.map);
    EXPECT_FALSE(unmint.changes);
    EXPECT_EQ(unmint.positional, (std::vector<std::string>{"--changes"}));
    // After "--" the same spellings are file names, so neither flag may be set.
    const program::Options after_dashes = program::parse_options({"--", "-n", "--map"}, Program::remint);
    EXPECT_FALSE(after_dashes.dry_run || after_dashes.map);
}

// Each option, alone before a name, sets its own field and no other: a
// flag leaves the name positional, an option with a value takes it. The
// fields are this test's own list, so an option added to the table
// without a field of its own here fails, and so does one the parser puts
// into another option's field.
TEST(OptionTable, EachOptionSetsItsOwnFieldOnly) {
    using N = program::OptionName;
    using O = program::Options;
    // A row fills exactly one of flag, text, byte and holds, and the checks below pick their
    // comparison by which one it is. Pointers to members let one loop look at every field of the
    // parsed options.
    struct Field {
        program::OptionName name;
        bool program::Options::*flag;
        std::optional<std::string> program::Options::*text;
        std::optional<std::uint8_t> program::Options::*byte = nullptr;
        // An option whose value is a number or a list: the value it is
        // given, and whether the field holds it (`own`) or nothing.
        const char *value = "FF";
        // With own false it must confirm that the field is still empty, not just that it differs
        // from the value. The lambdas capture nothing, which is what lets them convert to this
        // plain function pointer; the expected number is therefore written out in each.
        bool (*holds)(const O &, bool own) = nullptr;
    };
    // A new option needs a row here with a value the parser accepts, since the test also demands
    // that no mistake is reported. The base given, for instance, leaves room for an image of the
    // default size.
    const Field fields[] = {
        {N::help, &O::help, nullptr},
        {N::version, &O::version, nullptr},
        {N::strict, &O::strict, nullptr},
        {N::dry_run, &O::dry_run, nullptr},
        {N::changes, &O::changes, nullptr},
        {N::map, &O::map, nullptr},
        {N::output, nullptr, &O::output},
        {N::fill, nullptr, nullptr, &O::fill},
        {N::quiet, &O::quiet, nullptr},
        {N::json, &O::json, nullptr},
        {N::base, nullptr, nullptr, nullptr, "0x08000000",
         [](const O &o, bool own) {
             return o.base == (own ? std::optional<std::uint32_t>(0x08000000) : std::nullopt);
         }},
        {N::size, nullptr, nullptr, nullptr, "192K",
         [](const O &o, bool own) {
             return o.size == (own ? std::optional<std::uint64_t>(196608) : std::nullopt);
         }},
        {N::set, nullptr, nullptr, nullptr, "0x10=4A5A",
         [](const O &o, bool own) {
             // "4A5A" is two bytes, so the second lands on the next address, 0x11.
             return o.set == (own ? std::vector<program::SetByte>{{0x10, 0x4A}, {0x11, 0x5A}}
                                  : std::vector<program::SetByte>{});
         }},
    };
    for (const Program program : {Program::unmint, Program::remint}) {
        for (const program::OptionRow &row : program::option_table) {
            if (!row.taken_by(program)) continue;
            // Points into fields, so that the comparisons with &field below tell the option's own
            // row from the others by identity.
            const Field *own = nullptr;
            for (const Field &field : fields)
                if (field.name == row.name) own = &field;
            // Must be an ASSERT, because the next line reads through the pointer.
            ASSERT_NE(own, nullptr) << row.long_spelling << row.short_spelling << " has no field in this test";
            // A table row has a value text for the help exactly when its option is not a flag.
            // Both sides are true or both are false.
            EXPECT_EQ(!own->flag, !row.value.empty()) << "help shows a value where none is taken";
            // Each spelling gets a parse of its own, so a short form that leads to another field
            // than its long form is caught.
            for (const std::string_view spelling : {row.short_spelling, row.long_spelling}) {
                if (spelling.empty()) continue;
                SCOPED_TRACE(std::string(spelling));
                // A value the option reads: a file name or the fill byte
                // 0xFF ("FF"), or the value its field names.
                const O options = program::parse_options({std::string(spelling), own->value}, program);
                // All fields are checked after every parse, not only the option's own: that is how
                // a value stored in a second place shows up.
                for (const Field &field : fields) {
                    if (field.flag) {
                        EXPECT_EQ(options.*field.flag, &field == own);
                    } else if (field.holds) {
                        EXPECT_TRUE(field.holds(options, &field == own)) << field.value;
                    } else if (field.text) {
                        EXPECT_EQ(options.*field.text,
                                  &field == own ? std::optional<std::string>("FF") : std::nullopt);
                    } else {
                        EXPECT_EQ(options.*field.byte,
                                  &field == own ? std::optional<std::uint8_t>(0xFF) : std::nullopt);
                    }
                }
                // Shows whether the argument was consumed. A flag keeps the default value "FF",
                // which is left over as a name; an option with a value leaves nothing.
                EXPECT_EQ(options.positional,
                          own->flag ? std::vector<std::string>{"FF"} : std::vector<std::string>{});
                EXPECT_EQ(options.mistake.kind, OptionMistake::Kind::none);
            }
        }
    }
}

TEST(OptionTable, ManualPagesListEveryOptionOfTheirProgram) {
    // The sets are compared for equality, so a page fails for an option it leaves out and also for
    // one that its program does not take.
    EXPECT_EQ(page_spellings("unmint.1"), table_spellings(Program::unmint));
    EXPECT_EQ(page_spellings("remint.1"), table_spellings(Program::remint));
    EXPECT_EQ(page_spellings("unmint.1", "SYNOPSIS"), table_spellings(Program::unmint));
    EXPECT_EQ(page_spellings("remint.1", "SYNOPSIS"), table_spellings(Program::remint));
}

// README's list of options, under "Options" in "Using them", names every
// spelling that either program takes, each in backquotes as a user would
// type it.
TEST(OptionTable, ReadmeListsEveryOption) {
    std::ifstream in(std::string(PROJECT_SOURCE_DIR) + "/README.md");
    ASSERT_TRUE(in);
    std::stringstream whole;
    whole << in.rdbuf();
    const std::string readme = whole.str();
    // The line breaks in the search text make it match a whole heading line, not the same words
    // inside a paragraph.
    const std::size_t using_them = readme.find("\n## Using them\n");
    ASSERT_NE(using_them, std::string::npos);
    const std::size_t start = readme.find("\n### Options\n", using_them);
    ASSERT_NE(start, std::string::npos);
    // The search starts one character on, so as not to find the "Using them" heading itself. "###
    // " does not match, as its third character is no space. If no later heading of this level
    // exists, find gives npos and the check passes.
    ASSERT_LT(start, readme.find("\n## ", using_them + 1)) << "Options is not a part of Using them";
    // The section runs to the next line that begins with #, whatever its level. Without one the
    // length is larger than what is left, and substr stops at the end of the text.
    const std::string section = readme.substr(start, readme.find("\n#", start + 1) - start);
    for (const Program program : {Program::unmint, Program::remint}) {
        for (const std::string &spelling : table_spellings(program)) {
            bool listed = false;
            // The character after the spelling has to be checked, or a prefix would count as
            // listed: "--" would be found in the backquoted form of any long option. A blank
            // allows for a value behind the spelling, and a slash for another spelling.
            for (const char after : {'`', ' ', '/'})
                listed = listed || section.find("`" + spelling + after) != std::string::npos;
            EXPECT_TRUE(listed) << spelling << " is not in README's Options";
        }
    }
}

// Every line of help fits an 80-column terminal, the help text of each
// option starts in one column, and every option a program takes is listed.
TEST(OptionTable, HelpLinesListEachOptionInOneColumn) {
    for (const Program program : {Program::unmint, Program::remint}) {
        const std::vector<std::string> lines = program::option_help_lines(program);
        std::set<std::string> listed;
        for (const std::string &line : lines) {
            EXPECT_LE(line.size(), 80u) << line;
            // Guards the two reads of fixed columns below, so it has to end the test when it
            // fails.
            ASSERT_GT(line.size(), 17u) << line;
            // The spellings have columns 0 to 16 and the text starts at 17. A blank at 16 shows
            // that no spelling runs into the text, and a non-blank at 17 that the text is not
            // indented further.
            EXPECT_NE(line[17], ' ') << line;
            EXPECT_EQ(line[16], ' ') << line;
            std::istringstream words(line.substr(0, 17));
            for (std::string word; words >> word;) {
                if (word.back() == ',') word.pop_back();
                // Words without a leading hyphen, such as the name of an option's value, are no
                // spellings and are passed over.
                if (word[0] == '-') listed.insert(word);
            }
        }
        EXPECT_EQ(listed, table_spellings(program));
    }
}

// A host's own spelling of help ("/?" on Windows) is help like -h, and
// only before "--"; without it that argument is a file name. Help shows it
// after the table's spellings.
struct HostSpellingCase {
    const char *name;
    // The extra spelling handed to the parser, with an empty string for a host that has none.
    std::string_view host_help;
    std::vector<std::string> arguments;
    bool help;
    std::vector<std::string> positional;
};

class HostSpelling : public testing::TestWithParam<HostSpellingCase> {};

TEST_P(HostSpelling, IsHelpOnlyWhereTheHostTakesIt) {
    const HostSpellingCase &c = GetParam();
    for (const Program program : {Program::unmint, Program::remint}) {
        // The same expectations hold for both programs, so the rows name none. A host's spelling
        // is matched as it stands: "/H" is a file name even where "/?" is help.
        const program::Options options = program::parse_options(c.arguments, program, {c.host_help});
        EXPECT_EQ(options.help, c.help);
        EXPECT_EQ(options.positional, c.positional);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Table, HostSpelling,
    testing::Values(HostSpellingCase{"alone", "/?", {"/?"}, true, {}},
                    HostSpellingCase{"after_a_file_name", "/?", {"rom.sb7", "/?"}, true, {"rom.sb7"}},
                    HostSpellingCase{"after_the_end_of_options", "/?", {"--", "/?"}, false, {"/?"}},
                    HostSpellingCase{"other_case_is_a_name", "/?", {"/H"}, false, {"/H"}},
                    HostSpellingCase{"host_without_it", "", {"/?"}, false, {"/?"}}),
    [](const testing::TestParamInfo<HostSpellingCase> &info) { return std::string(info.param.name); });

TEST(HostSpelling, HelpListsItAfterTheTablesSpellingsOfHelp) {
    for (const Program program : {Program::unmint, Program::remint}) {
        const std::vector<std::string> plain = program::option_help_lines(program);
        const std::vector<std::string> lines = program::option_help_lines(program, {"/?"});
        // The loop below reads both lists with one index, so unequal lengths must stop the test
        // here. It also means that the host's spelling joins an existing line and does not add
        // one.
        ASSERT_EQ(lines.size(), plain.size());
        for (std::size_t i = 0; i < lines.size(); ++i) {
            if (plain[i].rfind("  -h, --help ", 0) == 0) {
                // With the host's spelling the left part is exactly 17 characters long, its
                // closing blank included, so "show this text" still starts in column 17 like the
                // other help texts.
                EXPECT_EQ(lines[i], "  -h, --help, /? show this text");
            } else {
                EXPECT_EQ(lines[i], plain[i]);
            }
        }
    }
}

} // namespace
