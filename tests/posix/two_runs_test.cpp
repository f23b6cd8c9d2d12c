// Two runs on one name at once, and another program that changes the name
// under a run: the first run is held at a system call it names
// (tests/support/system_call_stop.hpp) while the second runs whole, or
// while the name is renamed over; never raced. The earlier file is judged
// only under the lock, so neither order loses it, and a name that another
// program changed just before the rename is left as that program left it.
#include "tests/support/case_name.hpp"
#include "tests/support/folder_snapshot.hpp"
#include "tests/support/record_model.hpp"
#include "tests/support/report_lines.hpp"
#include "tests/support/run_program.hpp"
#include "tools/record_generator.hpp"

#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <map>
#include <string>
#include <sys/syscall.h>
#include <vector>

namespace {

using namespace test_support;

const Bytes records = generator::sample_records();
const Bytes edited = [] {
    Bytes image = image_of(records, 0xFF);
    const Bytes other_fill = image_of(records, 0x00);
    for (std::size_t a = 0; a < image.size(); a += 7)
        if (image[a] == other_fill[a]) image[a] ^= 0x5A;
    return image;
}();
const Bytes extracted = image_of(records, 0xFF);
const Bytes patched = patched_records(records, edited);
const Bytes earlier_copy = {'S', '7', 'e', 'a', 'r', 'l', 'i', 'e', 'r'};
const Bytes others = {'S', '7', 'o', 't', 'h', 'e', 'r'};

using Files = std::map<std::string, Bytes>;

struct Run {
    int exit_code;
    std::string output;
    std::string errors;
};

struct TwoRunsCase {
    const char *name;
    bool remint; // otherwise unmint, -q --fill FF
    Files before;
    // Where the first run is held, by the temporary file's name.
    long call;
    bool on_return;
    // What happens meanwhile: a second run, or another program's rename.
    bool second_run;
    Run first, second;
    Files after;
};

void PrintTo(const TwoRunsCase &c, std::ostream *out) { *out << c.name; }

std::vector<std::string> arguments_of(bool remint) {
    return remint ? std::vector<std::string>{"-q", "rom.sb7", "rom.bin"}
                  : std::vector<std::string>{"-q", "--fill", "FF", "rom.sb7"};
}

Files contents(const std::string &folder) {
    Files files;
    for (const auto &[name, description] : snapshot(folder)) {
        (void)description;
        files[name] = read_file(join(folder, name));
    }
    return files;
}

class TwoRuns : public testing::TestWithParam<TwoRunsCase> {};

TEST_P(TwoRuns, LoseNoFileAndSayWhatEachNameHolds) {
    const TwoRunsCase &c = GetParam();
    TempFolder folder;
    for (const auto &[name, bytes] : c.before) write_file(folder / name, bytes);
    const std::string program = c.remint ? remint_path() : unmint_path();
    const std::string written = c.remint ? "updated.sb7" : "rom.bin";

    Outcome second;
    RunOptions options;
    options.stop = SystemCallStop{c.call, folder / ("." + written + ".part"), 1, c.on_return};
    options.action = [&] {
        if (c.second_run) {
            second = run_program(program, arguments_of(c.remint), folder.path());
        } else {
            write_file(folder / "other", others);
            ASSERT_EQ(std::rename((folder / "other").c_str(), (folder / written).c_str()), 0);
        }
    };
    const Outcome first = run_program(program, arguments_of(c.remint), folder.path(), options);

    ASSERT_TRUE(first.stopped) << "the first run never came to its stop";
    EXPECT_EQ(first.exit_code, c.first.exit_code) << first.errors;
    EXPECT_EQ(first.output, c.first.output);
    EXPECT_EQ(first.errors, c.first.errors);
    if (c.second_run) {
        EXPECT_EQ(second.exit_code, c.second.exit_code) << second.errors;
        EXPECT_EQ(second.output, c.second.output);
        EXPECT_EQ(second.errors, c.second.errors);
    }
    EXPECT_EQ(contents(folder.path()), c.after);
}

const std::string image_kept =
    "unmint: rom.bin: holds bytes that rom.sb7 gives with neither fill, so it is kept as rom.bin~\n";
const std::string image_written = "unmint: rom.bin: written: the data of 6 data records, 0xFF wherever none reaches\n";
const std::string image_locked =
    "unmint: rom.bin: another run holds its lock; wait for it, or write elsewhere with -o\n";
const std::string copy_kept =
    "remint: updated.sb7: the earlier copy, which differs from rom.sb7, is kept as updated.sb7~\n";
const std::string copy_changed = [] {
    const ReportCounts counts = report_counts(records, edited);
    return "remint: updated.sb7: " + std::to_string(counts.changed_bytes) + " data bytes in " +
           std::to_string(counts.changed_records) + " records changed, 0 checksums corrected\n";
}();
const std::string copy_locked = "remint: updated.sb7: another run holds its lock; wait for it, or write elsewhere "
                                "with -o\n";

INSTANTIATE_TEST_SUITE_P(
    Arranged, TwoRuns,
    testing::Values(
        // The second run finds the first one's lock, and is refused.
        TwoRunsCase{"unmint_second_run_while_the_first_holds_the_lock",
                    false,
                    {{"rom.sb7", records}, {"rom.bin", edited}},
                    SYS_flock,
                    true,
                    true,
                    {0, "", image_kept + image_written},
                    {1, "", image_locked},
                    {{"rom.sb7", records}, {"rom.bin", extracted}, {"rom.bin~", edited}}},
        // The first run, held before its lock, judges the image only once
        // it has the lock: by then the second run has kept the edits and
        // written a clean image, which is nothing to keep.
        TwoRunsCase{"unmint_second_run_whole_while_the_first_waits_for_the_lock",
                    false,
                    {{"rom.sb7", records}, {"rom.bin", edited}},
                    SYS_flock,
                    false,
                    true,
                    {0, "", image_written},
                    {0, "", image_kept + image_written},
                    {{"rom.sb7", records}, {"rom.bin", extracted}, {"rom.bin~", edited}}},
        TwoRunsCase{"remint_second_run_while_the_first_holds_the_lock",
                    true,
                    {{"rom.sb7", records}, {"rom.bin", edited}, {"updated.sb7", earlier_copy}},
                    SYS_flock,
                    true,
                    true,
                    {0, "", copy_kept + copy_changed},
                    {1, "updated.sb7 is in use by another run! Nothing written.\n", copy_locked},
                    {{"rom.sb7", records}, {"rom.bin", edited}, {"updated.sb7", patched},
                     {"updated.sb7~", earlier_copy}}},
        // The second run's copy is the first one's: it is no backup to
        // keep, so the backup of the copy before both stays.
        TwoRunsCase{"remint_second_run_whole_while_the_first_waits_for_the_lock",
                    true,
                    {{"rom.sb7", records}, {"rom.bin", edited}, {"updated.sb7", earlier_copy}},
                    SYS_flock,
                    false,
                    true,
                    {0, "", "remint: updated.sb7~: kept as it was; the earlier copy equals this run's\n" + copy_changed},
                    {0, "", copy_kept + copy_changed},
                    {{"rom.sb7", records}, {"rom.bin", edited}, {"updated.sb7", patched},
                     {"updated.sb7~", earlier_copy}}},
        // Nothing to keep of the earlier file, which the record file gives
        // again; another program renames its own file over the name while
        // the run writes.
        TwoRunsCase{"remint_name_renamed_over_during_the_run",
                    true,
                    {{"rom.sb7", records}, {"rom.bin", edited}, {"updated.sb7", records}},
                    SYS_write,
                    true,
                    false,
                    {1, "", "remint: updated.sb7: changed by another program during the run, so left as it is\n"},
                    {},
                    {{"rom.sb7", records}, {"rom.bin", edited}, {"updated.sb7", others}}},
        TwoRunsCase{"unmint_name_renamed_over_during_the_run",
                    false,
                    {{"rom.sb7", records}, {"rom.bin", image_of(records, 0x00)}},
                    SYS_write,
                    true,
                    false,
                    {1, "", "unmint: rom.bin: changed by another program during the run, so left as it is\n"},
                    {},
                    {{"rom.sb7", records}, {"rom.bin", others}}}),
    test_support::CaseName());

} // namespace
