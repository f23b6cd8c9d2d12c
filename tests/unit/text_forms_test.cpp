// Text record files through both programs in memory, one small file per
// structure: the image unmint makes of it and the copy remint writes back
// for an edited image, both written out here by hand, checksums included.
#include "host/memory_host.hpp"
#include "program/error_stop.hpp"
#include "remint/run_remint.hpp"
#include "tests/support/case_name.hpp"
#include "tests/support/record_model.hpp"
#include "tests/support/screen_text.hpp"
#include "tests/support/scripted_source.hpp"
#include "unmint/run_unmint.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

namespace {

using test_support::Bytes;

Bytes bytes_of(const std::string &text) { return Bytes(text.begin(), text.end()); }

bool ends_with(const std::string &text, const std::string &end) {
    return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

struct RunResult {
    int exit_code = -1;
    std::string output;
    std::vector<std::string> notes;
};

RunResult run_unmint(host::MemoryFileSystem &folder, const std::vector<std::string> &arguments) {
    host::MemoryScreen screen;
    host::MemoryBreaks breaks;
    RunResult run;
    run.exit_code = unmint::run_unmint(arguments, folder, screen, breaks, [] {
                        return std::make_unique<test_support::ScriptedKeys>("2");
                    }).exit_code;
    run.output = screen.output;
    run.notes = screen.notes;
    return run;
}

RunResult run_remint(host::MemoryFileSystem &folder, const std::vector<std::string> &arguments) {
    host::MemoryScreen screen;
    host::MemoryBreaks breaks;
    RunResult run;
    run.exit_code = remint::run_remint(arguments, folder, screen, breaks).exit_code;
    run.output = screen.output;
    run.notes = screen.notes;
    return run;
}

std::string repeated(const std::string &line, std::size_t times) {
    std::string text;
    for (std::size_t i = 0; i < times; ++i) text += line;
    return text;
}
const std::string empty_s1_lines = repeated("S1030000FC\n", 0x10000);

struct BytesAt {
    std::uint32_t address;
    Bytes bytes;
};

struct TextCase {
    const char *name;
    std::string file_name;
    std::string text;
    std::vector<BytesAt> image;            // what the image holds, 0xFF elsewhere
    std::vector<BytesAt> edits;            // made to the image before remint
    std::string copy_name;                 // what remint writes
    std::string copy;                      // and what it holds
    std::vector<std::string> unmint_notes; // before the line of what was written
    std::vector<std::string> remint_notes; // all of them
};

void PrintTo(const TextCase &c, std::ostream *out) { *out << c.name; }

const TextCase text_cases[] = {
    {"s19_with_header_count_and_start",
     "fw.s19",
     "S00A00004D594657207631EB\nS1070100112233444D\nS105010455663A\nS5030002FA\nS90380007C\n",
     {{0x100, {0x11, 0x22, 0x33, 0x44, 0x55, 0x66}}},
     {{0x102, {0xAB}}},
     "updated.s19",
     "S00A00004D594657207631EB\nS10701001122AB44D5\nS105010455663A\nS5030002FA\nS90380007C\n",
     {},
     {"updated.s19: 1 data byte in 1 record changed, 0 checksums corrected"}},
    {"s28_in_lower_case_with_cr_lf",
     "fw.s28",
     "S207010000abcdef90\r\nS2060100030102f2\r\nS804010000fa\r\n",
     {{0x10000, {0xAB, 0xCD, 0xEF, 0x01, 0x02}}},
     {{0x10001, {0xC0}}},
     "updated.s28",
     "S207010000abc0ef9d\r\nS2060100030102f2\r\nS804010000fa\r\n",
     {},
     {"updated.s28: 1 data byte in 1 record changed, 0 checksums corrected"}},
    {"s37_at_the_last_address_and_a_last_line_without_its_end",
     "fw.s37",
     "S3090001FFFCDEADBEEFC2\nS70500000000FA",
     {{0x1FFFC, {0xDE, 0xAD, 0xBE, 0xEF}}},
     {{0x1FFFF, {0x00}}},
     "updated.s37",
     "S3090001FFFCDEADBE00B1\nS70500000000FA",
     {},
     {"updated.s37: 1 data byte in 1 record changed, 0 checksums corrected"}},
    // The header's bytes are UTF-8 for "é✓", which no line end or digit rule touches.
    {"header_of_bytes_beyond_ascii",
     "fw.mot",
     "S0080000C3A9E29C937A\nS10400207F5C\nS1050300105097\nS9030000FC\n",
     {{0x20, {0x7F}}, {0x300, {0x10, 0x50}}},
     {{0x20, {0x80}}},
     "updated.mot",
     "S0080000C3A9E29C937A\nS1040020805B\nS1050300105097\nS9030000FC\n",
     {},
     {"updated.mot: 1 data byte in 1 record changed, 0 checksums corrected"}},
    {"blank_lines_and_what_follows_the_end_stay",
     "fw.srec",
     "S10400207F5C\n\n\r\nS1050300105097\nS9030000FC\nnot a record\n\x01\x02",
     {{0x20, {0x7F}}, {0x300, {0x10, 0x50}}},
     {{0x20, {0x80}}},
     "updated.srec",
     "S1040020805B\n\n\r\nS1050300105097\nS9030000FC\nnot a record\n\x01\x02",
     {},
     {"updated.srec: 1 data byte in 1 record changed, 0 checksums corrected"}},
    {"a_wrong_checksum_is_corrected",
     "FW.S19",
     "S1050040010200\nS9030000FC\n",
     {{0x40, {0x01, 0x02}}},
     {},
     "updated.s19",
     "S10500400102B7\nS9030000FC\n",
     {"FW.S19: 1 data record has a wrong checksum, the first at line 1 (found 0x00, expected 0xB7); the image "
      "holds the record's bytes as they stand"},
     {"FW.S19: 1 data record has a wrong checksum, the first at line 1 (found 0x00, expected 0xB7); corrected in "
      "updated.s19",
      "FW.bin: changes no data byte of FW.S19; is it the right image?"}},
    // The image holds the later line's byte; both lines get it.
    {"overlapping_lines",
     "fw.s19",
     "S1050100AABB94\nS1040101CC2D\nS9030000FC\n",
     {{0x100, {0xAA, 0xCC}}},
     {},
     "updated.s19",
     "S1050100AACC83\nS1040101CC2D\nS9030000FC\n",
     {},
     {"fw.s19: 1 address gets different values from two records, the first 0x00101, given its second value by "
      "the record at line 2; every record there now holds the image's byte",
      "updated.s19: 1 data byte in 1 record changed, 0 checksums corrected"}},
    {"intel_hex_linear_page_and_start",
     "FW.HEX",
     ":020000040001F9\n:03001000010203E7\n:0400000500010010E6\n:00000001FF\n",
     {{0x10010, {0x01, 0x02, 0x03}}},
     {{0x10011, {0xF2}}},
     "updated.hex",
     ":020000040001F9\n:0300100001F203F7\n:0400000500010010E6\n:00000001FF\n",
     {},
     {"updated.hex: 1 data byte in 1 record changed, 0 checksums corrected"}},
    // Only the end line ends an Intel HEX file: the data after a start
    // line of either kind is read and patched.
    {"intel_hex_start_lines_before_data",
     "fw.hex",
     ":0400000312345678E5\n:020020000102DB\n:0400000500000100F6\n:040100001122334451\n:00000001FF\n",
     {{0x20, {0x01, 0x02}}, {0x100, {0x11, 0x22, 0x33, 0x44}}},
     {{0x21, {0x5A}}, {0x102, {0xAB}}},
     "updated.hex",
     ":0400000312345678E5\n:02002000015A83\n:0400000500000100F6\n:040100001122AB44D9\n:00000001FF\n",
     {},
     {"updated.hex: 2 data bytes in 2 records changed, 0 checksums corrected"}},
    // 0x1000 * 16 = 0x10000; the last line ends right at its page's end.
    {"intel_hex_segment_in_lower_case_up_to_the_page_end",
     "fw.hex",
     ":020000021000EC\n:02002000a0a19d\n:02FFFE000102FE\n:0400000312345678E5\n:00000001FF\n",
     {{0x10020, {0xA0, 0xA1}}, {0x1FFFE, {0x01, 0x02}}},
     {{0x10021, {0x5A}}, {0x1FFFF, {0xEE}}},
     "updated.hex",
     ":020000021000EC\n:02002000a05ae4\n:02FFFE0001EE12\n:0400000312345678E5\n:00000001FF\n",
     {},
     {"updated.hex: 2 data bytes in 2 records changed, 0 checksums corrected"}},
    // A line of digits alone takes the letter case of the lines before it.
    {"a_line_without_letters_takes_the_case_before_it",
     "fw.s19",
     "S105010455663a\nS1050300105097\n",
     {{0x104, {0x55, 0x66}}, {0x300, {0x10, 0x50}}},
     {{0x300, {0xAB}}},
     "updated.s19",
     "S105010455663a\nS1050300ab50fc\n",
     {},
     {"updated.s19: 1 data byte in 1 record changed, 0 checksums corrected"}},
    // Blank lines may come first: the form is told by the first line that
    // is not blank, and the line numbers count them.
    {"blank_lines_before_the_first_line",
     "fw.s19",
     "\r\n\nS1040020805B\nS1050300105097\n",
     {{0x20, {0x80}}, {0x300, {0x10, 0x50}}},
     {{0x20, {0x7F}}},
     "updated.s19",
     "\r\n\nS10400207F5C\nS1050300105097\n",
     {},
     {"updated.s19: 1 data byte in 1 record changed, 0 checksums corrected"}},
    // A page line of 0 then a segment: every reader takes the segment.
    {"intel_hex_segment_after_a_page_of_zero",
     "fw.hex",
     ":020000040000FA\n:020000021000EC\n:0200100041426B\n:00000001FF\n",
     {{0x10010, {0x41, 0x42}}},
     {{0x10010, {0x5A}}},
     "updated.hex",
     ":020000040000FA\n:020000021000EC\n:020010005A4252\n:00000001FF\n",
     {},
     {"updated.hex: 1 data byte in 1 record changed, 0 checksums corrected"}},
    // A data line without data covers no address, wherever it says it lies.
    {"an_empty_data_line_past_the_image",
     "fw.s37",
     "S305FFFFFFFFFE\nS1040020805B\nS1050300105097\n",
     {{0x20, {0x80}}, {0x300, {0x10, 0x50}}},
     {{0x20, {0x7F}}},
     "updated.s37",
     "S305FFFFFFFFFE\nS10400207F5C\nS1050300105097\n",
     {},
     {"updated.s37: 1 data byte in 1 record changed, 0 checksums corrected"}},
    // A line with letters of both cases tells no case: it, and a line of
    // digits after it, take the case of the lines before.
    {"a_line_of_both_cases_tells_none",
     "fw.s19",
     "S105010455663A\nS1050300aB50FC\nS1050310105087\n",
     {{0x104, {0x55, 0x66}}, {0x300, {0xAB, 0x50}}, {0x310, {0x10, 0x50}}},
     {{0x301, {0x5A}}, {0x310, {0xAB}}},
     "updated.s19",
     "S105010455663A\nS1050300aB5AF2\nS1050310AB50EC\n",
     {},
     {"updated.s19: 2 data bytes in 2 records changed, 0 checksums corrected"}},
    // ... lines in lower case before it as well as in upper.
    {"a_line_of_both_cases_after_lower_case_tells_none",
     "fw.s19",
     "S105010455663a\nS1050300aB50fc\nS1050310105087\n",
     {{0x104, {0x55, 0x66}}, {0x300, {0xAB, 0x50}}, {0x310, {0x10, 0x50}}},
     {{0x301, {0x5A}}, {0x310, {0xAB}}},
     "updated.s19",
     "S105010455663a\nS1050300aB5af2\nS1050310ab50ec\n",
     {},
     {"updated.s19: 2 data bytes in 2 records changed, 0 checksums corrected"}},
    // An S5 line holds the count's low 16 bits, which more lines than that
    // wrap round.
    {"s5_count_of_more_lines_than_it_holds",
     "fw.s19",
     empty_s1_lines + "S1070100112233444D\nS105010455663A\nS5030002FA\n",
     {{0x100, {0x11, 0x22, 0x33, 0x44, 0x55, 0x66}}},
     {{0x102, {0xAB}}},
     "updated.s19",
     empty_s1_lines + "S10701001122AB44D5\nS105010455663A\nS5030002FA\n",
     {},
     {"updated.s19: 1 data byte in 1 record changed, 0 checksums corrected"}},
    // The form is told by the first line, not the name.
    {"text_in_a_file_named_sb7",
     "fw.sb7",
     "S1040020805B\nS1050300105097\n",
     {{0x20, {0x80}}, {0x300, {0x10, 0x50}}},
     {{0x20, {0x7F}}},
     "updated.sb7",
     "S10400207F5C\nS1050300105097\n",
     {},
     {"updated.sb7: 1 data byte in 1 record changed, 0 checksums corrected"}},
    // ... and so are the places its findings name.
    {"text_in_a_file_named_sb7_is_named_by_lines",
     "fw.sb7",
     "S1040020805B\nS1050040010200\n",
     {{0x20, {0x80}}, {0x40, {0x01, 0x02}}},
     {},
     "updated.sb7",
     "S1040020805B\nS10500400102B7\n",
     {"fw.sb7: 1 data record has a wrong checksum, the first at line 2 (found 0x00, expected 0xB7); the image "
      "holds the record's bytes as they stand"},
     {"fw.sb7: 1 data record has a wrong checksum, the first at line 2 (found 0x00, expected 0xB7); corrected in "
      "updated.sb7",
      "fw.bin: changes no data byte of fw.sb7; is it the right image?"}},
};

class TextFiles : public testing::TestWithParam<TextCase> {};

TEST_P(TextFiles, GiveTheirImageAndTheirCopyLineByLine) {
    const TextCase &c = GetParam();
    host::MemoryFileSystem folder;
    folder.put(c.file_name, bytes_of(c.text));
    const RunResult unmint = run_unmint(folder, {"--fill", "FF", c.file_name});
    ASSERT_EQ(unmint.exit_code, 0) << unmint.output;
    const std::string image_name = c.file_name.substr(0, c.file_name.find('.')) + ".bin";
    std::vector<std::string> notes = c.unmint_notes;
    Bytes image(test_support::image_bytes, 0xFF);
    for (const BytesAt &at : c.image) std::copy(at.bytes.begin(), at.bytes.end(), image.begin() + at.address);
    const Bytes *written = folder.find(image_name);
    ASSERT_NE(written, nullptr);
    EXPECT_EQ(*written, image);
    ASSERT_FALSE(unmint.notes.empty());
    EXPECT_EQ(std::vector<std::string>(unmint.notes.begin(), unmint.notes.end() - 1), notes);

    for (const BytesAt &at : c.edits) std::copy(at.bytes.begin(), at.bytes.end(), image.begin() + at.address);
    folder.put(image_name, image);
    const RunResult remint = run_remint(folder, {c.file_name, image_name});
    EXPECT_EQ(remint.exit_code, 0) << remint.output;
    EXPECT_EQ(remint.notes, c.remint_notes);
    const Bytes *copy = folder.find(c.copy_name);
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(std::string(copy->begin(), copy->end()), c.copy);
    // The original is only read.
    EXPECT_EQ(*folder.find(c.file_name), bytes_of(c.text));
}

INSTANTIATE_TEST_SUITE_P(Structures, TextFiles, testing::ValuesIn(text_cases), test_support::CaseName());

struct RefusedCase {
    const char *name;
    std::string file_name;
    std::string text;
    std::string reason; // after "FILE: "
    std::string before; // the place the image's or copy's note names
};

void PrintTo(const RefusedCase &c, std::ostream *out) { *out << c.name; }

const RefusedCase refused_cases[] = {
    {"intel_hex_data_wrapping_past_its_page", "fw.hex",
     ":01000800995E\n:10FFF80000000000000000000000000000000000F9\n:00000001FF\n",
     "no valid record at line 2: its data from 0xFFF8 on run past the end of its 64 KiB page", "line 2"},
    {"data_past_the_image", "fw.s28", "S10400207F5C\nS20601FFFF0102F7\n",
     "no valid record at line 2: its data at 0x1FFFF reach past 0x1FFFF, the image's last address", "line 2"},
    {"bad_hex", "fw.s19", "S10400207F5C\n\nS1040020XF5C\n", "no valid record at line 3: \"X\" is not a hex digit",
     "line 3"},
    {"wrong_count", "fw.s19", "S10400207F5C\nS10500207F5C\n",
     "no valid record at line 2: its count says 5 bytes follow, but 4 do", "line 2"},
    {"count_below_the_bytes_there", "fw.s19", "S10400207F5C\nS10300207F5C\n",
     "no valid record at line 2: its count says 3 bytes follow, but 4 do", "line 2"},
    // A CR LF is one line end, blank or not.
    {"bad_hex_after_cr_lf_lines", "fw.s19", "S10400207F5C\r\n\r\nS1040020XF5C\r\n",
     "no valid record at line 3: \"X\" is not a hex digit", "line 3"},
    // A count line held to the data lines before it: one is missing.
    {"a_count_line_that_disagrees", "fw.s19", "S10400207F5C\nS5030002FA\nS9030000FC\n",
     "no valid record at line 2: it counts 2 data lines before it, but 1 comes: lines are missing or added",
     "line 2"},
    {"a_24_bit_count_line_that_disagrees", "fw.s28", "S10400207F5C\nS10400217F5B\nS604000001FA\n",
     "no valid record at line 3: it counts 1 data line before it, but 2 come: lines are missing or added",
     "line 3"},
    // A line whose count says too few bytes follow for the fields of its
    // type: each type is named by what it lacks room for.
    {"a_count_line_too_short_for_its_count", "fw.s19", "S10400207F5C\nS50201FC\n",
     "no valid record at line 2: too short for its count", "line 2"},
    {"a_24_bit_count_line_too_short_for_its_count", "fw.s28", "S10400207F5C\nS6030001FB\n",
     "no valid record at line 2: too short for its count", "line 2"},
    {"an_end_line_too_short_for_its_start_address", "fw.s37", "S10400207F5C\nS704000000FB\n",
     "no valid record at line 2: too short for its start address", "line 2"},
    {"a_data_line_too_short_for_its_address", "fw.s19", "S10400207F5C\nS10200FD\n",
     "no valid record at line 2: too short for its address", "line 2"},
    {"a_line_that_is_no_record", "fw.s19", "S10400207F5C\nhello\n",
     "no valid record at line 2: does not start with \"S\"", "line 2"},
    {"an_intel_hex_line_among_s_records", "fw.s19", "S10400207F5C\n:01000800995E\n",
     "no valid record at line 2: does not start with \"S\"", "line 2"},
    {"intel_hex_page_line_of_the_wrong_length", "fw.hex", ":020000040001F9\n:0100000401FA\n",
     "no valid record at line 2: a type 04 line holds 2 bytes, not 1", "line 2"},
    {"intel_hex_count_that_does_not_match", "fw.hex", ":01000800995E\n:0200080099\n",
     "no valid record at line 2: its count says 2 data bytes, but 0 follow", "line 2"},
    // A character that is no digit is named before the odd count it
    // leaves; a control byte by its value, which would garble the line.
    {"a_control_byte_among_the_digits", "fw.s19",
     "S10400207F5C\nS1040020\x1b"
     "7F5C\n",
     "no valid record at line 2: the byte 0x1B is not a hex digit", "line 2"},
    // After a page line that is not 0, a segment line: readers put the
    // data at 0x00010, 0x10010 or 0x20010.
    {"intel_hex_segment_after_a_page", "fw.hex", ":020000040001F9\n:020000021000EC\n:0200100041426B\n",
     "no valid record at line 3: both a type 02 segment line and a type 04 page line set its base, and readers "
     "do not agree on how they combine",
     "line 3"},
    // A page line of 0 after a segment: readers put the data at 0x00010
    // or 0x10010.
    {"intel_hex_page_of_zero_after_a_segment", "fw.hex", ":020000021000EC\n:020000040000FA\n:0200100041426B\n",
     "no valid record at line 3: both a type 02 segment line and a type 04 page line set its base, and readers "
     "do not agree on how they combine",
     "line 3"},
    // One CR before the LF belongs to the line end; a second is in the line.
    {"a_line_ending_in_two_crs", "fw.s19", "S10400207F5C\r\nS10400207F5C\r\r\n",
     "no valid record at line 2: the byte 0x0D is not a hex digit", "line 2"},
    {"intel_hex_end_line_with_data", "fw.hex", ":01000800995E\n:0100000100FE\n",
     "no valid record at line 2: a type 01 line holds no data, not 1", "line 2"},
    // A line that runs on past the first block is judged there, and named.
    {"a_line_longer_than_a_block", "fw.s19", "S1040020805B\nS1" + std::string(70000, '0') + "\n",
     "no valid record at line 2: longer than any record", "line 2"},
    // A first line that is no record leaves the file binary, and says why.
    {"first_line_no_record", "fw.s19", "S1050040010\nS9030000FC\n", "no valid record at offset 0x000000",
     "offset 0x000000"},
};

class TextRefusals : public testing::TestWithParam<RefusedCase> {};

TEST_P(TextRefusals, NameTheLineAndWhy) {
    const RefusedCase &c = GetParam();
    host::MemoryFileSystem folder;
    folder.put(c.file_name, bytes_of(c.text));
    const RunResult unmint = run_unmint(folder, {"--fill", "FF", c.file_name});
    EXPECT_EQ(unmint.exit_code, 1);
    EXPECT_TRUE(ends_with(unmint.output, test_support::unmint_rejected)) << unmint.output;
    ASSERT_GE(unmint.notes.size(), 2u);
    EXPECT_EQ(unmint.notes.front(), c.file_name + ": " + c.reason);
    EXPECT_EQ(unmint.notes.back(), "fw.bin: holds only the records before " + c.before);

    const RunResult remint = run_remint(folder, {c.file_name, "fw.bin"});
    EXPECT_EQ(remint.exit_code, 1);
    EXPECT_TRUE(ends_with(remint.output, test_support::text(test_support::remint_internal_error)));
    ASSERT_GE(remint.notes.size(), 2u);
    EXPECT_EQ(remint.notes.front(), c.file_name + ": " + c.reason);
    const std::string copy = c.before == "offset 0x000000" ? "updated.sb7" : "updated" + c.file_name.substr(2);
    EXPECT_EQ(remint.notes.back(), copy + ": incomplete: the records from " + c.before + " on are not patched");
}

INSTANTIATE_TEST_SUITE_P(Files, TextRefusals, testing::ValuesIn(refused_cases), test_support::CaseName());

// A first line that starts as a text line does but is none: the file is
// read as binary, and the note says what keeps the line from being a record.
TEST(TextForm, AFirstLineThatIsNoRecordSaysWhy) {
    host::MemoryFileSystem folder;
    folder.put("fw.s19", bytes_of("S1050040010\nS9030000FC\n"));
    const RunResult unmint = run_unmint(folder, {"--fill", "FF", "fw.s19"});
    ASSERT_EQ(unmint.notes.size(), 3u);
    EXPECT_EQ(unmint.notes[1], "fw.s19: starts with \"S1\" as a text S-record file does, but its line 1 is no "
                               "record: an odd number of hex digits; so it is read as a binary record file");
    folder.put("fw.mot", bytes_of("\n\r\nS1040020 7F5C\n"));
    const RunResult blank_first = run_unmint(folder, {"--fill", "FF", "fw.mot"});
    ASSERT_EQ(blank_first.notes.size(), 3u);
    EXPECT_EQ(blank_first.notes[1], "fw.mot: starts with \"S1\" as a text S-record file does, but its line 3 is no "
                                    "record: \" \" is not a hex digit; so it is read as a binary record file");
    folder.put("fw.hex", bytes_of(":0100080099\n"));
    const RunResult hex = run_unmint(folder, {"--fill", "FF", "fw.hex"});
    ASSERT_EQ(hex.notes.size(), 3u);
    EXPECT_EQ(hex.notes[1], "fw.hex: starts with \":\" as a text Intel HEX file does, but its line 1 is no "
                            "record: its count says 1 data byte, but 0 follow; so it is read as a binary record "
                            "file");
}

// --changes names a text line by its byte offset, then its number; --map
// and -n work as for a binary file.
TEST(TextForm, ChangesNameTheLinesOffsetAndNumber) {
    host::MemoryFileSystem folder;
    folder.put("fw.s19",
               bytes_of("S00A00004D594657207631EB\nS1070100112233444D\nS105010455663A\nS5030002FA\nS90380007C\n"));
    Bytes image(test_support::image_bytes, 0xFF);
    const Bytes data = {0x11, 0x22, 0xAB, 0x44, 0x55, 0x67};
    std::copy(data.begin(), data.end(), image.begin() + 0x100);
    folder.put("fw.bin", image);
    const RunResult dry = run_remint(folder, {"-n", "--changes", "fw.s19", "fw.bin"});
    EXPECT_EQ(dry.exit_code, 0);
    EXPECT_TRUE(
        ends_with(dry.output, test_support::line("0x000019 2 0x00100-0x00103 1 0x00102:33>AB ck:4D>D5") +
                                  test_support::line("0x00002C 3 0x00104-0x00105 1 0x00105:66>67 ck:3A>39")))
        << dry.output;
    EXPECT_EQ(folder.find("updated.s19"), nullptr);
    EXPECT_EQ(dry.notes, std::vector<std::string>{"updated.s19: a real run would change 2 data bytes in 2 records "
                                                  "and correct 0 checksums"});
}

// A line beyond the first block is named by its offset in the file.
TEST(TextForm, ChangesNameALineBeyondTheFirstBlockByItsOffsetInTheFile) {
    host::MemoryFileSystem folder;
    std::string text;
    for (int i = 0; i < 6000; ++i) text += "S1040020805B\n";
    text += "S1050300105097\n";
    folder.put("fw.s19", bytes_of(text));
    Bytes image(test_support::image_bytes, 0xFF);
    image[0x20] = 0x80;
    image[0x300] = 0x10;
    image[0x301] = 0x77;
    folder.put("fw.bin", image);
    const RunResult dry = run_remint(folder, {"-n", "--changes", "fw.s19", "fw.bin"});
    EXPECT_EQ(dry.exit_code, 0);
    EXPECT_TRUE(ends_with(dry.output, test_support::line("0x0130B0 6001 0x00300-0x00301 1 0x00301:50>77 ck:97>70")))
        << dry.output.substr(dry.output.size() > 400 ? dry.output.size() - 400 : 0);
}

// The copy of a text file is kept, guarded and mapped as a binary one's:
// an earlier copy that differs goes to updated.s19~, --strict writes
// nothing for a lost edit, --map shows what the lines cover.
TEST(TextForm, TheCopyIsKeptStrictAndMappedAsABinaryOnesIs) {
    host::MemoryFileSystem folder;
    const Bytes original = bytes_of("S1070100112233444D\nS105010455663A\nS9030000FC\n");
    folder.put("fw.s19", original);
    Bytes image(test_support::image_bytes, 0xFF);
    const Bytes data = {0x11, 0x22, 0xAB, 0x44, 0x55, 0x66};
    std::copy(data.begin(), data.end(), image.begin() + 0x100);
    image[0x1F000] = 0x12; // where no line reaches
    folder.put("fw.bin", image);
    const Bytes earlier = bytes_of("S9030000FC\n");
    folder.put("updated.s19", earlier);

    const RunResult strict = run_remint(folder, {"--strict", "fw.s19", "fw.bin"});
    EXPECT_EQ(strict.exit_code, 1);
    ASSERT_EQ(strict.notes.size(), 2u);
    EXPECT_EQ(strict.notes[1], "nothing written, as --strict asks");
    EXPECT_EQ(*folder.find("updated.s19"), earlier);

    const RunResult mapped = run_remint(folder, {"--map", "fw.s19", "fw.bin"});
    EXPECT_EQ(mapped.exit_code, 0);
    EXPECT_NE(mapped.output.find(test_support::line("covered 0x00100-0x00105: 6 bytes, 2 records")),
              std::string::npos)
        << mapped.output;
    EXPECT_NE(std::find(mapped.notes.begin(), mapped.notes.end(),
                        "updated.s19: the earlier copy, which differs from fw.s19, is kept as updated.s19~"),
              mapped.notes.end());
    EXPECT_EQ(*folder.find("updated.s19~"), earlier);
    EXPECT_EQ(std::string(folder.find("updated.s19")->begin(), folder.find("updated.s19")->end()),
              "S10701001122AB44D5\nS105010455663A\nS9030000FC\n");
}

} // namespace
