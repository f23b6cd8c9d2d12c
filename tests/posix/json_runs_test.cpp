// unmint --json and remint --json on generated files: each object is held
// to schema/run.schema.json by python3-jsonschema (tests/json/flatten_run.py,
// which also flattens it) and compared with what the reference model says
// of the run: every changed byte and checksum, the covered and lost
// ranges, the data records; each case names the warning ids it expects.
#include "tests/support/bytes.hpp"
#include "tests/support/case_name.hpp"
#include "tests/support/record_model.hpp"
#include "tests/support/records.hpp"
#include "tests/support/run_program.hpp"
#include "tests/support/text_model.hpp"
#include "tools/record_generator.hpp"

#include <gtest/gtest.h>

#include <csignal>
#include <sys/syscall.h>

#include <algorithm>
#include <functional>
#include <optional>
#include <random>
#include <string>
#include <vector>

namespace {

using namespace test_support;

// An absent value becomes the word null, as the flattened object spells it, so expected and actual
// lines compare as plain text.
std::string token(std::optional<std::uint64_t> value) { return value ? std::to_string(*value) : "null"; }

// The runs of addresses where `holds` is true, as "KEY FIRST LAST" lines.
void add_runs(std::vector<std::string> &lines, const char *key, const std::function<bool(std::uint32_t)> &holds) {
    // Both ends of a run are inclusive. If `holds` is true at 3, 4, 5 and 9, the lines are "KEY 3
    // 5" and "KEY 9 9"; if it is true nowhere, no line is added.
    for (std::uint32_t at = 0; at < image_bytes;) {
        if (!holds(at)) {
            ++at;
            continue;
        }
        // The bound is tested before `holds`, because the callers' lambdas index arrays with the
        // address and must not be asked about image_bytes itself.
        std::uint32_t last = at;
        while (last + 1 < image_bytes && holds(last + 1)) ++last;
        lines.push_back(std::string(key) + " " + std::to_string(at) + " " + std::to_string(last));
        at = last + 1;
    }
}

// What the model says remint --fill FILL makes of `records` and `image`:
// its changed records in file order, each with every changed byte.
std::vector<std::string> model_changes(const Bytes &records, const Bytes &image) {
    // The walk has to use remint's rules, not unmint's, since the records it yields decide which
    // lines are expected. The patched copy serves only for the new checksums; changed bytes are
    // found by comparing the original records with the image.
    const ModelWalk walk = model_walk(records, WalkRules::remint);
    const Bytes patched = patched_records(records, walk, image.data());
    std::vector<std::string> lines;
    for (const ModelRecord &record : walk.records) {
        std::vector<std::string> bytes;
        // Counts the data bytes present, not the length the record claims, so a record cut off by
        // the end of the file is compared only as far as its bytes go.
        for (std::size_t i = 0; i < record.data_present; ++i) {
            const std::uint32_t address = record.address + static_cast<std::uint32_t>(i);
            const std::uint8_t old_value = records[record.data_start() + i];
            if (image[address] != old_value)
                bytes.push_back("byte " + std::to_string(address) + " " + std::to_string(old_value) + " " +
                                std::to_string(image[address]));
        }
        // A checksum covers the whole record, so one whose data is cut short gets no new checksum.
        const bool whole = record.data_present == record.data_length;
        const std::optional<std::uint64_t> old_checksum =
            record.has_checksum ? std::optional<std::uint64_t>(records[record.checksum_at()]) : std::nullopt;
        const std::optional<std::uint64_t> new_checksum =
            whole ? std::optional<std::uint64_t>(right_checksum(patched, record)) : std::nullopt;
        // A record is left out when no byte changed and its checksum stays right or cannot be
        // worked out. Optionals compare by presence first, so a whole record without a stored
        // checksum counts as changed: its old value is empty and its new one is not.
        if (bytes.empty() && (!new_checksum || new_checksum == old_checksum)) continue;
        // With no data present there is no last address; subtracting 1 would give the address
        // before the record.
        const std::optional<std::uint64_t> end =
            record.data_present == 0 ? std::nullopt
                                     : std::optional<std::uint64_t>(record.address + record.data_present - 1);
        // Fields are the record's offset in the file, first address, last address, old checksum
        // and new checksum. The old checksum is shown only beside a new one, so a cut-off record
        // gives null for both.
        lines.push_back("change " + std::to_string(record.start) + " " + std::to_string(record.address) + " " +
                        token(end) + " " + (new_checksum ? token(old_checksum) : "null") + " " +
                        token(new_checksum));
        // The byte lines follow their own change line; the comparison is by position, so this
        // order matters.
        lines.insert(lines.end(), bytes.begin(), bytes.end());
    }
    return lines;
}

// One run and the object expected of it. The table fills these members by position, so a new
// member belongs at the end, with a default, or the rows shift.
struct JsonCase {
    const char *name;
    const char *program;
    std::vector<std::string> arguments;
    Bytes records;
    // A remint case with `walks` set must have an image, because expected_lines dereferences it to
    // find lost edits and changes.
    std::optional<Bytes> image; // remint's; none for unmint
    int exit_code;
    // What the model cannot know: where the run stopped or what it refused.
    bool walks = true;  // the object holds the walk's findings
    bool writes = true; // `written` names the file
    // The word null here stands for JSON's null: these strings are pasted into the expected lines
    // as they are.
    std::string refusal = "null";
    std::string error_stop = "null";
    std::vector<std::string> warning_ids;
    std::string fill_guess = "null";
};

// GoogleTest finds this through argument-dependent lookup and prints the case's name on a failure,
// not a dump of its bytes.
void PrintTo(const JsonCase &c, std::ostream *out) { *out << c.name; }

// The flattened object in `folder`'s object.json, held to the schema.
Outcome flattened_object(const TempFolder &folder) {
    // The caller must have written object.json into the folder first. Callers assert exit code 0
    // before they read the output, so a rejected object shows the script's errors and not a
    // puzzling mismatch of lines.
    return run_program(UNMINT_REMINT_PYTHON,
                       {std::string(PROJECT_SOURCE_DIR) + "/tests/json/flatten_run.py",
                        std::string(PROJECT_SOURCE_DIR) + "/schema/run.schema.json", folder / "object.json"},
                       folder.path());
}

// The lines of `text`, without their line ends.
std::vector<std::string> lines_of(const std::string &text) {
    std::vector<std::string> lines;
    for (std::size_t at = 0; at < text.size();) {
        const std::size_t end = text.find('\n', at);
        // Without a final line end, `end` is npos and the count is huge, which substr cuts to what
        // is left. "a\n\nb" gives "a", "" and "b"; "a\n" gives just "a".
        lines.push_back(text.substr(at, end - at));
        at = end == std::string::npos ? text.size() : end + 1;
    }
    return lines;
}

// These constants are initialised from top to bottom within this file, and json_cases copies them,
// so they must stay above it and in this order.
const DataRuns across = records_across_the_image(0);
const Bytes across_file = record_file(across);
const Bytes across_edited = edited_image(across, 1);
const Bytes full_file = generator::full_records(3);

// The flattened object the model expects, in flatten_run.py's order.
std::vector<std::string> expected_lines(const JsonCase &c) {
    const bool remint = std::string(c.program) == "remint";
    // The lost ranges depend on this value. A walking case with another --fill would need the fill
    // byte in JsonCase as well.
    const std::uint8_t fill = 0xFF; // every case that walks names --fill FF
    // These are the default output names for an input called rom.sb7, so a case that renames its
    // record file or passes -o would not match.
    const std::string written = remint ? "updated.sb7" : "rom.bin";
    std::vector<std::string> lines = {"exit_code " + std::to_string(c.exit_code),
                                      "written " + (c.writes ? written : "null"), "refusal " + c.refusal};
    // Worked out for cases that do not walk too, but their lines then use null in place of these
    // findings.
    const ModelFindings found = model_findings(c.records, remint ? WalkRules::remint : WalkRules::unmint);
    lines.push_back("records " + (c.walks ? std::to_string(found.data_records) : "null"));
    lines.push_back("error_stop " + c.error_stop);
    if (c.walks) {
        add_runs(lines, "covered", [&](std::uint32_t a) { return bool(found.covered[a]); });
    } else {
        // Null is not the same as an empty list: a walk that covers nothing adds no covered line
        // at all, while a run without findings adds this one.
        lines.push_back("covered null");
    }
    if (remint) {
        if (c.walks) {
            // An edit is lost where no record covers the address and the image differs from the
            // fill byte. With fill FF, an uncovered 0x12 is lost and an uncovered 0xFF is not.
            add_runs(lines, "lost", [&](std::uint32_t a) { return !found.covered[a] && (*c.image)[a] != fill; });
            const std::vector<std::string> changes = model_changes(c.records, *c.image);
            lines.insert(lines.end(), changes.begin(), changes.end());
        } else {
            lines.push_back("lost null");
        }
    }
    // Warnings are compared in the order the case lists them, so the ids must stand in the order
    // the run reports them.
    for (const std::string &id : c.warning_ids) lines.push_back("warning " + id);
    if (remint) lines.push_back("fill_guess " + c.fill_guess);
    return lines;
}

// After the exit code come `walks`, `writes`, the refusal, the error stop and the warning ids. The
// two flags are independent: the dry run walks but writes nothing, so its changes are still
// expected in full, while the strict refusal has neither findings nor a file.
const JsonCase json_cases[] = {
    {"remint_edits_across_the_image",
     "remint",
     {"--json", "--fill", "FF", "rom.sb7", "rom.bin"},
     across_file,
     across_edited,
     0,
     true,
     true,
     "null",
     "null",
     {"contradictions", "lost_edits", "changed"}},
    {"remint_dry_run_writes_nothing",
     "remint",
     {"--json", "-n", "--changes", "--map", "--fill", "FF", "rom.sb7", "rom.bin"},
     across_file,
     across_edited,
     0,
     true,
     false,
     "null",
     "null",
     {"contradictions", "lost_edits", "changed"}},
    {"remint_corrects_every_other_checksum",
     "remint",
     {"--json", "--fill", "FF", "rom.sb7", "rom.bin"},
     record_file(across, true),
     image_with(0xFF, across),
     0,
     true,
     true,
     "null",
     "null",
     {"wrong_checksums", "contradictions", "changed"}},
    // Nearly every byte of every 250-byte record changes.
    {"remint_every_record_changes",
     "remint",
     {"--json", "--fill", "FF", "rom.sb7", "rom.bin"},
     full_file,
     random_image(5),
     0,
     true,
     true,
     "null",
     "null",
     {"image_of_another_file", "changed"}},
    {"remint_strict_refuses_a_lost_edit",
     "remint",
     {"--json", "--strict", "--fill", "FF", "rom.sb7", "rom.bin"},
     across_file,
     across_edited,
     1,
     false,
     false,
     "nothing written, as --strict asks",
     "null",
     {"contradictions", "lost_edits", "strict_refusal"}},
    {"remint_short_image_stops",
     "remint",
     {"--json", "rom.sb7", "rom.bin"},
     across_file,
     Bytes(1000, 0xFF),
     100,
     false,
     false,
     "null",
     "100 0002:0003",
     {}},
    {"remint_missing_image_is_refused",
     "remint",
     {"--json", "rom.sb7", "nothing.bin"},
     across_file,
     std::nullopt,
     1,
     false,
     false,
     "nothing.bin: nothing of that name in the current folder",
     "null",
     {"not_found"}},
    {"unmint_covers_the_image",
     "unmint",
     {"--json", "--map", "--fill", "FF", "rom.sb7"},
     across_file,
     std::nullopt,
     0,
     true,
     true,
     "null",
     "null",
     {"contradictions", "written"}},
    {"unmint_asks_no_key",
     "unmint",
     {"--json", "rom.sb7"},
     across_file,
     std::nullopt,
     1,
     false,
     false,
     "--json asks no key: give the fill byte with --fill 00 or --fill FF",
     "null",
     {"usage"}},
};

class JsonRuns : public testing::TestWithParam<JsonCase> {};

// Runs the program on the case's files, flattens the object it printed and compares that with the
// model line by line. Standard error and the output file are checked apart, since the object could
// be right while either of them is wrong.
TEST_P(JsonRuns, ObjectIsTheModelsRun) {
    const JsonCase &c = GetParam();
    TempFolder folder;
    write_file(folder / "rom.sb7", c.records);
    // Cases without an image leave rom.bin out of the folder, which lets the check at the end tell
    // whether unmint made it.
    if (c.image) write_file(folder / "rom.bin", *c.image);
    const bool remint = std::string(c.program) == "remint";
    const Outcome outcome = run_program(remint ? remint_path() : unmint_path(), c.arguments, folder.path());
    EXPECT_EQ(outcome.exit_code, c.exit_code) << outcome.errors;
    // Has to stop the test here, because front() on an empty string is undefined.
    ASSERT_FALSE(outcome.output.empty());
    // The object must be the first thing on standard output; a banner or prompt before it would
    // break a reader of the JSON.
    EXPECT_EQ(outcome.output.front(), '{');
    write_file(folder / "object.json", Bytes(outcome.output.begin(), outcome.output.end()));

    const Outcome flattened = flattened_object(folder);
    ASSERT_EQ(flattened.exit_code, 0) << flattened.errors << outcome.output;
    const std::vector<std::string> lines = lines_of(flattened.output);
    const std::vector<std::string> expected = expected_lines(c);
    // A difference in length is reported but does not stop the test, so the loop can still show
    // where the two lists part.
    EXPECT_EQ(lines.size(), expected.size());
    for (std::size_t i = 0; i < std::min(lines.size(), expected.size()); ++i)
        if (lines[i] != expected[i]) {
            // Only the first mismatch is reported: one missing or extra line shifts the rest, and
            // they would all differ.
            ADD_FAILURE() << "line " << i << ": " << lines[i] << ", expected " << expected[i];
            break;
        }
    // Standard error keeps its lines: one for each warning.
    EXPECT_EQ(static_cast<std::size_t>(std::count(outcome.errors.begin(), outcome.errors.end(), '\n')),
              c.warning_ids.size() + (c.error_stop != "null"))
        << outcome.errors;
    // For remint, rom.bin is an input and is there anyway, so the name to look for depends on the
    // program.
    if (!c.writes) {
        EXPECT_FALSE(file_exists(folder / (remint ? "updated.sb7" : "rom.bin")));
    }
}

INSTANTIATE_TEST_SUITE_P(Generated, JsonRuns, testing::ValuesIn(json_cases), test_support::CaseName());

// ------------------------------------------------------------- text files

// A text line of `type`'s hex pairs `bytes` and their checksum, in upper
// or lower case; `wrong` spoils the checksum.
std::string text_line(const std::string &mark, Bytes bytes, bool intel, bool lower, bool wrong = false) {
    // `bytes` holds the count, address and data, without the checksum. It is taken by value, so
    // the checksum is appended to a copy.
    unsigned sum = 0;
    for (const std::uint8_t b : bytes) sum += b;
    // S-records take the ones' complement of the sum, Intel HEX the two's complement. S0 with 03
    // 00 00 sums to 3 and ends in FC; Intel's 00 00 00 01 sums to 1 and ends in FF. An Intel sum
    // of 0 gives 256, which the cast turns into 00.
    bytes.push_back(static_cast<std::uint8_t>((intel ? 256 - sum % 256 : 255 - sum % 256) + (wrong ? 1 : 0)));
    // Only the digits change case; the mark is copied as given.
    const char *digits = lower ? "0123456789abcdef" : "0123456789ABCDEF";
    std::string line = mark;
    for (const std::uint8_t b : bytes) {
        line += digits[b >> 4];
        line += digits[b & 0xF];
    }
    return line;
}

// Adds no line ends. Each string brings its own, which is how a file can mix LF, CR LF and a blank
// line.
Bytes text_file(std::initializer_list<std::string> lines) {
    Bytes file;
    for (const std::string &line : lines) file.insert(file.end(), line.begin(), line.end());
    return file;
}

struct TextJsonCase {
    const char *name;
    Bytes file;
    // Must be two letters, a dot and the extension: the check on `written` cuts off three
    // characters to get the extension.
    const char *file_name;
};

void PrintTo(const TextJsonCase &c, std::ostream *out) { *out << c.name; }

// S2 lines, one in lower case, one with a wrong checksum, a CR LF, a
// blank line; Intel HEX with an extended linear page and lines that
// overlap.
const TextJsonCase text_json_cases[] = {
    {"s28",
     text_file({text_line("S0", {0x03, 0x00, 0x00}, false, false) + "\n",
                text_line("S2", joined({{0x0C, 0x00, 0x01, 0x00}, counting(8)}), false, false) + "\r\n",
                text_line("S2", joined({{0x0C, 0x01, 0x80, 0x00}, counting(8, 0x40)}), false, true) + "\n", "\n",
                text_line("S2", joined({{0x0C, 0x00, 0x01, 0x08}, counting(8, 0x80)}), false, false, true) + "\n",
                text_line("S8", {0x04, 0x00, 0x00, 0x00}, false, false) + "\n"}),
     "fw.s28"},
    {"intel_hex",
     text_file({text_line(":", {0x02, 0x00, 0x00, 0x04, 0x00, 0x01}, true, false) + "\n",
                text_line(":", joined({{0x10, 0x20, 0x00, 0x00}, counting(16)}), true, false) + "\n",
                text_line(":", joined({{0x04, 0x20, 0x08, 0x00}, counting(4, 0xE0)}), true, true) + "\n",
                text_line(":", {0x00, 0x00, 0x00, 0x01}, true, false) + "\n"}),
     "fw.hex"},
};

class TextJsonRuns : public testing::TestWithParam<TextJsonCase> {};

// Each changed line by its byte offset and its number, every changed
// byte, the checksums as the text model has them before and after.
TEST_P(TextJsonRuns, ChangesAreTheTextModelsLines) {
    const TextJsonCase &c = GetParam();
    const TextModel model = model_text(c.file);
    ASSERT_TRUE(model.text);
    // The background is the same FF that the run gets with --fill, so addresses outside the
    // records are no lost edits.
    Bytes image(image_bytes, 0xFF);
    put_text_data(model, image.data());
    std::mt19937 random(3);
    // Flips one byte in the range of each data line, which must not be empty for the remainder to
    // be defined. The generator's seed is fixed, so a failure repeats. Where lines overlap, a flip
    // shows in both of them, and two flips on one address would cancel out; the expected lines are
    // therefore read from the finished image.
    for (const TextModelLine &line : model.data_lines) image[line.address + random() % line.data.size()] ^= 0x5A;
    // Reads the patched text back through the model to get the new checksums. Lines are paired by
    // index below, which relies on patching keeping the data lines' number and order.
    const TextModel patched = model_text(patched_text(c.file, model, image.data()));
    std::vector<std::string> expected;
    for (std::size_t i = 0; i < model.data_lines.size(); ++i) {
        const TextModelLine &line = model.data_lines[i];
        std::vector<std::string> bytes;
        for (std::size_t b = 0; b < line.data.size(); ++b)
            if (image[line.address + b] != line.data[b])
                bytes.push_back("byte " + std::to_string(line.address + b) + " " + std::to_string(line.data[b]) +
                                " " + std::to_string(image[line.address + b]));
        const std::uint8_t new_checksum = patched.data_lines[i].checksum;
        // A line with unchanged data is still expected when its checksum was wrong and is put
        // right.
        if (bytes.empty() && new_checksum == line.checksum) continue;
        expected.push_back("change " + std::to_string(line.offset) + " " + std::to_string(line.address) + " " +
                           std::to_string(line.address + line.data.size() - 1) + " " +
                           std::to_string(line.checksum) + " " + std::to_string(new_checksum) + " line " +
                           std::to_string(line.number));
        expected.insert(expected.end(), bytes.begin(), bytes.end());
    }

    TempFolder folder;
    write_file(folder / c.file_name, c.file);
    write_file(folder / "fw.bin", image);
    const Outcome outcome =
        run_program(remint_path(), {"--json", "--fill", "FF", c.file_name, "fw.bin"}, folder.path());
    EXPECT_EQ(outcome.exit_code, 0) << outcome.errors;
    write_file(folder / "object.json", Bytes(outcome.output.begin(), outcome.output.end()));
    const Outcome flattened = flattened_object(folder);
    ASSERT_EQ(flattened.exit_code, 0) << flattened.errors << outcome.output;
    std::vector<std::string> changes;
    // rfind with position 0 can match only at the start, so this is a prefix test. The other lines
    // are dropped because this test is about the changes alone.
    for (const std::string &line : lines_of(flattened.output))
        if (line.rfind("change ", 0) == 0 || line.rfind("byte ", 0) == 0) changes.push_back(line);
    EXPECT_EQ(changes, expected);
    // The line ends on both sides make this match a whole line. For fw.s28 it looks for "written
    // updated.s28".
    EXPECT_NE(flattened.output.find("\nwritten updated." + std::string(c.file_name).substr(3) + "\n"),
              std::string::npos)
        << flattened.output;
}

INSTANTIATE_TEST_SUITE_P(Texts, TextJsonRuns, testing::ValuesIn(text_json_cases), test_support::CaseName());

// Ctrl-C while the copy is written: the object is still whole, with the
// records changed before the break, nothing written and exit code 255.
TEST(JsonBreak, EndsTheObjectWhole) {
    TempFolder folder;
    write_file(folder / "big.sb7", big_records(1));
    write_file(folder / "e.bin", random_image(2));
    RunOptions options;
    options.signal = SIGINT;
    // The break is tied to a write on the working file, not to a delay, so it lands while the copy
    // is still incomplete.
    options.stop = SystemCallStop{SYS_write, folder / ".updated.sb7.part", 2, true};
    const Outcome broken = run_program(remint_path(), {"--json", "big.sb7", "e.bin"}, folder.path(), options);
    // If the run ended before the signal reached it, the checks below would say nothing about a
    // break.
    ASSERT_TRUE(broken.stopped);
    EXPECT_EQ(broken.exit_code, 255);
    EXPECT_EQ(broken.errors, "remint: updated.sb7: not written\n");
    write_file(folder / "object.json", Bytes(broken.output.begin(), broken.output.end()));
    const Outcome flattened = flattened_object(folder);
    ASSERT_EQ(flattened.exit_code, 0) << flattened.errors;
    // The walk never reached its end, so the record count is null although changes were already
    // reported.
    EXPECT_EQ(
        flattened.output.rfind("exit_code 255\nwritten null\nrefusal null\nrecords null\nerror_stop null\n", 0), 0u)
        << flattened.output.substr(0, 200);
    EXPECT_NE(flattened.output.find("\nchange "), std::string::npos);
    EXPECT_NE(flattened.output.find("\nwarning left_as_it_was\n"), std::string::npos);
    EXPECT_FALSE(file_exists(folder / "updated.sb7"));
}

// Firmware at a base: remint --set's object and unmint's refusal of the
// file without --base, each held to the schema, addresses as the records
// give them, and the window the run took.
TEST(JsonWindow, SetAndTheRefusalAtABaseHoldToTheSchema) {
    TempFolder folder;
    // Two S3 lines of four data bytes each, at 0x08000000 and 0x08001F00, then an S7 end line,
    // which is not counted as a data record.
    const std::string flash = "S309080000001122334444\nS30908001F004D80BCCE78\nS70508000000F2\n";
    write_file(folder / "fw.s37", Bytes(flash.begin(), flash.end()));
    const Outcome set = run_program(
        remint_path(), {"--json", "--set", "0x08001F00=4A5A", "--base", "0x08000000", "--size", "64K", "fw.s37"},
        folder.path());
    EXPECT_EQ(set.exit_code, 0) << set.errors;
    EXPECT_NE(set.output.find("\"found\": {\"record_file\": \"fw.s37\", \"image\": null}"), std::string::npos)
        << set.output;
    // 0x08000000 is 134217728 and 64K is 65536; the object gives both as plain numbers.
    EXPECT_NE(set.output.find("\"base\": 134217728, \"size\": 65536,"), std::string::npos) << set.output;
    write_file(folder / "object.json", Bytes(set.output.begin(), set.output.end()));
    const Outcome flattened = flattened_object(folder);
    ASSERT_EQ(flattened.exit_code, 0) << flattened.errors << set.output;
    // The second line starts at offset 23, after 22 characters and a line end. Setting 4A 5A over
    // 4D 80 lowers the sum by 3 + 38 = 41, so the complement rises from 120 to 161. With --set
    // there is no image to hold lost edits, hence "lost null".
    EXPECT_EQ(lines_of(flattened.output),
              (std::vector<std::string>{"exit_code 0", "written updated.s37", "refusal null", "records 2",
                                        "error_stop null", "covered 134217728 134217731",
                                        "covered 134225664 134225667", "lost null",
                                        "change 23 134225664 134225667 120 161 line 2", "byte 134225664 77 74",
                                        "byte 134225665 128 90", "warning changed", "fill_guess null"}));

    // The same file without --base: the window is then the first 131072 addresses, and both data
    // records lie far above it.
    const Outcome refused = run_program(unmint_path(), {"--json", "--fill", "FF", "fw.s37"}, folder.path());
    EXPECT_EQ(refused.exit_code, 1) << refused.errors;
    EXPECT_NE(refused.output.find("\"base\": 0, \"size\": 131072,"), std::string::npos) << refused.output;
    write_file(folder / "object.json", Bytes(refused.output.begin(), refused.output.end()));
    const Outcome refusal = flattened_object(folder);
    ASSERT_EQ(refusal.exit_code, 0) << refusal.errors << refused.output;
    // One string holds the three ids, so they must follow each other directly and in this order.
    EXPECT_NE(refusal.output.find("\nwarning rejected_record\nwarning window_hint\nwarning incomplete\n"),
              std::string::npos)
        << refusal.output;
}

// A name that is not UTF-8: U+FFFD for each such byte, its bytes in hex.
TEST(JsonNames, InvalidUtf8IsReplacedAndGivenInHex) {
    TempFolder folder;
    // A hex escape takes in every hex digit after it and ends here only because m is none. A
    // letter from a to f in its place would become part of the escape.
    const std::string name = "r\xE9m.sb7";
    write_file(folder / name, across_file);
    const Outcome outcome = run_program(unmint_path(), {"--json", "--fill", "00", name}, folder.path());
    EXPECT_EQ(outcome.exit_code, 0) << outcome.errors;
    // EF BF BD is U+FFFD in UTF-8. The replacement loses the original byte, so the hex field is
    // what still identifies the file: 72 e9 6d is r, the stray byte and m.
    EXPECT_NE(
        outcome.output.find("\"record_file\": \"r\xEF\xBF\xBDm.sb7\", \"record_file_hex\": \"72e96d2e736237\""),
        std::string::npos)
        << outcome.output;
    EXPECT_NE(outcome.output.find("\"written\": \"r\xEF\xBF\xBDm.bin\", \"written_hex\": \"72e96d2e62696e\""),
              std::string::npos)
        << outcome.output;
}

} // namespace
