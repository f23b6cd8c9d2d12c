// The record file's extension as each host's case rule reads it, and the
// name remint's copy of a text file gets from it; names alike under each
// rule.
#include "format/text_records.hpp"
#include "program/names.hpp"
#include "tests/support/case_name.hpp"

#include <gtest/gtest.h>

#include <string>

namespace {

using program::NameCase;

struct ExtensionCase {
    const char *name;
    const char *argument;
    NameCase rule;
    const char *extension; // what record_extension_in finds, or null
    const char *text_copy; // the copy's name for a text file
};

void PrintTo(const ExtensionCase &c, std::ostream *out) { *out << c.name; }

class RecordExtension : public testing::TestWithParam<ExtensionCase> {};

TEST_P(RecordExtension, IsReadByTheHostsCaseRule) {
    const ExtensionCase &c = GetParam();
    const char *found = program::record_extension_in(c.argument, c.rule);
    EXPECT_EQ(found ? std::string(found) : "(none)", c.extension ? std::string(c.extension) : "(none)");
    EXPECT_EQ(program::copy_name_for(c.argument, format::RecordForm::s_records, c.rule), c.text_copy);
    EXPECT_EQ(program::copy_name_for(c.argument, format::RecordForm::binary, c.rule), "updated.sb7");
}

constexpr NameCase apart = NameCase::told_apart;
constexpr NameCase any = NameCase::ignored;

INSTANTIATE_TEST_SUITE_P(
    Names, RecordExtension,
    testing::Values(ExtensionCase{"lower_case", "fw.s19", apart, ".s19", "updated.s19"},
                    ExtensionCase{"upper_case", "FW.S28", apart, ".s28", "updated.s28"},
                    ExtensionCase{"mixed_case_where_cases_are_told_apart", "FW.Hex", apart, nullptr, "updated.sb7"},
                    ExtensionCase{"mixed_case_where_case_is_ignored", "FW.Hex", any, ".hex", "updated.hex"},
                    ExtensionCase{"mixed_case_behind_one_of_one_case", "fw.S19.Mot", apart, ".s19", "updated.s19"},
                    ExtensionCase{"the_last_one_where_case_is_ignored", "fw.S19.Mot", any, ".mot", "updated.mot"},
                    ExtensionCase{"inside_the_name", "Rom.SREC.old", any, ".srec", "updated.srec"},
                    ExtensionCase{"in_the_folder_part", "v.Sb7/rom", any, ".sb7", "updated.sb7"},
                    ExtensionCase{"none_in_any_case", "rom.s3", any, nullptr, "updated.sb7"}),
    test_support::CaseName());

// Which of remint's files a name is taken for when it comes alone, as on
// the page: the one whose extension comes last in it.
TEST(NamedFile, GoesByTheExtensionThatComesLast) {
    using program::NamedFile;
    const struct {
        const char *name;
        NameCase rule;
        NamedFile named;
    } rows[] = {
        {"rom.sb7", apart, NamedFile::record_file},
        {"ROM.S19", apart, NamedFile::record_file},
        {"rom.bin", apart, NamedFile::image},
        {"ROM.BIN", apart, NamedFile::image},
        {"rom.sb7.bin", apart, NamedFile::image},
        {"rom.bin.hex", apart, NamedFile::record_file},
        {"rom.bin.old.srec", apart, NamedFile::record_file},
        {"rom.Sb7", apart, NamedFile::neither},
        {"rom.Sb7", any, NamedFile::record_file},
        {"rom.Bin", apart, NamedFile::neither},
        {"rom.Bin", any, NamedFile::image},
        {"rom.txt", apart, NamedFile::neither},
        {"", apart, NamedFile::neither},
    };
    for (const auto &row : rows) EXPECT_EQ(program::file_named(row.name, row.rule), row.named) << row.name;
}

TEST(NameCase, SameSpellingIgnoresOnlyTheCaseOfLettersAndOnlyWhereTheRuleSays) {
    const struct {
        const char *one, *other;
        bool apart, any;
    } rows[] = {
        {"ROM.bin", "ROM.bin", true, true},        {"ROM.BIN", "ROM.bin", false, true},
        {"r\xC3\xB6m", "R\xC3\xB6M", false, true}, {"rom.bin", "rom.bin ", false, false},
        {"ro_.bin", "ro\x7F.bin", false, false},
    };
    for (const auto &row : rows) {
        EXPECT_EQ(program::same_spelling(row.one, row.other, apart), row.apart) << row.one << " " << row.other;
        EXPECT_EQ(program::same_spelling(row.one, row.other, any), row.any) << row.one << " " << row.other;
    }
}

// A temporary name cut to fit a file name's length ends between two
// characters, as the host counts them: bytes on POSIX, UTF-16 units on
// Windows, where a character past U+FFFF takes two. A byte that starts
// no character counts alone. Each expected name is worked out by hand.
TEST(TemporaryName, IsCutOnlyBetweenCharacters) {
    const program::NameRules bytes_of_11{11, false, 0}, bytes_of_8{8, false, 0}, units_of_8{8, true, 0},
        units_of_7{7, true, 0};
    const struct {
        const char *what;
        std::string target;
        std::size_t file_name_start;
        program::NameRules rules;
        std::string temporary;
    } rows[] = {
        {"fits_as_it_is", "d/rom", 2, bytes_of_11, "d/.rom.part"},
        {"cut_before_a_two_byte_character", "d/ab\xC3\xA9\xC3\xA9z", 2, bytes_of_11, "d/.ab\xC3\xA9.part"},
        {"a_byte_that_starts_no_character_kept_alone", "a\xE2\x82z", 0, bytes_of_8, ".a\xE2.part"},
        {"a_pair_of_units_that_fits", "\xF0\x9F\x98\x80xy", 0, units_of_8, ".\xF0\x9F\x98\x80.part"},
        {"a_pair_of_units_that_does_not", "\xF0\x9F\x98\x80xy", 0, units_of_7, "..part"},
    };
    for (const auto &row : rows)
        EXPECT_EQ(program::temporary_name(row.target, row.file_name_start, row.rules, program::result_ending),
                  row.temporary)
            << row.what;
}

} // namespace
