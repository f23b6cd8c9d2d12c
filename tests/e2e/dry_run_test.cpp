// The built programs with -n, --changes and --map on disk: a dry run
// leaves the folder byte for byte and time for time as it was, and tells
// what the real run in a twin folder does, its exit code and its reports.
#include "tests/support/folder_snapshot.hpp"
#include "tests/support/record_model.hpp"
#include "tests/support/records.hpp"
#include "tests/support/report_lines.hpp"
#include "tests/support/run_program.hpp"
#include "tests/support/screen_text.hpp"
#include "tools/record_generator.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace {

using namespace test_support;
namespace fs = std::filesystem;

struct DryRunCase {
    const char *name;
    bool remint;
    std::vector<std::string> options;
    bool earlier_result; // updated.sb7 or rom.bin from an earlier run is there
    Bytes records;
};

void PrintTo(const DryRunCase &c, std::ostream *out) { *out << c.name; }

class DryRunOnDisk : public testing::TestWithParam<DryRunCase> {};

std::map<std::string, fs::file_time_type> write_times(const std::string &folder) {
    std::map<std::string, fs::file_time_type> times;
    for (const auto &entry : fs::directory_iterator(folder))
        times[entry.path().filename().string()] = fs::last_write_time(entry.path());
    return times;
}

void fill_folder(const TempFolder &folder, const DryRunCase &c) {
    write_file(folder / "rom.sb7", c.records);
    Bytes image = image_of(c.records, 0xFF);
    for (std::size_t a = 7; a < image.size(); a += 997) image[a] ^= 0x3C;
    if (c.remint) write_file(folder / "rom.bin", image);
    if (c.earlier_result) write_file(folder / (c.remint ? "updated.sb7" : "rom.bin"), {1, 2, 3});
}

// How remint -n's standard-error lines start: a real run's, as a dry run says them.
std::vector<std::string> dry_run_starts(const Bytes &records, const Bytes &image) {
    std::vector<std::string> starts = remint_report_starts(records, image, "rom.sb7", "rom.bin");
    for (std::string &start : starts) start = test_support::as_a_dry_run_says(start);
    return starts;
}

TEST_P(DryRunOnDisk, WritesNothingAndTellsWhatTheRealRunDoes) {
    const DryRunCase &c = GetParam();
    TempFolder dry_folder, real_folder;
    fill_folder(dry_folder, c);
    fill_folder(real_folder, c);
    const auto before = snapshot(dry_folder.path());
    const auto times = write_times(dry_folder.path());

    std::vector<std::string> arguments = c.options;
    const std::vector<std::string> names = c.remint ? std::vector<std::string>{"rom.sb7", "rom.bin"}
                                                    : std::vector<std::string>{"--fill", "FF", "rom.sb7"};
    arguments.insert(arguments.end(), names.begin(), names.end());
    const std::string program = c.remint ? remint_path() : unmint_path();
    const Outcome real = run_program(program, arguments, real_folder.path());
    arguments.insert(arguments.begin(), "-n");
    const Outcome dry = run_program(program, arguments, dry_folder.path());

    EXPECT_EQ(snapshot(dry_folder.path()), before);
    EXPECT_EQ(write_times(dry_folder.path()), times);
    EXPECT_EQ(dry.exit_code, real.exit_code) << dry.errors;
    const std::string result = c.remint ? "updated.sb7" : "rom.bin";
    EXPECT_NE(dry.output.find(line("Dry run: nothing was written; a real run would write " + result + ".")),
              std::string::npos)
        << dry.output;
    EXPECT_EQ(dry.output.find(c.remint ? "Update process complete!" : "Please wait !!!"), std::string::npos);
    // What the real run put on standard output after its closing line, the
    // dry run puts after its own.
    const std::string real_closing = c.remint ? line("Update process complete!") : unmint_wait;
    const std::string views = real.output.substr(real.output.find(real_closing) + real_closing.size());
    EXPECT_TRUE(ends_with(dry.output, views));
    const std::string earlier_note = complaint(
        c.remint ? "remint" : "unmint", result + ": exists and is left as it was; it is not this run's result");
    EXPECT_EQ(dry.errors.find(earlier_note) != std::string::npos, c.earlier_result) << dry.errors;
    if (c.remint) {
        // An earlier result that differs from the record file is one a real
        // run would keep.
        const std::string kept = c.earlier_result ? "remint: updated.sb7: a real run would keep the earlier copy, "
                                                    "which differs from rom.sb7, as updated.sb7~" +
                                                        std::string(config::program_line_end)
                                                  : "";
        ASSERT_EQ(dry.errors.rfind(kept, 0), 0u) << dry.errors;
        EXPECT_EQ(report_mismatch(dry.errors.substr(kept.size(), dry.errors.size() - kept.size() -
                                                                     (c.earlier_result ? earlier_note.size() : 0)),
                                  dry_run_starts(c.records, read_file(real_folder / "rom.bin"))),
                  "");
    }
}

INSTANTIATE_TEST_SUITE_P(
    Options, DryRunOnDisk,
    testing::Values(
        DryRunCase{"remint", true, {}, false, generator::random_records(21, 300, false)},
        DryRunCase{"remint_changes_and_map_over_an_earlier_copy",
                   true,
                   {"--changes", "--map"},
                   true,
                   generator::random_records(22, 300, true)},
        DryRunCase{"remint_sample_with_changes", true, {"--changes"}, false, generator::sample_records()},
        DryRunCase{"unmint", false, {}, false, generator::random_records(23, 300, false)},
        DryRunCase{"unmint_map_over_an_earlier_image", false, {"--map"}, true, generator::sample_records()}),
    [](const testing::TestParamInfo<DryRunCase> &info) { return std::string(info.param.name); });

} // namespace
