// What each name holds after a run that a signal or a failure injected by
// strace met at the steps that put a file in place, told as it is: a
// signal at the backup's link or at either rename comes only once both
// names hold what they will, a rename between two names of one file
// leaves nothing behind, the temporary names of a long name and of its
// backup never meet, a backup made by a copy keeps the mode, and a --json
// object a signal ends is whole.
//
// Then two runs on one name at once, and another program that changes the
// name under a run: the first run is held at a system call it names
// (tests/support/system_call_stop.hpp) while the second runs whole, or
// while the name is renamed over; never raced. The earlier file is judged
// only under the lock, so neither order loses it, and a name that another
// program changed just before the rename is left as that program left it.
#include "tests/support/case_name.hpp"
#include "tests/support/folder_snapshot.hpp"
#include "tests/support/posix_files.hpp"
#include "tests/support/record_model.hpp"
#include "tests/support/records.hpp"
#include "tests/support/replacement_oracle.hpp"
#include "tests/support/report_lines.hpp"
#include "tests/support/run_program.hpp"
#include "tests/support/screen_text.hpp"
#include "tools/record_generator.hpp"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <functional>
#include <map>
#include <string>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <vector>

namespace {

using namespace test_support;

const Bytes records = generator::sample_records();
const Bytes edited = edited_where_records_reach(records, 7, 0x5A);
const Bytes extracted = image_of(records, 0xFF);
const Bytes patched = patched_records(records, edited);
const Bytes earlier_copy = {'S', '7', 'e', 'a', 'r', 'l', 'i', 'e', 'r'};

bool strace_works() {
    return std::system("strace -o /dev/null -e inject=flock:error=ENOLCK true >/dev/null 2>&1") == 0;
}

// strace's options that inject `inject` into the nth `call`.
std::vector<std::string> injecting(const std::string &call, const std::string &inject, int nth) {
    std::vector<std::string> options = strace_environment();
    options.insert(options.end(), {"-f", "-o", "/dev/null", "-e", "trace=" + call, "-e",
                                   "inject=" + call + ":" + inject + ":when=" + std::to_string(nth)});
    return options;
}

using Files = std::map<std::string, Bytes>;

struct ToldCase {
    const char *name;
    bool remint;                        // otherwise unmint, -q --fill FF
    std::vector<std::string> strace;    // empty: run without strace
    std::vector<std::string> arguments; // after -q
    std::function<void(const TempFolder &)> arrange;
    int exit_code;
    std::string errors;
    Files after; // every file afterwards
    mode_t backup_mode = 0;
};

void PrintTo(const ToldCase &c, std::ostream *out) { *out << c.name; }

class Told : public testing::TestWithParam<ToldCase> {};

TEST_P(Told, WhatEachNameHoldsAfterTheRun) {
    const ToldCase &c = GetParam();
    if (!c.strace.empty() && !strace_works()) GTEST_SKIP() << "strace cannot trace here";
    TempFolder folder;
    write_file(folder / "rom.sb7", records);
    if (c.remint) write_file(folder / "rom.bin", edited);
    c.arrange(folder);
    std::vector<std::string> arguments = c.strace;
    arguments.push_back(c.remint ? remint_path() : unmint_path());
    arguments.push_back("-q");
    if (!c.remint) arguments.insert(arguments.end(), {"--fill", "FF"});
    arguments.insert(arguments.end(), c.arguments.begin(), c.arguments.end());
    const std::string program = c.strace.empty() ? arguments[0] : "strace";
    if (c.strace.empty()) arguments.erase(arguments.begin());
    const Outcome outcome = run_program(program, arguments, folder.path());

    EXPECT_EQ(outcome.exit_code, c.exit_code) << outcome.errors;
    EXPECT_EQ(outcome.errors, c.errors);
    Files after;
    for (const auto &[name, description] : snapshot(folder.path())) {
        EXPECT_TRUE(is_regular_file(folder / name)) << name << ": " << description;
        after[name] = read_file(folder / name);
    }
    EXPECT_EQ(after, c.after);
    if (c.backup_mode != 0) {
        struct stat info {};
        ASSERT_EQ(::stat((folder / (c.remint ? "updated.sb7~" : "rom.bin~")).c_str(), &info), 0);
        EXPECT_EQ(info.st_mode & 07777, c.backup_mode);
    }
}

const std::string copy_kept = remint_kept("updated.sb7", "rom.sb7", "updated.sb7~");
const std::string image_kept = unmint_kept("rom.bin", "rom.sb7", "rom.bin~");
const std::string image_written = unmint_written("rom.bin", 6, 0xFF);
const std::string copy_changed = remint_changed(records, edited, "updated.sb7");
const std::vector<std::string> copy_of_rom = {"rom.sb7", "rom.bin"};
const std::vector<std::string> image_of_rom = {"rom.sb7"};
const auto earlier_copy_there = [](const TempFolder &f) { write_file(f / "updated.sb7", earlier_copy); };
const auto edited_image_there = [](const TempFolder &f) { write_file(f / "rom.bin", edited); };
const Files copy_and_backup = {
    {"rom.sb7", records}, {"rom.bin", edited}, {"updated.sb7", patched}, {"updated.sb7~", earlier_copy}};
const Files image_and_backup = {{"rom.sb7", records}, {"rom.bin", extracted}, {"rom.bin~", edited}};
// A name as long as a name may be, but for its backup's "~".
const std::string long_name(254, 'n');

// A signal that comes while the backup is linked or renamed, or the copy
// renamed, waits for the last rename's end: the names hold the copy and
// the backup, the line that says so comes first, then the signal's end.
std::vector<ToldCase> signal_cases() {
    std::vector<ToldCase> cases;
    const struct {
        const char *at;
        std::string call;
        int nth;
    } steps[] = {{"link", "link", 1}, {"first_rename", "rename", 1}, {"second_rename", "rename", 2}};
    const struct {
        const char *name;
        int number;
    } signals[] = {{"USR1", 10}, {"QUIT", 3}, {"ALRM", 14}};
    for (const auto &step : steps)
        for (const auto &signal : signals) {
            static std::deque<std::string> names;
            names.push_back(std::string("remint_") + signal.name + "_at_the_" + step.at);
            cases.push_back({names.back().c_str(), true,
                             injecting(step.call, std::string("signal=") + signal.name, step.nth), copy_of_rom,
                             earlier_copy_there, 128 + signal.number, copy_kept, copy_and_backup});
            names.push_back(std::string("unmint_") + signal.name + "_at_the_" + step.at);
            cases.push_back({names.back().c_str(), false,
                             injecting(step.call, std::string("signal=") + signal.name, step.nth), image_of_rom,
                             edited_image_there, 128 + signal.number, image_kept, image_and_backup});
        }
    return cases;
}

INSTANTIATE_TEST_SUITE_P(Signals, Told, testing::ValuesIn(signal_cases()), test_support::CaseName());

INSTANTIATE_TEST_SUITE_P(
    Names, Told,
    testing::Values(
        // The backup's name already leads to the earlier copy: it holds the
        // backup as it is.
        ToldCase{"remint_backup_name_a_second_name_of_the_earlier_copy",
                 true,
                 {},
                 copy_of_rom,
                 [](const TempFolder &f) {
                     write_file(f / "updated.sb7", earlier_copy);
                     must(::link((f / "updated.sb7").c_str(), (f / "updated.sb7~").c_str()) == 0, "link");
                 },
                 0,
                 copy_kept + copy_changed,
                 copy_and_backup},
        ToldCase{
            "remint_a_name_as_long_as_a_name_may_be",
            true,
            {},
            {"-o", long_name, "rom.sb7", "rom.bin"},
            [](const TempFolder &f) { write_file(f / long_name, earlier_copy); },
            0,
            remint_kept(long_name, "rom.sb7", long_name + "~") + remint_changed(records, edited, long_name),
            {{"rom.sb7", records}, {"rom.bin", edited}, {long_name, patched}, {long_name + "~", earlier_copy}}},
        ToldCase{"unmint_a_name_as_long_as_a_name_may_be",
                 false,
                 {},
                 {"-o", long_name, "rom.sb7"},
                 [](const TempFolder &f) { write_file(f / long_name, edited); },
                 0,
                 unmint_kept(long_name, "rom.sb7", long_name + "~") + unmint_written(long_name, 6, 0xFF),
                 {{"rom.sb7", records}, {long_name, extracted}, {long_name + "~", edited}}},
        // A file system that makes no link of the earlier file (another
        // one, say): the backup is a copy, with the earlier file's mode.
        ToldCase{"remint_backup_by_a_copy_keeps_the_mode", true, injecting("link", "error=EXDEV", 1), copy_of_rom,
                 [](const TempFolder &f) {
                     write_file(f / "updated.sb7", earlier_copy);
                     set_mode(f / "updated.sb7", 0640);
                 },
                 0, copy_kept + copy_changed, copy_and_backup, 0640},
        ToldCase{"unmint_backup_by_a_copy_keeps_the_mode", false, injecting("link", "error=EXDEV", 1), image_of_rom,
                 [](const TempFolder &f) {
                     write_file(f / "rom.bin", edited);
                     set_mode(f / "rom.bin", 0600);
                 },
                 0, image_kept + image_written, image_and_backup, 0600}),
    test_support::CaseName());

// A signal at a moment of a --json run, the run held at a system call
// there: during unmint's walk and remint's look at its names, before
// breaks are deferred, and while remint patches, after. The object is
// whole, with the exit code the run ends with.
struct JsonEndCase {
    const char *name;
    bool remint;
    long call;
    const char *file;
    int nth;
    bool on_return;
    int signal;
    int exit_code;
};

void PrintTo(const JsonEndCase &c, std::ostream *out) { *out << c.name; }

class JsonEnds : public testing::TestWithParam<JsonEndCase> {};

TEST_P(JsonEnds, WithOneWholeObject) {
    const JsonEndCase &c = GetParam();
    TempFolder folder;
    write_file(folder / "big.sb7", big_records(1));
    write_file(folder / "big.bin", random_image(3));
    RunOptions options;
    options.stop = SystemCallStop{c.call, folder / c.file, c.nth, c.on_return};
    options.signal = c.signal;
    const Outcome outcome = run_program(c.remint ? remint_path() : unmint_path(),
                                        c.remint ? std::vector<std::string>{"--json", "big.sb7", "big.bin"}
                                                 : std::vector<std::string>{"--json", "--fill", "FF", "big.sb7"},
                                        folder.path(), options);
    ASSERT_TRUE(outcome.stopped) << "the run never came to the moment";
    EXPECT_EQ(outcome.exit_code, c.exit_code) << outcome.errors;
    const JsonObject object(outcome.output);
    ASSERT_TRUE(object.whole()) << outcome.output;
    EXPECT_EQ(object.scalars().at("exit_code"), std::to_string(c.exit_code));
}

INSTANTIATE_TEST_SUITE_P(
    Signals, JsonEnds,
    testing::Values(
        JsonEndCase{"unmint_sigint_while_it_walks", false, SYS_read, "big.sb7", 3, false, SIGINT, 255},
        JsonEndCase{"unmint_sigterm_while_it_walks", false, SYS_read, "big.sb7", 3, false, SIGTERM, 143},
        JsonEndCase{"unmint_sighup_while_it_walks", false, SYS_read, "big.sb7", 3, false, SIGHUP, 129},
        JsonEndCase{"unmint_sigquit_while_it_walks", false, SYS_read, "big.sb7", 3, false, SIGQUIT, 131},
        JsonEndCase{"unmint_sigusr1_while_it_walks", false, SYS_read, "big.sb7", 3, false, SIGUSR1, 138},
        JsonEndCase{"unmint_sigalrm_while_it_walks", false, SYS_read, "big.sb7", 3, false, SIGALRM, 142},
        JsonEndCase{"remint_sigint_at_its_names", true, SYS_newfstatat, "big.bin", 1, false, SIGINT, 255},
        JsonEndCase{"remint_sigterm_at_its_names", true, SYS_newfstatat, "big.bin", 1, false, SIGTERM, 143},
        JsonEndCase{"remint_sigquit_at_its_names", true, SYS_newfstatat, "big.bin", 1, false, SIGQUIT, 131},
        // Deferred while it patches: the run stops between blocks.
        JsonEndCase{"remint_sigterm_while_it_patches", true, SYS_write, ".updated.sb7.part", 2, true, SIGTERM, 143},
        JsonEndCase{"remint_sigusr1_while_it_patches", true, SYS_write, ".updated.sb7.part", 2, true, SIGUSR1,
                    138}),
    test_support::CaseName());

} // namespace

namespace {

const Bytes others = {'S', '7', 'o', 't', 'h', 'e', 'r'};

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

const std::string image_locked =
    "unmint: rom.bin: another run holds its lock; wait for it, or write elsewhere with -o\n";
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
        TwoRunsCase{
            "remint_second_run_while_the_first_holds_the_lock",
            true,
            {{"rom.sb7", records}, {"rom.bin", edited}, {"updated.sb7", earlier_copy}},
            SYS_flock,
            true,
            true,
            {0, "", copy_kept + copy_changed},
            {1, "updated.sb7 is in use by another run! Nothing written.\n", copy_locked},
            {{"rom.sb7", records}, {"rom.bin", edited}, {"updated.sb7", patched}, {"updated.sb7~", earlier_copy}}},
        // The second run's copy is the first one's: it is no backup to
        // keep, so the backup of the copy before both stays.
        TwoRunsCase{
            "remint_second_run_whole_while_the_first_waits_for_the_lock",
            true,
            {{"rom.sb7", records}, {"rom.bin", edited}, {"updated.sb7", earlier_copy}},
            SYS_flock,
            false,
            true,
            {0, "", "remint: updated.sb7~: kept as it was; the earlier copy equals this run's\n" + copy_changed},
            {0, "", copy_kept + copy_changed},
            {{"rom.sb7", records}, {"rom.bin", edited}, {"updated.sb7", patched}, {"updated.sb7~", earlier_copy}}},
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

namespace {

// A folder that may not be written, with a copy in it that may: a dry run
// says of the copy what the real run says, that it is written in place.
TEST(InPlace, TheDryRunSaysWhatTheRealRunSays) {
    const std::string in_place = "remint: updated.sb7: its folder may not be written, so it is written in place: a "
                                 "run that stops leaves it incomplete\n";
    for (const bool dry : {false, true}) {
        TempFolder folder;
        write_file(folder / "rom.sb7", records);
        write_file(folder / "rom.bin", edited);
        // The record file's own bytes: no backup is due, which the folder
        // would refuse.
        write_file(folder / "updated.sb7", records);
        set_mode(folder / "updated.sb7", 0666);
        set_mode(folder.path(), 0555);
        RunOptions options;
        options.unprivileged = true;
        const Outcome outcome = run_program(
            remint_path(), dry ? std::vector<std::string>{"-q", "-n", "rom.sb7", "rom.bin"} : copy_of_rom,
            folder.path(), options);
        set_mode(folder.path(), 0755);
        SKIP_IF_NOT_RUN_UNPRIVILEGED(outcome, options);
        EXPECT_EQ(outcome.exit_code, 0) << outcome.errors;
        EXPECT_EQ(outcome.errors.rfind(in_place, 0), 0u) << (dry ? "-n: " : "") << outcome.errors;
        EXPECT_TRUE(read_file(folder / "updated.sb7") == (dry ? records : patched)) << (dry ? "-n" : "");
    }
}

} // namespace
