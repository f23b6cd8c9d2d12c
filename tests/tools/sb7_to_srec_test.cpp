// sb7_to_srec run as a user would: the exact text of tiny files, every
// refusal with nothing on standard output, and srec_cat reading its output
// back into the image our own reading of the records makes.
#include "tests/support/case_name.hpp"
#include "tests/support/record_model.hpp"
#include "tests/support/records.hpp"
#include "tests/support/run_program.hpp"
#include "tools/record_generator.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

namespace {

using namespace test_support;

// The count 03 covers two address bytes and the checksum, and 0xFF - 0x03 gives FC. The input
// records hold nothing that gives this line; the converter writes it itself, so each row's
// expected text starts with it.
const std::string header = "S0030000FC\n";
// Count 05 is four address bytes and the checksum, with start address 0: 0xFF - 0x05 = 0xFA. The
// same line is expected when the input has no end record and when its end record is cut short.
const std::string end = "S70500000000FA\n";
// 0xAA 0xBB at 0x100: count 7, checksum 0xFF - 0x6D.
const Bytes record_a = data_record(0x100, {0xAA, 0xBB});
// The sum 0x07 + 0x01 + 0xAA + 0xBB is 0x16D, and only its low byte 0x6D enters the checksum: 0xFF
// - 0x6D = 0x92. The binary record_a takes 10 bytes (two letters, count, four address bytes, two
// data bytes, checksum), which is why messages about the record after it name offset 10.
const std::string text_a = "S30700000100AABB92\n";

// The rows fill this by position, so a new field belongs at the end with a default, or each row
// has to change.
struct ConversionCase {
    const char *name;
    Bytes records;
    std::vector<std::string> arguments; // the file is rom.sb7, or standard input without one
    std::string output;
    // Compared exactly, so a row that leaves it out demands that standard error stays empty.
    std::string errors = "";
    // The name the records are saved under; `arguments` has to name the same file. The row with
    // "-h" uses it to show that after "--" even a name that looks like an option is opened as a
    // file.
    std::string file_name = "rom.sb7";
};

// Google Test finds this by argument-dependent lookup, so it has to stay in the namespace of the
// type. Without it a failing row is printed as raw bytes.
void PrintTo(const ConversionCase &c, std::ostream *out) { *out << c.name; }

// The rows copy the strings and records defined above, and objects at namespace scope are
// initialised in the order they stand in a file, so those definitions have to stay above. A row's
// checksum can be worked out by hand: for S3060001FFFF5AA0 the sum 0x06 + 0x01 + 0xFF + 0xFF +
// 0x5A is 0x25F, and 0xFF - 0x5F = 0xA0. For the start address 0x8000 it is 0xFF - (0x05 + 0x80) =
// 0x7A.
const ConversionCase conversion_cases[] = {
    {"a_file", joined({record_a, generator::end_record()}), {"rom.sb7"}, header + text_a + end},
    {"standard_input", joined({record_a, generator::end_record()}), {}, header + text_a + end},
    {"a_record_without_data", data_record(0x4000, {}), {"rom.sb7"}, header + "S30500004000BA\n" + end},
    {"only_an_end_record", generator::end_record(), {"rom.sb7"}, header + end},
    {"no_end_record_gets_one", record_a, {"rom.sb7"}, header + text_a + end},
    {"bytes_after_the_end_record_are_left_out",
     joined({record_a, generator::end_record(), after_end}),
     {"rom.sb7"},
     header + text_a + end},
    {"a_record_at_the_last_address",
     joined({data_record(0x1FFFF, {0x5A}), generator::end_record()}),
     {"rom.sb7"},
     header + "S3060001FFFF5AA0\n" + end},
    // Every 32-bit address goes through as it stands, for images at any base.
    {"addresses_beyond_128_kib_as_they_stand",
     joined({data_record(0x08000000, {0x5A}), data_record(0x80000000, {0xA5}), data_record(0xFFFFFFFF, {0x01}),
             generator::end_record()}),
     {"rom.sb7"},
     header + "S306080000005A97\nS30680000000A5D4\nS306FFFFFFFF01FC\n" + end},
    {"a_wrong_checksum_is_copied_and_told",
     joined({record_a, data_record(0x100, {0xAA, 0xBB}, 0x00), generator::end_record()}),
     {"rom.sb7"},
     header + text_a + "S30700000100AABB00\n" + end,
     "sb7_to_srec: rom.sb7: 1 data record has a wrong checksum, the first at offset 10; copied unchanged\n"},
    {"dashes_end_the_options",
     joined({record_a, generator::end_record()}),
     {"--", "-h"},
     header + text_a + end,
     "",
     "-h"},
    // The start address srec_to_sb7 keeps in the end record's address bytes.
    {"the_end_records_start_address",
     joined({record_a, Bytes{'S', '7', 5, 0x00, 0x00, 0x80, 0x00, 0x7A}}),
     {"rom.sb7"},
     header + text_a + "S705000080007A\n"},
    {"an_end_record_cut_short_gives_address_0",
     joined({record_a, Bytes{'S', '7', 5, 0x00, 0x00}}),
     {"rom.sb7"},
     header + text_a + end},
    {"dashes_alone_read_standard_input",
     joined({record_a, generator::end_record()}),
     {"--"},
     header + text_a + end},
};

class Sb7ToSrecConverts : public testing::TestWithParam<ConversionCase> {};

TEST_P(Sb7ToSrecConverts, WritesTheTextForm) {
    const ConversionCase &c = GetParam();
    TempFolder folder;
    write_file(folder / c.file_name, c.records);
    // Only no arguments at all, or "--" alone, leave the converter without a file. {"--", "-h"} is
    // not equal to the second form and so still counts as naming one.
    const bool no_file = c.arguments.empty() || c.arguments == std::vector<std::string>{"--"};
    // A row that names a file gets empty standard input, so a converter that read the wrong source
    // would fail here instead of passing by chance.
    const Outcome outcome =
        run_program(SB7_TO_SREC_PATH, c.arguments, folder.path(), no_file ? text_of(c.records) : "");
    // These go on after a failure, so one run shows a wrong exit code, text and message together.
    EXPECT_EQ(outcome.exit_code, 0) << outcome.errors;
    EXPECT_EQ(outcome.output, c.output);
    EXPECT_EQ(outcome.errors, c.errors);
}

INSTANTIATE_TEST_SUITE_P(Files, Sb7ToSrecConverts, testing::ValuesIn(conversion_cases), test_support::CaseName());

struct RefusalCase {
    const char *name;
    std::vector<std::string> arguments; // rom.sb7 holds `records`
    Bytes records;
    // Without the program name in front and the line end behind, which the test adds before it
    // compares.
    std::string error; // the one line on standard error
    // Makes a folder "rom" beside the file rom.sb7, for the row that passes a folder as its input.
    bool folder_named_rom = false;
};

void PrintTo(const RefusalCase &c, std::ostream *out) { *out << c.name; }

// The text header line as plain characters. Its second byte is the digit '0' where a binary data
// record has 'B', and the refusal quotes these first two bytes.
const Bytes text_file = {'S', '0', '0', '3', '0', '0', '0', '0', 'F', 'C', '\n'};

// The cuts follow the layout of record_a: 4 bytes end inside the address, 8 leave one of the two
// data bytes, 9 lack only the checksum. The last address is a limit from both sides: one byte at
// 0xFFFFFFFF converts in the table above, while two bytes there would put the second at
// 0x100000000 and are refused.
const RefusalCase refusal_cases[] = {
    {"missing_file", {"gone.sb7"}, record_a, "gone.sb7: No such file or directory"},
    {"a_folder", {"rom"}, {}, "rom: Is a directory", true},
    {"empty_file", {"rom.sb7"}, {}, "rom.sb7: is empty: a record file holds at least one record"},
    {"empty_standard_input", {}, {}, "standard input: is empty: a record file holds at least one record"},
    {"text_form", {"rom.sb7"}, text_file, "rom.sb7: starts with \"S0\": it is a text S-record file already"},
    {"text_form_of_two_bytes",
     {"rom.sb7"},
     {'S', '1'},
     "rom.sb7: starts with \"S1\": it is a text S-record file already"},
    {"not_records",
     {"rom.sb7"},
     {'h', 'e', 'l', 'l', 'o'},
     "rom.sb7: not a binary record file: no record at offset 0"},
    {"rubbish_after_a_record",
     {"rom.sb7"},
     joined({record_a, Bytes{'S', 'X', 0}}),
     "rom.sb7: no record at offset 10"},
    {"cut_in_the_header",
     {"rom.sb7"},
     joined({record_a, first_bytes(record_a, 4)}),
     "rom.sb7: the file ends inside the record at offset 10"},
    {"cut_in_the_data",
     {"rom.sb7"},
     first_bytes(record_a, 8),
     "rom.sb7: the file ends inside the record at offset 0"},
    {"no_checksum", {"rom.sb7"}, first_bytes(record_a, 9), "rom.sb7: the file ends inside the record at offset 0"},
    {"count_below_five",
     {"rom.sb7"},
     raw_record('S', 'B', 4, 0x100, {0xFA}),
     "rom.sb7: the record at offset 0 has a count of 4, below the 5 of a record without data"},
    {"past_the_last_32_bit_address",
     {"rom.sb7"},
     joined({record_a, data_record(0xFFFFFFFF, {1, 2})}),
     "rom.sb7: the record at offset 10 reaches past 0xFFFFFFFF, the last 32-bit address"},
    {"two_files",
     {"rom.sb7", "rom.sb7"},
     record_a,
     "takes one file; usage: sb7_to_srec [-o FILE.s37] [FILE.sb7] > FILE.s37 (without FILE it reads standard "
     "input)"},
};

class Sb7ToSrecRefuses : public testing::TestWithParam<RefusalCase> {};

// Several rows start with a good record before the bad one. Standard output must be empty for them
// too, so the converter may not write anything until it has checked the whole input.
TEST_P(Sb7ToSrecRefuses, WithOneLineAndNoOutput) {
    const RefusalCase &c = GetParam();
    TempFolder folder;
    write_file(folder / "rom.sb7", c.records);
    if (c.folder_named_rom) std::filesystem::create_directory(folder / "rom");
    const std::string input = c.arguments.empty() ? text_of(c.records) : "";
    const Outcome outcome = run_program(SB7_TO_SREC_PATH, c.arguments, folder.path(), input);
    EXPECT_EQ(outcome.exit_code, 1);
    EXPECT_EQ(outcome.output, "");
    EXPECT_EQ(outcome.errors, "sb7_to_srec: " + c.error + "\n");
}

INSTANTIATE_TEST_SUITE_P(Files, Sb7ToSrecRefuses, testing::ValuesIn(refusal_cases), test_support::CaseName());

// srec_cat checks every checksum and, unless told otherwise, refuses two
// records that disagree on an address; what it makes of the text must be
// the image of the binary records.
struct SrecCatCase {
    const char *name;
    Bytes records;
    // Further srec_cat options for this row, placed before the input file's name.
    std::vector<std::string> rules;
};

void PrintTo(const SrecCatCase &c, std::ostream *out) { *out << c.name; }

// Only the overlapping row may hold records that disagree on a byte, so only it lifts srec_cat's
// refusal. The others keep the check, and a contradiction brought in by the conversion would fail
// them.
const SrecCatCase srec_cat_cases[] = {
    {"sample", generator::sample_records(), {}},
    {"disjoint", generator::random_records(20260101u, 300, false), {}},
    {"overlapping", generator::random_records(20260102u, 300, true), {"-contradictory-bytes=ignore"}},
    {"full", generator::full_records(7), {}},
};

// srec_cat's standard error without its notes on records without data,
// which random files hold and the text form keeps.
std::string without_empty_record_warnings(const std::string &errors) {
    std::string kept;
    for (std::size_t at = 0; at < errors.size();) {
        // Without a further line end, find gives npos; the minimum turns that into the last index,
        // so `next` becomes the size and the loop ends. Adding 1 to npos itself would wrap to 0
        // and start over. For "ab\ncd" the steps are 0 to 3, then 3 to 5. The loop condition keeps
        // the text non-empty here, so size() - 1 cannot wrap.
        const std::size_t next = std::min(errors.find('\n', at), errors.size() - 1) + 1;
        const std::string line = errors.substr(at, next - at);
        if (line.find("warning: empty data record ignored") == std::string::npos) kept += line;
        at = next;
    }
    return kept;
}

class Sb7ToSrecSrecCat : public testing::TestWithParam<SrecCatCase> {};

TEST_P(Sb7ToSrecSrecCat, ReadsBackTheImage) {
    const std::string srec_cat = find_on_path("srec_cat");
    if (srec_cat.empty())
        GTEST_SKIP() << "srec_cat is not on PATH (Debian package srecord; scripts/setup installs it)";
    const SrecCatCase &c = GetParam();
    TempFolder folder;
    write_file(folder / "rom.sb7", c.records);
    const Outcome converted = run_program(SB7_TO_SREC_PATH, {"rom.sb7"}, folder.path());
    // These stop the test, since the text made here is what srec_cat reads next. The generated
    // files must also convert without any note, such as one about a wrong checksum.
    ASSERT_EQ(converted.exit_code, 0) << converted.errors;
    ASSERT_EQ(converted.errors, "");
    write_file(folder / "rom.s3", Bytes(converted.output.begin(), converted.output.end()));

    // The records may come out of address order and repeat bytes. srec_cat's warnings about either
    // would land on standard error, which is expected to be empty below.
    std::vector<std::string> arguments = {"-disable-sequence-warnings", "-redundant-bytes=ignore"};
    arguments.insert(arguments.end(), c.rules.begin(), c.rules.end());
    // The fill puts 0xFF into each address from 0 up to image_bytes that no record covers, so
    // srec.bin has the full length and the same filler that image_of is given below.
    arguments.insert(arguments.end(),
                     {"rom.s3", "-fill", "0xFF", "0", std::to_string(image_bytes), "-o", "srec.bin", "-binary"});
    const Outcome read_back = run_program(srec_cat, arguments, folder.path());
    ASSERT_EQ(read_back.exit_code, 0) << read_back.errors;
    EXPECT_EQ(without_empty_record_warnings(read_back.errors), "");
    // Compared inside EXPECT_TRUE so that a difference does not print two whole images.
    EXPECT_TRUE(read_file(folder / "srec.bin") == image_of(c.records, 0xFF)) << "srec_cat reads another image";
}

INSTANTIATE_TEST_SUITE_P(Files, Sb7ToSrecSrecCat, testing::ValuesIn(srec_cat_cases), test_support::CaseName());

} // namespace
