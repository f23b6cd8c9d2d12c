// Putting a file in place, over the host in memory by the rules of POSIX
// and of Windows: every call a run makes of the files gets in turn a
// failure, the deferred signals SIGINT and SIGTERM, SIGQUIT, which ends a
// run at once, and a kill, and the run must leave what
// tests/support/replacement_oracle.hpp says; then the situations that
// once lost a file or said something untrue of one, each written out.
#include "host/memory_host.hpp"
#include "remint/run_remint.hpp"
#include "report/stop_report.hpp"
#include "tests/support/case_name.hpp"
#include "tests/support/record_model.hpp"
#include "tests/support/replacement_oracle.hpp"
#include "tests/support/report_lines.hpp"
#include "tests/support/scripted_source.hpp"
#include "tools/record_generator.hpp"
#include "unmint/run_unmint.hpp"

#include <gtest/gtest.h>

#include <csignal>
#include <functional>
#include <iostream>
#include <memory>
#include <string>
#include <vector>

namespace {

using host::MemoryBreaks;
using host::MemoryFileSystem;
using test_support::Bytes;
using test_support::FolderBytes;
using Injection = MemoryFileSystem::Injection;

const Bytes records = generator::sample_records();
const Bytes edited = test_support::edited_where_records_reach(records, 3, 0x3C);
const Bytes patched = test_support::patched_records(records, edited);
const Bytes extracted = test_support::image_of(records, 0xFF);
const Bytes earlier_copy = {'S', '7', 'e', 'a', 'r', 'l', 'i', 'e', 'r'};
const Bytes older = {'S', '7', 'o', 'l', 'd', 'e', 'r'};

// The host's rules a run goes by.
enum class Rules { posix, windows, posix_without_links };

struct SweepCase {
    const char *name;
    bool remint; // otherwise unmint, with --fill FF
    bool json;
    std::vector<std::string> arguments; // without --json
    FolderBytes before;
    test_support::ReplacedNames names; // all but `before`, which is the above
};

void PrintTo(const SweepCase &c, std::ostream *out) { *out << c.name; }

FolderBytes with(FolderBytes folder, const std::string &name, const Bytes &bytes) {
    folder[name] = bytes;
    return folder;
}

const FolderBytes remint_inputs = {{"rom.sb7", records}, {"rom.bin", edited}};
const std::vector<std::string> copy_of_rom = {"rom.sb7", "rom.bin"}, image_of_rom = {"--fill", "FF", "rom.sb7"};
// What remint --set 0x100=AB makes of the records: that byte, which a
// record gives, and no other changed.
const Bytes set_result = [] {
    Bytes image = test_support::image_of(records, 0xFF);
    image.at(0x100) = 0xAB;
    return test_support::patched_records(records, image);
}();
const FolderBytes unmint_inputs = {{"rom.sb7", records}};

std::vector<SweepCase> sweep_cases() {
    using Names = test_support::ReplacedNames;
    const auto copy = [](std::optional<Bytes> earlier, std::optional<Bytes> backup, bool due) {
        return Names{"updated.sb7", earlier, patched, "updated.sb7~", backup, due, {}};
    };
    const auto image = [](std::optional<Bytes> earlier, const std::string &backup, bool due) {
        return Names{"rom.bin", earlier, extracted, backup, std::nullopt, due, {}, {"rom.bin.~1~", "rom.bin.~2~"}};
    };
    const FolderBytes over_both = with(with(remint_inputs, "updated.sb7", earlier_copy), "updated.sb7~", older);
    return {
        {"remint_with_no_copy_there", true, false, copy_of_rom, remint_inputs,
         copy(std::nullopt, std::nullopt, false)},
        {"remint_over_an_earlier_copy", true, false, copy_of_rom, with(remint_inputs, "updated.sb7", earlier_copy),
         copy(earlier_copy, std::nullopt, true)},
        {"remint_over_an_earlier_copy_and_an_older_backup", true, false, copy_of_rom, over_both,
         copy(earlier_copy, older, true)},
        // The earlier copy is what this run writes: no backup is due.
        {"remint_over_the_same_copy_and_an_older_backup", true, false, copy_of_rom,
         with(with(remint_inputs, "updated.sb7", patched), "updated.sb7~", older), copy(patched, older, false)},
        // The record file's own bytes: nothing to keep.
        {"remint_over_a_copy_of_the_record_file", true, false, copy_of_rom,
         with(remint_inputs, "updated.sb7", records), copy(records, std::nullopt, false)},
        // The bytes to write given on the command line, the image made
        // from the record file.
        {"remint_set_over_an_earlier_copy_and_an_older_backup",
         true,
         false,
         {"--set", "0x100=AB", "rom.sb7"},
         over_both,
         Names{"updated.sb7", earlier_copy, set_result, "updated.sb7~", older, true, {}}},
        {"remint_json_over_an_earlier_copy_and_an_older_backup", true, true, copy_of_rom, over_both,
         copy(earlier_copy, older, true)},
        {"unmint_with_no_image_there", false, false, image_of_rom, unmint_inputs,
         image(std::nullopt, "rom.bin~", false)},
        {"unmint_over_an_edited_image", false, false, image_of_rom, with(unmint_inputs, "rom.bin", edited),
         image(edited, "rom.bin~", true)},
        // rom.bin~ holds other bytes, so the edits go to the next free name.
        {"unmint_over_an_edited_image_and_an_older_backup", false, false, image_of_rom,
         with(with(unmint_inputs, "rom.bin", edited), "rom.bin~", older), image(edited, "rom.bin.~1~", true)},
        {"unmint_over_an_image_of_the_other_fill", false, false, image_of_rom,
         with(unmint_inputs, "rom.bin", test_support::image_of(records, 0x00)),
         image(test_support::image_of(records, 0x00), "rom.bin~", false)},
        {"unmint_json_over_an_edited_image", false, true, image_of_rom, with(unmint_inputs, "rom.bin", edited),
         image(edited, "rom.bin~", true)},
    };
}

FolderBytes contents(const MemoryFileSystem &folder) {
    FolderBytes bytes;
    for (const auto &[name, held] : folder.files) bytes[name] = *held;
    return bytes;
}

int break_code(int signal_number) { return signal_number == SIGINT ? 255 : 128 + signal_number; }

// One run in `folder`, as main ends it, or as a signal or a kill ended
// its process.
test_support::RunEnd run_in(MemoryFileSystem &folder, bool remint, std::vector<std::string> arguments, bool json) {
    if (json) arguments.insert(arguments.begin(), "--json");
    host::MemoryScreen screen;
    MemoryBreaks breaks;
    folder.signals = &breaks;
    breaks.files = &folder;
    test_support::RunEnd end;
    end.json = json;
    bool ended = false;
    breaks.at_end = [&] {
        ended = true;
        end.output = screen.output + breaks.ended->output;
        end.notes = screen.notes;
        end.notes.insert(end.notes.end(), breaks.ended->notes.begin(), breaks.ended->notes.end());
        end.exit_code = breaks.ended->exit_code;
        end.killed = breaks.ended->signal == MemoryBreaks::kill_signal;
        end.folder = contents(folder);
    };
    int exit_code = 0;
    try {
        exit_code = report::end_of_run(
            remint ? remint::run_remint(arguments, folder, screen, breaks)
                   : unmint::run_unmint(arguments, folder, screen, breaks,
                                        [] { return std::make_unique<test_support::ScriptedKeys>("2"); }),
            screen);
    } catch (...) {
        exit_code = report::report_early_end(std::current_exception(), screen, break_code);
    }
    folder.signals = nullptr;
    if (ended) return end;
    end.output = screen.output;
    end.notes = screen.notes;
    end.exit_code = exit_code;
    end.folder = contents(folder);
    return end;
}

MemoryFileSystem folder_of(const FolderBytes &files, Rules rules) {
    MemoryFileSystem folder;
    for (const auto &[name, bytes] : files) folder.put(name, bytes);
    folder.windows_rules = rules == Rules::windows;
    folder.makes_links = rules != Rules::posix_without_links;
    return folder;
}

struct Fault {
    const char *name;
    Injection::Kind kind;
    int signal;
};
// SIGINT and SIGHUP are deferred as SIGTERM is.
const Fault faults[] = {{"a failure", Injection::Kind::failure, 0},
                        {"SIGTERM", Injection::Kind::signal, SIGTERM},
                        {"SIGQUIT", Injection::Kind::signal, MemoryBreaks::quit},
                        {"a kill", Injection::Kind::kill, 0}};

using SweepParam = std::tuple<SweepCase, Rules>;

class Sweep : public testing::TestWithParam<SweepParam> {};

TEST_P(Sweep, EveryCallFailedOrEndedLeavesTheNamesWholeAndTellsTheTruth) {
    const auto &[c, rules] = GetParam();
    test_support::ReplacedNames names = c.names;
    names.before = c.before;

    // The run's own calls, none of them failed, and where ending signals
    // were held.
    MemoryFileSystem surveyed = folder_of(c.before, rules);
    const test_support::RunEnd whole = run_in(surveyed, c.remint, c.arguments, c.json);
    ASSERT_EQ(whole.exit_code, 0) << whole.output;
    ASSERT_EQ(test_support::broken_invariant(names, whole), "");
    ASSERT_EQ(whole.folder.at(names.name), names.result);
    const std::vector<std::string> calls = surveyed.call_names;
    const std::vector<bool> held = surveyed.held_at_call;

    ASSERT_FALSE(calls.empty());
    int runs = 0;
    for (std::size_t nth = 1; nth <= calls.size(); ++nth)
        for (const Fault &fault : faults) {
            // A kill cannot be held: the steps that hold the others
            // cannot be kept together against it.
            if (fault.kind == Injection::Kind::kill && held[nth - 1]) continue;
            MemoryFileSystem folder = folder_of(c.before, rules);
            folder.injection = {fault.kind, static_cast<int>(nth), fault.signal};
            test_support::RunEnd end = run_in(folder, c.remint, c.arguments, c.json);
            ++runs;
            const std::string &call = calls[nth - 1];
            end.temporaries_may_stay =
                end.killed || (fault.kind == Injection::Kind::failure && (call == "discard" || call == "remove"));
            const std::string where = std::string(fault.name) + " at call " + std::to_string(nth) + ", " + call;
            EXPECT_EQ(test_support::broken_invariant(names, end), "") << where;
            if (end.exit_code == 0) {
                EXPECT_EQ(end.folder.at(names.name), names.result) << where;
            }
            if (!end.temporaries_may_stay) continue;
            // What the run left is taken over by the next one.
            MemoryFileSystem after = folder_of(end.folder, rules);
            const test_support::RunEnd next = run_in(after, c.remint, c.arguments, false);
            EXPECT_EQ(next.exit_code, 0) << where << ", then a whole run";
            EXPECT_EQ(after.files.count(names.name) ? *after.find(names.name) : Bytes{}, names.result) << where;
            for (const auto &[name, bytes] : after.files)
                EXPECT_NE(name[0], '.') << where << ", then a whole run left " << name;
        }
    std::cout << calls.size() << " calls, " << runs << " runs\n";
}

std::string sweep_name(const testing::TestParamInfo<SweepParam> &info) {
    const Rules rules = std::get<1>(info.param);
    return std::string(std::get<0>(info.param).name) + (rules == Rules::windows               ? "_windows"
                                                        : rules == Rules::posix_without_links ? "_without_links"
                                                                                              : "_posix");
}

// Windows' rules differ where an earlier file is replaced, and a file
// system without links where a backup is made: each is swept where it
// differs, over a run of each program.
std::vector<SweepParam> sweep_params() {
    std::vector<SweepParam> params;
    for (const SweepCase &c : sweep_cases()) {
        params.emplace_back(c, Rules::posix);
        if (c.names.backup_due && !c.json) params.emplace_back(c, Rules::windows);
        if (c.names.backup_due && !c.json && !c.names.older) params.emplace_back(c, Rules::posix_without_links);
    }
    return params;
}

INSTANTIATE_TEST_SUITE_P(Runs, Sweep, testing::ValuesIn(sweep_params()), sweep_name);

// ---- The situations, each written out.

struct Situation {
    const char *name;
    bool remint;
    std::vector<std::string> arguments;
    FolderBytes before;
    std::function<void(MemoryFileSystem &)> arrange;
    int exit_code;
    std::vector<std::string> notes; // the error stop's reason last, where one ended the run
    FolderBytes after;              // every file afterwards
};

void PrintTo(const Situation &c, std::ostream *out) { *out << c.name; }

class Replacing : public testing::TestWithParam<Situation> {};

TEST_P(Replacing, LeavesTheseFilesAndSaysThis) {
    const Situation &c = GetParam();
    MemoryFileSystem folder = folder_of(c.before, Rules::posix);
    if (c.arrange) c.arrange(folder);
    host::MemoryScreen screen;
    MemoryBreaks breaks;
    const program::RunOutcome outcome = c.remint ? remint::run_remint(c.arguments, folder, screen, breaks)
                                                 : unmint::run_unmint(c.arguments, folder, screen, breaks, [] {
                                                       return std::make_unique<test_support::ScriptedKeys>("2");
                                                   });
    const int exit_code = outcome.exit_code;
    if (outcome.stop) screen.notes.push_back(outcome.stop->reason);
    EXPECT_EQ(exit_code, c.exit_code);
    std::vector<std::string> about_names;
    // remint's lines on the image itself aside.
    for (const std::string &note : screen.notes)
        if (!c.remint || note.rfind("rom.bin: ", 0) != 0) about_names.push_back(note);
    EXPECT_EQ(about_names, c.notes);
    EXPECT_EQ(contents(folder), c.after);
}

const std::vector<std::string> copy_arguments = {"-q", "rom.sb7", "rom.bin"};
// What the reference model counts of the edits.
const test_support::ReportCounts counts = test_support::report_counts(records, edited);
const std::string changed_bytes =
    std::to_string(counts.changed_bytes) + " data bytes in " + std::to_string(counts.changed_records) + " records";
const std::string changed = changed_bytes + " changed, 0 checksums corrected";

INSTANTIATE_TEST_SUITE_P(
    Names, Replacing,
    testing::Values(
        // The same drop twice in a row: the second copy equals the first,
        // which is no backup to keep, so the one before it stays.
        Situation{"the_same_copy_twice_keeps_the_older_backup",
                  true,
                  copy_arguments,
                  with(with(remint_inputs, "updated.sb7", patched), "updated.sb7~", earlier_copy),
                  nullptr,
                  0,
                  {"updated.sb7~: kept as it was; the earlier copy equals this run's", "updated.sb7: " + changed},
                  with(with(remint_inputs, "updated.sb7", patched), "updated.sb7~", earlier_copy)},
        // A backup name that is already a name of the earlier copy holds
        // the backup as it is; nothing is left beside it.
        Situation{"a_backup_name_that_is_the_earlier_copy_itself",
                  true,
                  copy_arguments,
                  with(remint_inputs, "updated.sb7", earlier_copy),
                  [](MemoryFileSystem &f) { f.files["updated.sb7~"] = f.files["updated.sb7"]; },
                  0,
                  {"updated.sb7: the earlier copy, which differs from rom.sb7, is kept as updated.sb7~",
                   "updated.sb7: " + changed},
                  with(with(remint_inputs, "updated.sb7", patched), "updated.sb7~", earlier_copy)},
        // The earlier copy equals the record file, so no backup is due;
        // just before the rename another program puts its file there.
        Situation{"another_program_puts_a_copy_there_during_the_run",
                  true,
                  copy_arguments,
                  with(remint_inputs, "updated.sb7", records),
                  [](MemoryFileSystem &f) {
                      // The third look at a name's identity is the one just
                      // before the copy takes its name, after those of the
                      // temporary file and of the name under the lock.
                      f.injection = {Injection::Kind::act, 3, 0, [&f] { f.put("updated.sb7", older); },
                                     "identity_of_name"};
                  },
                  1,
                  {"updated.sb7: changed by another program during the run, so left as it is"},
                  with(remint_inputs, "updated.sb7", older)},
        // Windows: an editor holds the earlier copy open, sharing even its
        // removal; the rename over it is refused, and the older backup
        // stays, with no second name of the earlier copy left anywhere.
        Situation{"windows_a_copy_held_open_keeps_the_older_backup",
                  true,
                  copy_arguments,
                  with(with(remint_inputs, "updated.sb7", earlier_copy), "updated.sb7~", older),
                  [](MemoryFileSystem &f) {
                      f.windows_rules = true;
                      f.held_open["updated.sb7"] = true;
                  },
                  5,
                  {"updated.sb7: left as it was",
                   "Permission denied; close the program that holds it open, then run again; write the copy "
                   "elsewhere with -o"},
                  with(with(remint_inputs, "updated.sb7", earlier_copy), "updated.sb7~", older)},
        Situation{
            "windows_an_image_held_open_leaves_no_backup_behind",
            false,
            {"-q", "--fill", "FF", "rom.sb7"},
            with(with(unmint_inputs, "rom.bin", edited), "rom.bin~", older),
            [](MemoryFileSystem &f) {
                f.windows_rules = true;
                f.held_open["rom.bin"] = true;
            },
            5,
            {"rom.bin: left as it was", "Permission denied; close the program that holds it open, then run again"},
            with(with(unmint_inputs, "rom.bin", edited), "rom.bin~", older)},
        // A dry run says what the real run says of the names.
        Situation{"a_dry_run_in_a_folder_that_may_not_be_written",
                  true,
                  {"-q", "-n", "rom.sb7", "rom.bin"},
                  with(remint_inputs, "updated.sb7", records),
                  [](MemoryFileSystem &f) { f.read_only_folder = true; },
                  0,
                  {"updated.sb7: its folder may not be written, so it is written in place: a run that stops "
                   "leaves it incomplete",
                   "updated.sb7: a real run would change " + changed_bytes + " and correct 0 checksums",
                   "updated.sb7: exists and is left as it was; it is not this run's result"},
                  with(remint_inputs, "updated.sb7", records)},
        // The temporary names of the copy and of its backup, cut to fit a
        // name this long, still differ.
        Situation{
            "a_name_as_long_as_a_name_may_be",
            true,
            {"-q", "-o", std::string(254, 'n'), "rom.sb7", "rom.bin"},
            with(remint_inputs, std::string(254, 'n'), earlier_copy),
            nullptr,
            0,
            {std::string(254, 'n') + ": the earlier copy, which differs from rom.sb7, is kept as " +
                 std::string(254, 'n') + "~",
             std::string(254, 'n') + ": " + changed},
            with(with(remint_inputs, std::string(254, 'n'), patched), std::string(254, 'n') + "~", earlier_copy)}),
    test_support::CaseName());

} // namespace
