// srec_to_sb7 run as a user would: the exact bytes of small files, every
// refusal with its line and reason and nothing on standard output, and
// the round trip through both converters over generated record files.
#include "tests/support/record_model.hpp"
#include "tests/support/records.hpp"
#include "tests/support/run_program.hpp"
#include "tests/support/screen_text.hpp"
#include "tools/record_generator.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

namespace {

using namespace test_support;

// 0xAA 0xBB at 0x100; the binary form of S30700000100AABB92.
const Bytes record_a = data_record(0x100, {0xAA, 0xBB});
// Expected at the end of each converted file whose text gives no start address, also when the text
// has no end line at all.
const Bytes end_binary = generator::end_record();

// Here a row says only whether the text comes from a file or from standard input; the file is
// called rom.s19 in each case, and that is the name its messages carry.
struct ConversionCase {
    const char *name;
    std::string text;
    Bytes records;
    bool from_standard_input = false;
    std::string errors = ""; // what standard error says it leaves out
};

// The programs' end record with a start address in its address bytes.
Bytes end_with_start(std::uint32_t start) {
    // Highest byte first, the order the records keep their addresses in: 0x00010000 becomes 00 01
    // 00 00. Each cast keeps only the low 8 bits of the shifted value.
    const std::uint8_t address[4] = {static_cast<std::uint8_t>(start >> 24), static_cast<std::uint8_t>(start >> 16),
                                     static_cast<std::uint8_t>(start >> 8), static_cast<std::uint8_t>(start)};
    // Starts at the count, 5, for four address bytes and the checksum; the letters 'S' and '7' are
    // not part of the sum. For 0x12345678 the sum is 0x119, its low byte 0x19, and the checksum
    // 0xFF - 0x19 = 0xE6, as in the line S70512345678E6.
    unsigned sum = 5;
    for (const std::uint8_t byte : address) sum += byte;
    return {'S',        '7',        5,          address[0],
            address[1], address[2], address[3], static_cast<std::uint8_t>(0xFF - sum % 256)};
}

void PrintTo(const ConversionCase &c, std::ostream *out) { *out << c.name; }

// A data record of 252 bytes at 0x1000 as S1 text: more than one binary
// record holds.
std::string long_text_record() {
    // FF is the largest count one byte can give: 255 = 2 address bytes + 252 data bytes + 1
    // checksum. A binary record spends four bytes on its address, so at most 255 - 5 = 250 are
    // left for data.
    std::string line = "S1FF1000";
    // The count and the high address byte; the low address byte is 0 and adds nothing.
    unsigned sum = 0xFF + 0x10;
    for (int i = 0; i < 252; ++i) {
        line += "5A";
        sum += 0x5A;
    }
    char checksum[4];
    // The sum reaches 0x10F + 252 * 0x5A = 22951, whose low byte is 0xA7, so the line ends in 58.
    // The width of two keeps a leading zero, without which the line would have an odd number of
    // digits.
    std::snprintf(checksum, sizeof checksum, "%02X", 0xFF - (sum & 0xFF));
    return line + checksum + "\n";
}

// The expected bytes are built by data_record from the address and data, apart from the text's own
// checksums. The long record splits at 250 bytes, so its second part starts at 0x1000 + 250 =
// 0x10FA. In Intel HEX, page 0001 with offset 0100 gives 0x10100, and so does segment 1000, since
// 0x1000 * 16 = 0x10000. The segment start 1234:5678 is kept as the number 0x12345678, not worked
// out to the address 0x179B8.
const ConversionCase conversion_cases[] = {
    {"s3_with_header_and_end", "S0030000FC\nS30700000100AABB92\nS70500000000FA\n", joined({record_a, end_binary})},
    {"standard_input", "S30700000100AABB92\n", joined({record_a, end_binary}), true},
    // 0xFF - (0x05 + 0x01 + 0xAA + 0xBB) = 0x94
    {"s1", "S1050100AABB94\n", joined({record_a, end_binary})},
    // 0xFF - (0x06 + 0x01 + 0xAA + 0xBB) = 0x93
    {"s2", "S206000100AABB93\n", joined({record_a, end_binary})},
    {"lower_case_hex_and_crlf", "S30700000100aabb92\r\n", joined({record_a, end_binary})},
    {"lower_case_hex_up_to_f", "S3060001ffff5aa0\n", joined({data_record(0x1FFFF, {0x5A}), end_binary})},
    // Every 32-bit address goes through as it stands, for images at any base.
    {"past_128_kib", "S306000200005A9D\n", joined({data_record(0x20000, {0x5A}), end_binary})},
    {"across_128_kib", "S3070001FFFF5A5A45\n", joined({data_record(0x1FFFF, {0x5A, 0x5A}), end_binary})},
    {"intel_hex_past_128_kib", ":020000040002F8\n:02000000AABB99\n",
     joined({data_record(0x20000, {0xAA, 0xBB}), end_binary})},
    {"at_the_last_32_bit_address", "S306FFFFFFFF01FC\n", joined({data_record(0xFFFFFFFF, {0x01}), end_binary})},
    {"empty_lines_are_skipped", "\nS30700000100AABB92\n\n", joined({record_a, end_binary})},
    {"no_line_end_at_the_end", "S30700000100AABB92", joined({record_a, end_binary})},
    {"count_records_carry_no_data", "S30700000100AABB92\nS5030001FB\n", joined({record_a, end_binary}), false,
     "srec_to_sb7: rom.s19: leaves out what the binary form has no place for: the count line (line 2)\n"},
    {"a_header_and_counts_are_left_out_and_said",
     "S00A00004D594657207631EB\nS30700000100AABB92\nS5030001FB\nS5030001FB\n", joined({record_a, end_binary}),
     false,
     "srec_to_sb7: rom.s19: leaves out what the binary form has no place for: the header \"MYFW v1\" (line 1) and "
     "2 count lines (lines 3, 4)\n"},
    {"a_header_beyond_ascii_is_escaped", "S0080000C3A9E29C937A\nS30700000100AABB92\n",
     joined({record_a, end_binary}), false,
     "srec_to_sb7: rom.s19: leaves out what the binary form has no place for: the header "
     "\"\\xC3\\xA9\\xE2\\x9C\\x93\" (line 1)\n"},
    // The start address of S9, S8 and S7 goes into the end record's address bytes.
    {"s9_start_address", "S1050100AABB94\nS90380007C\n", joined({record_a, end_with_start(0x8000)})},
    {"s8_start_address", "S206000100AABB93\nS804010000FA\n", joined({record_a, end_with_start(0x10000)})},
    {"s7_start_address", "S30700000100AABB92\nS70512345678E6\n", joined({record_a, end_with_start(0x12345678)})},
    // Intel HEX: pages and segments, 05 and 03 starts (segment * 65536 + offset).
    {"intel_hex_with_a_linear_start", ":02010000AABB98\n:040000050000800077\n:00000001FF\n",
     joined({record_a, end_with_start(0x8000)})},
    {"intel_hex_linear_page", ":020000040001F9\n:02010000AABB98\n:00000001FF\n",
     joined({data_record(0x10100, {0xAA, 0xBB}), end_binary})},
    {"intel_hex_segment_and_segment_start", ":020000021000EC\n:02010000aabb98\n:0400000312345678E5\n:00000001FF\n",
     joined({data_record(0x10100, {0xAA, 0xBB}), end_with_start(0x12345678)})},
    {"intel_hex_reading_stops_at_its_end", ":02010000AABB98\n:00000001FF\nnot a record\n",
     joined({record_a, end_binary})},
    {"reading_stops_at_the_end_record", "S30700000100AABB92\nS9030000FC\nnot a record\n",
     joined({record_a, end_binary})},
    // 0xFF - 0x04 = 0xFB: the end record of S2 files.
    {"reading_stops_at_an_s8_end_record", "S30700000100AABB92\nS804000000FB\nnot a record\n",
     joined({record_a, end_binary})},
    {"reading_stops_at_an_s7_end_record", "S30700000100AABB92\nS70500000000FA\nnot a record\n",
     joined({record_a, end_binary})},
    {"a_record_without_data", "S30500004000BA\n", joined({data_record(0x4000, {}), end_binary})},
    {"a_record_at_the_last_address", "S3060001FFFF5AA0\n", joined({data_record(0x1FFFF, {0x5A}), end_binary})},
    {"a_long_record_becomes_two", long_text_record(),
     joined({data_record(0x1000, Bytes(250, 0x5A)), data_record(0x1000 + 250, {0x5A, 0x5A}), end_binary})},
    {"only_a_header", "S0030000FC\n", end_binary},
};

class SrecToSb7Converts : public testing::TestWithParam<ConversionCase> {};

// Runs the converter on the row's text and compares all three results exactly. Rows with a header
// text or count lines therefore also pin the wording and line numbers of the note on what is left
// out, and the other rows require that no note appears.
TEST_P(SrecToSb7Converts, WritesTheBinaryForm) {
    const ConversionCase &c = GetParam();
    TempFolder folder;
    write_file(folder / "rom.s19", Bytes(c.text.begin(), c.text.end()));
    // The file is there in both cases, but a run from standard input is not told its name.
    const Outcome outcome = c.from_standard_input ? run_program(SREC_TO_SB7_PATH, {}, folder.path(), c.text)
                                                  : run_program(SREC_TO_SB7_PATH, {"rom.s19"}, folder.path());
    EXPECT_EQ(outcome.exit_code, 0) << outcome.errors;
    // The output is binary and holds zero bytes, which std::string counts like any others;
    // comparing it as a C string would stop at the first one.
    EXPECT_EQ(outcome.output, text_of(c.records));
    EXPECT_EQ(outcome.errors, c.errors);
}

INSTANTIATE_TEST_SUITE_P(Files, SrecToSb7Converts, testing::ValuesIn(conversion_cases),
                         [](const testing::TestParamInfo<ConversionCase> &info) {
                             // Google Test takes only letters, digits and underscores here, and
                             // each name just once in the suite, so the `name` of a new row has to
                             // keep to that.
                             return std::string(info.param.name);
                         });

struct RefusalCase {
    const char *name;
    std::string text;
    std::string error; // the one line on standard error, after "srec_to_sb7: rom.s19: "
};

void PrintTo(const RefusalCase &c, std::ostream *out) { *out << c.name; }

// A row breaks one rule and keeps the others, so that the expected reason is the one reached.
// S90200FD, for example, has a right count and a right checksum (0xFF - 0x02 = 0xFD) and is only a
// byte short for a start address. Intel HEX checksums make the whole line add up to 0: 0x02 + 0x01
// + 0xAA + 0xBB = 0x168, and 0x100 - 0x68 = 0x98. The last two rows show that the first record
// settles the form of the whole file. The binary row is built from iterators because record_a
// holds zero bytes.
const RefusalCase refusal_cases[] = {
    {"empty_file", "", "is empty: a text S-record file holds at least one record"},
    {"not_a_record", "S30700000100AABB92\nhello\n", "line 2: does not start with \"S\""},
    {"bad_hex", "S30700000100AXBB92\n", "line 1: \"X\" is not a hex digit"},
    {"odd_digits", "S30700000100AABB9\n", "line 1: an odd number of hex digits"},
    {"count_too_big", "S30800000100AABB92\n", "line 1: its count says 8 bytes follow, but 7 do"},
    {"wrong_checksum", "S0030000FC\nS30700000100AABB93\n", "line 2: wrong checksum 0x93, expected 0x92"},
    {"unknown_type", "S40700000100AABB92\n", "line 1: \"S4\" is no S-record type"},
    {"past_the_last_32_bit_address", "S307FFFFFFFF5A5A48\n",
     "line 1: its data at 0xFFFFFFFF reach past 0xFFFFFFFF, the last 32-bit address"},
    {"binary_records", std::string(record_a.begin(), record_a.end()),
     "line 1: starts with \"SB\": it is a binary record file already"},
    {"only_an_s", "S\n", "line 1: ends after the \"S\""},
    {"lower_case_s", "s30700000100AABB92\n", "line 1: does not start with \"S\""},
    {"s9_too_short_for_its_start_address", "S30700000100AABB92\nS90200FD\n",
     "line 2: too short for its start address"},
    {"s7_too_short_for_its_start_address", "S30700000100AABB92\nS704000000FB\n",
     "line 2: too short for its start address"},
    {"count_line_too_short", "S30700000100AABB92\nS50201FC\n", "line 2: too short for its count"},
    {"wrong_checksum_of_an_end_line", "S30700000100AABB92\nS9030000FD\n",
     "line 2: wrong checksum 0xFD, expected 0xFC"},
    {"intel_hex_wrong_checksum", ":02010000AABB99\n", "line 1: wrong checksum 0x99, expected 0x98"},
    {"intel_hex_data_wrapping_past_its_page", ":02FFFF00AABB9B\n",
     "line 1: its data from 0xFFFF on run past the end of its 64 KiB page"},
    {"intel_hex_unknown_type", ":00000006FA\n", "line 1: type 06 is no Intel HEX type"},
    {"intel_hex_line_among_s_records", "S30700000100AABB92\n:02010000AABB98\n",
     "line 2: does not start with \"S\""},
    {"s_record_among_intel_hex", ":02010000AABB98\nS30700000100AABB92\n", "line 2: does not start with \":\""},
};

class SrecToSb7Refuses : public testing::TestWithParam<RefusalCase> {};

TEST_P(SrecToSb7Refuses, WithTheLineAndTheReasonAndNoOutput) {
    const RefusalCase &c = GetParam();
    TempFolder folder;
    write_file(folder / "rom.s19", Bytes(c.text.begin(), c.text.end()));
    const Outcome outcome = run_program(SREC_TO_SB7_PATH, {"rom.s19"}, folder.path());
    EXPECT_EQ(outcome.exit_code, 1);
    EXPECT_EQ(outcome.output, "");
    EXPECT_EQ(outcome.errors, "srec_to_sb7: rom.s19: " + c.error + "\n");
}

INSTANTIATE_TEST_SUITE_P(Files, SrecToSb7Refuses, testing::ValuesIn(refusal_cases),
                         [](const testing::TestParamInfo<RefusalCase> &info) {
                             return std::string(info.param.name);
                         });

TEST(SrecToSb7, HelpVersionAndTwoFiles) {
    TempFolder folder;
    for (const char *spelling : {"-h", "--help"}) {
        const Outcome help = run_program(SREC_TO_SB7_PATH, {spelling}, folder.path());
        EXPECT_EQ(help.exit_code, 0);
        // rfind with position 0 looks only at the start of the text, so 0 means "begins with" and
        // anything else gives npos. The rest of the usage text may change without breaking the
        // test.
        EXPECT_EQ(help.output.rfind("usage: srec_to_sb7 ", 0), 0u) << help.output;
    }
    for (const char *spelling : {"-V", "--version"}) {
        const Outcome version = run_program(SREC_TO_SB7_PATH, {spelling}, folder.path());
        EXPECT_EQ(version.exit_code, 0);
        // Only the major version is fixed here; a new minor version passes, a 2 does not.
        EXPECT_EQ(version.output.rfind("srec_to_sb7 1.", 0), 0u) << version.output;
        const Outcome other = run_program(SB7_TO_SREC_PATH, {spelling}, folder.path());
        EXPECT_EQ(other.exit_code, 0);
        EXPECT_EQ(other.output.rfind("sb7_to_srec 1.", 0), 0u) << other.output;
    }
    // Neither file exists in the folder, and still the message is about the number of files: the
    // arguments have to be checked before anything is opened.
    const Outcome two = run_program(SREC_TO_SB7_PATH, {"a.s19", "b.s19"}, folder.path());
    EXPECT_EQ(two.exit_code, 1);
    EXPECT_EQ(two.output, "");
    EXPECT_EQ(two.errors.rfind("srec_to_sb7: takes one file; ", 0), 0u) << two.errors;
}

// sb7_to_srec then srec_to_sb7 gives back every data record as it was, in
// order, then the programs' own end record; and the text form of the
// result is the text form it came from.
TEST(ConvertersRoundTrip, GiveBackTheRecordsAndTheirText) {
    TempFolder folder;
    // The seeds share one folder, and rom.sb7 is written anew for each, so a stopped run leaves no
    // later seed with old records.
    for (std::uint32_t seed = 1; seed <= 12; ++seed) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        // The remainder picks the kind of file: 3, 6, 9 and 12 are full, 1, 4, 7 and 10 random, 2,
        // 5, 8 and 11 sparse. Among the random ones the even seeds 4 and 10 pass true as the last
        // argument, as the overlapping case of the sb7_to_srec tests does. The files grow with the
        // seed: seed 10 asks for 400 random records, seed 11 for 110 sparse ones.
        const Bytes records = seed % 3 == 0   ? generator::full_records(seed)
                              : seed % 3 == 1 ? generator::random_records(seed, 40 * seed, seed % 2 == 0)
                                              : generator::sparse_records(seed, 10 * seed);
        write_file(folder / "rom.sb7", records);
        const Outcome text = run_program(SB7_TO_SREC_PATH, {"rom.sb7"}, folder.path());
        ASSERT_EQ(text.exit_code, 0) << text.errors;
        // The text goes straight from one converter's output into the other's standard input; the
        // first run read a named file, so both ways of reading take part.
        const Outcome binary = run_program(SREC_TO_SB7_PATH, {}, folder.path(), text.output);
        ASSERT_EQ(binary.exit_code, 0) << binary.errors;
        // The whole output is compared, end record included, so this holds only for generated
        // files that end in the record the converter itself writes.
        EXPECT_EQ(binary.output, text_of(records));
        // Converting the result once more shows that the text form is stable: a second trip
        // changes nothing.
        const Outcome again = run_program(SB7_TO_SREC_PATH, {}, folder.path(), binary.output);
        EXPECT_EQ(again.output, text.output);
    }
}

// The start address goes across both ways: S9, S8, Intel HEX 05 and 03
// into the binary end record and back out as S7.
TEST(ConvertersRoundTrip, CarryTheStartAddress) {
    TempFolder folder;
    // Each input is paired with the S7 line that should come out last. The address widens to four
    // bytes and the checksum changes with it: S804010000FA becomes S70500010000F9, since 0xFF -
    // (0x05 + 0x01) = 0xF9. The segment start comes back as the same eight digits, 12345678.
    const std::pair<const char *, const char *> cases[] = {
        {"S1050100AABB94\nS90380007C\n", "S705000080007A\n"},
        {"S206000100AABB93\nS804010000FA\n", "S70500010000F9\n"},
        {":02010000AABB98\n:040000050000800077\n:00000001FF\n", "S705000080007A\n"},
        {":02010000AABB98\n:0400000312345678E5\n:00000001FF\n", "S70512345678E6\n"},
    };
    for (const auto &[text, s7] : cases) {
        SCOPED_TRACE(text);
        const Outcome binary = run_program(SREC_TO_SB7_PATH, {}, folder.path(), text);
        ASSERT_EQ(binary.exit_code, 0) << binary.errors;
        const Outcome back = run_program(SB7_TO_SREC_PATH, {}, folder.path(), binary.output);
        ASSERT_EQ(back.exit_code, 0) << back.errors;
        // Checks only that the text ends in the S7 line; the data lines are covered by the other
        // tests. The size is compared first because the subtraction would wrap for a shorter
        // output, and compare throws when its position lies past the end.
        EXPECT_TRUE(back.output.size() >= std::string(s7).size() &&
                    back.output.compare(back.output.size() - std::string(s7).size(), std::string::npos, s7) == 0)
            << back.output;
    }
}

// -o: the output in the file and nothing on standard output, the same
// bytes standard output gets; a refusal leaves an earlier file at the name
// as it was and nothing beside it.
struct OutputFileCase {
    const char *name;
    // The program to run, as a path from the build; the rows mix both converters.
    const char *converter;
    std::string input; // the file in.txt
    // The test reads the first entry, so a row needs at least one argument, and "-o" in first
    // place has to be followed by a name.
    std::vector<std::string> arguments;
    std::string error; // empty when the run converts
};

void PrintTo(const OutputFileCase &c, std::ostream *out) { *out << c.name; }

const std::string sample_text = "S0030000FC\nS30700000100AABB92\nS70500000000FA\n";

// In the row for the input itself, in.txt is both source and target, so the converter has to have
// read all of it before it replaces it. The refused rows cover both moments of failure: input that
// does not convert, and an output name that cannot be written.
const OutputFileCase output_file_cases[] = {
    {"text_to_binary", SREC_TO_SB7_PATH, sample_text, {"-o", "out", "in.txt"}, ""},
    {"binary_to_text", SB7_TO_SREC_PATH, text_of(joined({record_a, end_binary})), {"-o", "out", "in.txt"}, ""},
    {"after_the_input", SREC_TO_SB7_PATH, sample_text, {"in.txt", "-o", "out"}, ""},
    {"the_input_itself", SREC_TO_SB7_PATH, sample_text, {"-o", "in.txt", "in.txt"}, ""},
    {"refused_input",
     SREC_TO_SB7_PATH,
     "S30700000100AABB93\n",
     {"-o", "out", "in.txt"},
     "srec_to_sb7: in.txt: line 1: wrong checksum 0x93, expected 0x92\n"},
    {"refused_binary_input",
     SB7_TO_SREC_PATH,
     "hello",
     {"-o", "out", "in.txt"},
     "sb7_to_srec: in.txt: not a binary record file: no record at offset 0\n"},
    {"no_name_after_o", SREC_TO_SB7_PATH, sample_text, {"in.txt", "-o"}, "srec_to_sb7: -o needs a file name\n"},
    {"a_missing_folder",
     SREC_TO_SB7_PATH,
     sample_text,
     {"-o", "gone/out", "in.txt"},
     "srec_to_sb7: gone/out: No such file or directory\n"},
    {"a_folder_at_the_name",
     SREC_TO_SB7_PATH,
     sample_text,
     {"-o", "sub", "in.txt"},
     "srec_to_sb7: sub: Is a directory\n"},
};

class ConverterOutputFile : public testing::TestWithParam<OutputFileCase> {};

// Runs the converter twice on the same input, first to standard output and then with the row's
// arguments, and takes the first run as the expected bytes for the file.
TEST_P(ConverterOutputFile, IsWrittenWholeOrNotAtAll) {
    const OutputFileCase &c = GetParam();
    TempFolder folder;
    const Bytes input(c.input.begin(), c.input.end());
    const Bytes earlier = {'e', 'a', 'r', 'l', 'i', 'e', 'r'};
    write_file(folder / "in.txt", input);
    // Present in each row, so a converting run has to replace an existing file, and a failing one
    // has something it could damage.
    write_file(folder / "out", earlier);
    std::filesystem::create_directory(folder / "sub");
    // Has to come before the run with -o: the row that writes onto in.txt would otherwise leave
    // converted bytes there as this run's input.
    const Outcome expected = run_program(c.converter, {"in.txt"}, folder.path());
    const Outcome outcome = run_program(c.converter, c.arguments, folder.path());
    EXPECT_EQ(outcome.output, "");
    // Where the output should be: the name after a leading "-o", otherwise "out", which is what
    // the row with the option behind the input uses. It is only read for rows that convert.
    const std::string written = c.arguments[0] == "-o" ? c.arguments[1] : "out";
    std::vector<std::string> names;
    for (const auto &entry : std::filesystem::directory_iterator(folder.path()))
        names.push_back(entry.path().filename().string());
    // A directory is listed in no particular order, so the names are sorted before they are
    // compared. The same three are expected in success and failure, because "out" was there from
    // the start; a temporary file left behind or a newly made folder "gone" would show as a
    // fourth.
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"in.txt", "out", "sub"})) << "a file left beside the output";
    if (c.error.empty()) {
        ASSERT_EQ(expected.exit_code, 0) << expected.errors;
        EXPECT_EQ(outcome.exit_code, 0) << outcome.errors;
        EXPECT_EQ(outcome.errors, expected.errors);
        EXPECT_EQ(text_of(read_file(folder / written)), expected.output);
    } else {
        EXPECT_EQ(outcome.exit_code, 1);
        EXPECT_EQ(outcome.errors, c.error);
        // After a refusal both the input and the earlier output must hold their old bytes,
        // whatever point the run had reached.
        EXPECT_EQ(read_file(folder / "in.txt"), input);
        EXPECT_EQ(read_file(folder / "out"), earlier);
    }
}

INSTANTIATE_TEST_SUITE_P(Runs, ConverterOutputFile, testing::ValuesIn(output_file_cases),
                         [](const testing::TestParamInfo<OutputFileCase> &info) {
                             return std::string(info.param.name);
                         });

} // namespace
