// unmint --json and remint --json on generated files: each object is held
// to schema/run.schema.json by python3-jsonschema (tests/json/flatten_run.py,
// which also flattens it) and compared with what the reference model says
// of the run: every changed byte and checksum, the covered and lost
// ranges, the data records; each case names the warning ids it expects.
#include "tests/support/case_name.hpp"
#include "tests/support/record_model.hpp"
#include "tests/support/records.hpp"
#include "tests/support/run_program.hpp"
#include "tools/record_generator.hpp"

#include <gtest/gtest.h>

#include <csignal>
#include <sys/syscall.h>

#include <algorithm>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace {

using namespace test_support;

std::string token(std::optional<std::uint64_t> value) { return value ? std::to_string(*value) : "null"; }

// The runs of addresses where `holds` is true, as "KEY FIRST LAST" lines.
void add_runs(std::vector<std::string> &lines, const char *key, const std::function<bool(std::uint32_t)> &holds) {
    for (std::uint32_t at = 0; at < image_bytes;) {
        if (!holds(at)) {
            ++at;
            continue;
        }
        std::uint32_t last = at;
        while (last + 1 < image_bytes && holds(last + 1)) ++last;
        lines.push_back(std::string(key) + " " + std::to_string(at) + " " + std::to_string(last));
        at = last + 1;
    }
}

// What the model says remint --fill FILL makes of `records` and `image`:
// its changed records in file order, each with every changed byte.
std::vector<std::string> model_changes(const Bytes &records, const Bytes &image) {
    const ModelWalk walk = model_walk(records, WalkRules::remint);
    const Bytes patched = patched_records(records, walk, image.data());
    std::vector<std::string> lines;
    for (const ModelRecord &record : walk.records) {
        std::vector<std::string> bytes;
        for (std::size_t i = 0; i < record.data_present; ++i) {
            const std::uint32_t address = record.address + static_cast<std::uint32_t>(i);
            const std::uint8_t old_value = records[record.data_start() + i];
            if (image[address] != old_value)
                bytes.push_back("byte " + std::to_string(address) + " " + std::to_string(old_value) + " " +
                                std::to_string(image[address]));
        }
        const bool whole = record.data_present == record.data_length;
        const std::optional<std::uint64_t> old_checksum =
            record.has_checksum ? std::optional<std::uint64_t>(records[record.checksum_at()]) : std::nullopt;
        const std::optional<std::uint64_t> new_checksum =
            whole ? std::optional<std::uint64_t>(right_checksum(patched, record)) : std::nullopt;
        if (bytes.empty() && (!new_checksum || new_checksum == old_checksum)) continue;
        const std::optional<std::uint64_t> end =
            record.data_present == 0 ? std::nullopt
                                     : std::optional<std::uint64_t>(record.address + record.data_present - 1);
        lines.push_back("change " + std::to_string(record.start) + " " + std::to_string(record.address) + " " +
                        token(end) + " " + (new_checksum ? token(old_checksum) : "null") + " " +
                        token(new_checksum));
        lines.insert(lines.end(), bytes.begin(), bytes.end());
    }
    return lines;
}

struct JsonCase {
    const char *name;
    const char *program;
    std::vector<std::string> arguments;
    Bytes records;
    std::optional<Bytes> image; // remint's; none for unmint
    int exit_code;
    // What the model cannot know: where the run stopped or what it refused.
    bool walks = true;  // the object holds the walk's findings
    bool writes = true; // `written` names the file
    std::string refusal = "null";
    std::string error_stop = "null";
    std::vector<std::string> warning_ids;
    std::string fill_guess = "null";
};

void PrintTo(const JsonCase &c, std::ostream *out) { *out << c.name; }

// The flattened object in `folder`'s object.json, held to the schema.
Outcome flattened_object(const TempFolder &folder) {
    return run_program("python3",
                       {std::string(PROJECT_SOURCE_DIR) + "/tests/json/flatten_run.py",
                        std::string(PROJECT_SOURCE_DIR) + "/schema/run.schema.json", folder / "object.json"},
                       folder.path());
}

const DataRuns across = records_across_the_image(0);
const Bytes across_file = record_file(across);
const Bytes across_edited = edited_image(across, 1);
const Bytes full_file = generator::full_records(3);

// The flattened object the model expects, in flatten_run.py's order.
std::vector<std::string> expected_lines(const JsonCase &c) {
    const bool remint = std::string(c.program) == "remint";
    const std::uint8_t fill = 0xFF; // every case that walks names --fill FF
    const std::string written = remint ? "updated.sb7" : "rom.bin";
    std::vector<std::string> lines = {"exit_code " + std::to_string(c.exit_code),
                                      "written " + (c.writes ? written : "null"), "refusal " + c.refusal};
    const ModelFindings found = model_findings(c.records, remint ? WalkRules::remint : WalkRules::unmint);
    lines.push_back("records " + (c.walks ? std::to_string(found.data_records) : "null"));
    lines.push_back("error_stop " + c.error_stop);
    if (c.walks) {
        add_runs(lines, "covered", [&](std::uint32_t a) { return bool(found.covered[a]); });
    } else {
        lines.push_back("covered null");
    }
    if (remint) {
        if (c.walks) {
            add_runs(lines, "lost", [&](std::uint32_t a) { return !found.covered[a] && (*c.image)[a] != fill; });
            const std::vector<std::string> changes = model_changes(c.records, *c.image);
            lines.insert(lines.end(), changes.begin(), changes.end());
        } else {
            lines.push_back("lost null");
        }
    }
    for (const std::string &id : c.warning_ids) lines.push_back("warning " + id);
    if (remint) lines.push_back("fill_guess " + c.fill_guess);
    return lines;
}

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

TEST_P(JsonRuns, ObjectIsTheModelsRun) {
    const JsonCase &c = GetParam();
    TempFolder folder;
    write_file(folder / "rom.sb7", c.records);
    if (c.image) write_file(folder / "rom.bin", *c.image);
    const bool remint = std::string(c.program) == "remint";
    const Outcome outcome = run_program(remint ? remint_path() : unmint_path(), c.arguments, folder.path());
    EXPECT_EQ(outcome.exit_code, c.exit_code) << outcome.errors;
    ASSERT_FALSE(outcome.output.empty());
    EXPECT_EQ(outcome.output.front(), '{');
    write_file(folder / "object.json", Bytes(outcome.output.begin(), outcome.output.end()));

    const Outcome flattened = flattened_object(folder);
    ASSERT_EQ(flattened.exit_code, 0) << flattened.errors << outcome.output;
    std::vector<std::string> lines;
    for (std::size_t at = 0; at < flattened.output.size();) {
        const std::size_t end = flattened.output.find('\n', at);
        lines.push_back(flattened.output.substr(at, end - at));
        at = end == std::string::npos ? flattened.output.size() : end + 1;
    }
    const std::vector<std::string> expected = expected_lines(c);
    EXPECT_EQ(lines.size(), expected.size());
    for (std::size_t i = 0; i < std::min(lines.size(), expected.size()); ++i)
        if (lines[i] != expected[i]) {
            ADD_FAILURE() << "line " << i << ": " << lines[i] << ", expected " << expected[i];
            break;
        }
    // Standard error keeps its lines: one for each warning.
    EXPECT_EQ(static_cast<std::size_t>(std::count(outcome.errors.begin(), outcome.errors.end(), '\n')),
              c.warning_ids.size() + (c.error_stop != "null"))
        << outcome.errors;
    if (!c.writes) {
        EXPECT_FALSE(file_exists(folder / (remint ? "updated.sb7" : "rom.bin")));
    }
}

INSTANTIATE_TEST_SUITE_P(Generated, JsonRuns, testing::ValuesIn(json_cases), test_support::CaseName());

// Ctrl-C while the copy is written: the object is still whole, with the
// records changed before the break, nothing written and exit code 255.
TEST(JsonBreak, EndsTheObjectWhole) {
    TempFolder folder;
    write_file(folder / "big.sb7", big_records(1));
    write_file(folder / "e.bin", random_image(2));
    RunOptions options;
    options.signal = SIGINT;
    options.stop = SystemCallStop{SYS_write, folder / ".updated.sb7.part", 2, true};
    const Outcome broken = run_program(remint_path(), {"--json", "big.sb7", "e.bin"}, folder.path(), options);
    ASSERT_TRUE(broken.stopped);
    EXPECT_EQ(broken.exit_code, 255);
    EXPECT_EQ(broken.errors, "remint: updated.sb7: not written\n");
    write_file(folder / "object.json", Bytes(broken.output.begin(), broken.output.end()));
    const Outcome flattened = flattened_object(folder);
    ASSERT_EQ(flattened.exit_code, 0) << flattened.errors;
    EXPECT_EQ(
        flattened.output.rfind("exit_code 255\nwritten null\nrefusal null\nrecords null\nerror_stop null\n", 0), 0u)
        << flattened.output.substr(0, 200);
    EXPECT_NE(flattened.output.find("\nchange "), std::string::npos);
    EXPECT_NE(flattened.output.find("\nwarning left_as_it_was\n"), std::string::npos);
    EXPECT_FALSE(file_exists(folder / "updated.sb7"));
}

// A name that is not UTF-8: U+FFFD for each such byte, its bytes in hex.
TEST(JsonNames, InvalidUtf8IsReplacedAndGivenInHex) {
    TempFolder folder;
    const std::string name = "r\xE9m.sb7";
    write_file(folder / name, across_file);
    const Outcome outcome = run_program(unmint_path(), {"--json", "--fill", "00", name}, folder.path());
    EXPECT_EQ(outcome.exit_code, 0) << outcome.errors;
    EXPECT_NE(
        outcome.output.find("\"record_file\": \"r\xEF\xBF\xBDm.sb7\", \"record_file_hex\": \"72e96d2e736237\""),
        std::string::npos)
        << outcome.output;
    EXPECT_NE(outcome.output.find("\"written\": \"r\xEF\xBF\xBDm.bin\", \"written_hex\": \"72e96d2e62696e\""),
              std::string::npos)
        << outcome.output;
}

} // namespace
