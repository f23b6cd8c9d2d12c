// The options table against the parser's users: what each argument list
// gives each program, the help lines, and the manual pages' option lists.
#include "program/options.hpp"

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

struct ParseCase {
    const char *name;
    Program program;
    std::vector<std::string> arguments;
    // What the parse must give.
    bool help = false, version = false, strict = false;
    std::optional<std::string> output = {};
    std::optional<std::uint8_t> fill = {};
    std::vector<std::string> positional = {};
    OptionMistake::Kind mistake = OptionMistake::Kind::none;
    std::string mistake_spelling = "";
    std::string mistake_value = "";
};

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
                             return std::string(info.param.name);
                         });

// Every spelling the table gives `program`, "--" included.
std::set<std::string> table_spellings(Program program) {
    std::set<std::string> spellings{std::string(program::end_of_options)};
    for (const program::OptionRow &row : program::option_table) {
        if (!row.taken_by(program)) continue;
        if (!row.short_spelling.empty()) spellings.insert(std::string(row.short_spelling));
        if (!row.long_spelling.empty()) spellings.insert(std::string(row.long_spelling));
    }
    return spellings;
}

// The spellings the page's OPTIONS section gives its .TP heads, or, for
// the SYNOPSIS, every spelling it names.
std::set<std::string> page_spellings(const std::string &page, const std::string &section = "OPTIONS") {
    std::ifstream in(std::string(PROJECT_SOURCE_DIR) + "/man/" + page);
    EXPECT_TRUE(in) << page;
    std::set<std::string> spellings;
    bool in_options = false, head_next = false;
    const std::regex spelling(R"((^|[\s",])((\\-)+[A-Za-z?]([A-Za-z]|\\-)*|\\-\\-)(?=$|[\s",]))");
    for (std::string line; std::getline(in, line);) {
        if (line.rfind(".SH", 0) == 0) in_options = line == ".SH " + section;
        if (!in_options) continue;
        if (head_next || (section == "SYNOPSIS" && line.rfind(".SH", 0) != 0)) {
            for (std::sregex_iterator it(line.begin(), line.end(), spelling), end; it != end; ++it)
                spellings.insert(std::regex_replace((*it)[2].str(), std::regex(R"(\\-)"), "-"));
            head_next = false;
        }
        head_next = line == ".TP";
    }
    return spellings;
}

// The flags that show what a run does: both spellings of the dry run, and
// --changes only for remint, a name to unmint.
TEST(OptionTable, ViewFlags) {
    const program::Options remint =
        program::parse_options({"-n", "--changes", "--map", "a.sb7", "b.bin"}, Program::remint);
    EXPECT_TRUE(remint.dry_run && remint.changes && remint.map);
    EXPECT_EQ(remint.positional, (std::vector<std::string>{"a.sb7", "b.bin"}));
    const program::Options unmint = program::parse_options({"--dry-run", "--map", "--changes"}, Program::unmint);
    EXPECT_TRUE(unmint.dry_run && unmint.map);
    EXPECT_FALSE(unmint.changes);
    EXPECT_EQ(unmint.positional, (std::vector<std::string>{"--changes"}));
    const program::Options after_dashes = program::parse_options({"--", "-n", "--map"}, Program::remint);
    EXPECT_FALSE(after_dashes.dry_run || after_dashes.map);
}

// Each option, alone before a name, sets its own field and no other: a
// flag leaves the name positional, an option with a value takes it. The
// fields are this test's own list, so an option added to the table
// without a field of its own here fails, and so does one the parser puts
// into another option's field.
TEST(OptionTable, EachOptionSetsItsOwnFieldOnly) {
    struct Field {
        program::OptionName name;
        bool program::Options::*flag;
        std::optional<std::string> program::Options::*text;
        std::optional<std::uint8_t> program::Options::*byte = nullptr;
    };
    using N = program::OptionName;
    using O = program::Options;
    const Field fields[] = {
        {N::help, &O::help, nullptr},       {N::version, &O::version, nullptr},    {N::strict, &O::strict, nullptr},
        {N::dry_run, &O::dry_run, nullptr}, {N::changes, &O::changes, nullptr},    {N::map, &O::map, nullptr},
        {N::output, nullptr, &O::output},   {N::fill, nullptr, nullptr, &O::fill}, {N::quiet, &O::quiet, nullptr},
        {N::json, &O::json, nullptr},
    };
    for (const Program program : {Program::unmint, Program::remint}) {
        for (const program::OptionRow &row : program::option_table) {
            if (!row.taken_by(program)) continue;
            const Field *own = nullptr;
            for (const Field &field : fields)
                if (field.name == row.name) own = &field;
            ASSERT_NE(own, nullptr) << row.long_spelling << row.short_spelling << " has no field in this test";
            EXPECT_EQ(!own->flag, !row.value.empty()) << "help shows a value where none is taken";
            for (const std::string_view spelling : {row.short_spelling, row.long_spelling}) {
                if (spelling.empty()) continue;
                SCOPED_TRACE(std::string(spelling));
                // A value every option that takes one reads: a file name, or the fill byte 0xFF.
                const O options = program::parse_options({std::string(spelling), "FF"}, program);
                for (const Field &field : fields) {
                    if (field.flag) {
                        EXPECT_EQ(options.*field.flag, &field == own);
                    } else if (field.text) {
                        EXPECT_EQ(options.*field.text,
                                  &field == own ? std::optional<std::string>("FF") : std::nullopt);
                    } else {
                        EXPECT_EQ(options.*field.byte,
                                  &field == own ? std::optional<std::uint8_t>(0xFF) : std::nullopt);
                    }
                }
                EXPECT_EQ(options.positional,
                          own->flag ? std::vector<std::string>{"FF"} : std::vector<std::string>{});
                EXPECT_EQ(options.mistake.kind, OptionMistake::Kind::none);
            }
        }
    }
}

TEST(OptionTable, ManualPagesListEveryOptionOfTheirProgram) {
    EXPECT_EQ(page_spellings("unmint.1"), table_spellings(Program::unmint));
    EXPECT_EQ(page_spellings("remint.1"), table_spellings(Program::remint));
    EXPECT_EQ(page_spellings("unmint.1", "SYNOPSIS"), table_spellings(Program::unmint));
    EXPECT_EQ(page_spellings("remint.1", "SYNOPSIS"), table_spellings(Program::remint));
}

// README's list of options under "Using them" names every spelling that
// either program takes, each in backquotes as a user would type it.
TEST(OptionTable, ReadmeListsEveryOption) {
    std::ifstream in(std::string(PROJECT_SOURCE_DIR) + "/README.md");
    ASSERT_TRUE(in);
    std::stringstream whole;
    whole << in.rdbuf();
    const std::string readme = whole.str();
    const std::size_t start = readme.find("\n## Using them\n");
    ASSERT_NE(start, std::string::npos);
    const std::string section = readme.substr(start, readme.find("\n## ", start + 1) - start);
    for (const Program program : {Program::unmint, Program::remint}) {
        for (const std::string &spelling : table_spellings(program)) {
            bool listed = false;
            for (const char after : {'`', ' ', '/'})
                listed = listed || section.find("`" + spelling + after) != std::string::npos;
            EXPECT_TRUE(listed) << spelling << " is not in README's Using them";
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
            ASSERT_GT(line.size(), 17u) << line;
            EXPECT_NE(line[17], ' ') << line;
            EXPECT_EQ(line[16], ' ') << line;
            std::istringstream words(line.substr(0, 17));
            for (std::string word; words >> word;) {
                if (word.back() == ',') word.pop_back();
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
    std::string_view host_help;
    std::vector<std::string> arguments;
    bool help;
    std::vector<std::string> positional;
};

class HostSpelling : public testing::TestWithParam<HostSpellingCase> {};

TEST_P(HostSpelling, IsHelpOnlyWhereTheHostTakesIt) {
    const HostSpellingCase &c = GetParam();
    for (const Program program : {Program::unmint, Program::remint}) {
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
        ASSERT_EQ(lines.size(), plain.size());
        for (std::size_t i = 0; i < lines.size(); ++i) {
            if (plain[i].rfind("  -h, --help ", 0) == 0) {
                EXPECT_EQ(lines[i], "  -h, --help, /? show this text");
            } else {
                EXPECT_EQ(lines[i], plain[i]);
            }
        }
    }
}

} // namespace
