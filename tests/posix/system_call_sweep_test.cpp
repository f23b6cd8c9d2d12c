// Every system call site a run of the built programs passes, found by
// tracing a whole run, gets in turn a failure, SIGTERM and SIGKILL,
// injected by strace into the real call (when=N picks the Nth call of its
// kind); after each, the invariant of tests/support/replacement_oracle.hpp,
// and after a kill (or a failed removal of a temporary file) a whole run
// that takes over what was left. Left out: the writes to standard error
// (the report itself) and, with --json, the failures of the writes of the
// object, exit_group, execve (no code of ours runs before it), the
// signal-mask calls, and SIGKILL while ending signals are held, against
// which nothing can hold.
//
// UNMINT_REMINT_SWEEP=all (scripts/sweep) sends every ending signal, at
// every site, over more kinds of run.
#include "tests/support/records.hpp"
#include "tests/support/replacement_oracle.hpp"
#include "tests/support/run_program.hpp"
#include "tools/record_generator.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace {

using namespace test_support;
namespace fs = std::filesystem;

// Reads the environment at each call, so swept_kinds() and faults() follow the same setting. A
// variable that is unset, empty or anything but exactly "all" gives the short sweep.
bool exhaustive() {
    const char *sweep = std::getenv("UNMINT_REMINT_SWEEP");
    return sweep && std::string(sweep) == "all";
}

const Bytes records = generator::sample_records();
// Built from records, so it has to stay below it: constants of one file are initialised in the
// order they are written.
const Bytes edited = edited_where_records_reach(records, 3, 0x3C);
// This content and older_backup differ, so comparing bytes is enough to tell which of the two
// files a name holds after a run.
const Bytes earlier_file = {'S', '7', 'e', 'a', 'r', 'l', 'i', 'e', 'r'};
const Bytes older_backup = {'S', '7', 'o', 'l', 'd', 'e', 'r'};

Bytes bytes_of_text(const std::string &text) { return Bytes(text.begin(), text.end()); }

enum class Program { unmint, remint, sb7_to_srec, srec_to_sb7 };

std::string path_of(Program program) {
    switch (program) {
    case Program::unmint: return unmint_path();
    case Program::remint: return remint_path();
    case Program::sb7_to_srec: return SB7_TO_SREC_PATH;
    case Program::srec_to_sb7: return SREC_TO_SB7_PATH;
    }
    // Reached only by a value outside the enumeration; each enumerator returns above.
    return "";
}

// The text form of the records, as srec_to_sb7's input.
Bytes text_records() {
    // Made once, at the first call, by running sb7_to_srec on the records; later calls get the
    // same bytes without another run.
    static const Bytes text = [] {
        TempFolder folder;
        write_file(folder / "rom.sb7", records);
        return bytes_of_text(run_program(SB7_TO_SREC_PATH, {"rom.sb7"}, folder.path()).output);
    }();
    return text;
}

// One row of the sweep: a program, its arguments and the folder it starts from. The last two
// fields have defaults, so a row may end at backup_due; a row ending in true, true, false has a
// backup due, prints a JSON object and runs only in the exhaustive sweep.
struct SweepKind {
    // Becomes part of the googletest name, so it must be unique among the rows and hold only
    // letters, digits and underscores.
    const char *name;
    Program program;
    std::vector<std::string> arguments;
    FolderBytes before;
    std::string written; // the name the run replaces
    std::string backup;  // where an earlier file there goes
    bool backup_due;     // whether a whole run keeps it
    bool json = false;
    bool in_ci = true; // otherwise only in the exhaustive sweep
};

// Lets googletest print a case by its name; without it, a failure would show the raw bytes of the
// structure.
void PrintTo(const SweepKind &c, std::ostream *out) { *out << c.name; }

// Takes the folder by value, so the caller's map stays as it was and calls can be nested to add
// several files. A name already present gets the new bytes.
FolderBytes with(FolderBytes folder, const std::string &name, const Bytes &bytes) {
    folder[name] = bytes;
    return folder;
}

std::vector<SweepKind> kinds() {
    const FolderBytes remint_inputs = {{"rom.sb7", records}, {"rom.bin", edited}};
    const FolderBytes unmint_inputs = {{"rom.sb7", records}};
    // Both the written name and its backup name are taken here, so a run has an earlier file to
    // keep and an older backup in its way.
    const FolderBytes both = with(with(remint_inputs, "updated.sb7", earlier_file), "updated.sb7~", older_backup);
    const std::vector<std::string> copy = {"rom.sb7", "rom.bin"}, image = {"--fill", "FF", "rom.sb7"};
    return {
        {"remint_with_no_copy_there", Program::remint, copy, remint_inputs, "updated.sb7", "updated.sb7~", false},
        {"remint_over_an_earlier_copy_and_an_older_backup", Program::remint, copy, both, "updated.sb7",
         "updated.sb7~", true},
        {"remint_json_over_an_earlier_copy_and_an_older_backup",
         Program::remint,
         {"--json", "rom.sb7", "rom.bin"},
         both,
         "updated.sb7",
         "updated.sb7~",
         true,
         true},
        {"remint_over_an_earlier_copy", Program::remint, copy, with(remint_inputs, "updated.sb7", earlier_file),
         "updated.sb7", "updated.sb7~", true, false, false},
        {"remint_set_over_an_earlier_copy_and_an_older_backup",
         Program::remint,
         {"--set", "0x100=AB", "rom.sb7"},
         both,
         "updated.sb7",
         "updated.sb7~",
         true,
         false,
         false},
        {"remint_over_a_copy_of_the_record_file", Program::remint, copy,
         with(remint_inputs, "updated.sb7", records), "updated.sb7", "updated.sb7~", false, false, false},
        {"unmint_with_no_image_there", Program::unmint, image, unmint_inputs, "rom.bin", "rom.bin~", false},
        {"unmint_over_an_edited_image_and_an_older_backup", Program::unmint, image,
         with(with(unmint_inputs, "rom.bin", edited), "rom.bin~", older_backup), "rom.bin", "rom.bin.~1~", true},
        {"unmint_over_an_edited_image", Program::unmint, image, with(unmint_inputs, "rom.bin", edited), "rom.bin",
         "rom.bin~", true, false, false},
        {"unmint_json_over_an_edited_image",
         Program::unmint,
         {"--json", "--fill", "FF", "rom.sb7"},
         with(unmint_inputs, "rom.bin", edited),
         "rom.bin",
         "rom.bin~",
         true,
         true,
         false},
        {"sb7_to_srec_over_an_earlier_file",
         Program::sb7_to_srec,
         {"-o", "out.s3", "rom.sb7"},
         with(unmint_inputs, "out.s3", earlier_file),
         "out.s3",
         "out.s3~",
         false},
        {"srec_to_sb7_with_no_file_there",
         Program::srec_to_sb7,
         {"-o", "out.sb7", "rom.s19"},
         {{"rom.s19", text_records()}},
         "out.sb7",
         "out.sb7~",
         false},
    };
}

std::vector<SweepKind> swept_kinds() {
    std::vector<SweepKind> swept;
    for (const SweepKind &kind : kinds())
        if (kind.in_ci || exhaustive()) swept.push_back(kind);
    return swept;
}

FolderBytes contents(const std::string &folder) {
    FolderBytes bytes;
    for (const fs::directory_entry &entry : fs::directory_iterator(folder)) {
        const std::string name = entry.path().filename().string();
        // is_regular_file() follows a symbolic link, hence the second test. A link, folder or
        // other entry gets a marker text in place of its bytes, so it still shows up in the map
        // under its name.
        bytes[name] = entry.is_regular_file() && !entry.is_symlink() ? read_file(entry.path().string())
                                                                     : bytes_of_text("(not a file)");
    }
    return bytes;
}

void put_all(const TempFolder &folder, const FolderBytes &files) {
    for (const auto &[name, bytes] : files) write_file(folder / name, bytes);
}

// A call of the run: its name, which of its kind it is, and whether the
// ending signals were held then.
struct Site {
    std::string call;
    // Counts from 1 among the calls of the same name, as strace's when= does.
    int nth;
    bool held;
    bool to_standard_output;
};

// Each call a whole run makes, from strace's record of it, with the
// traced program's whole result.
std::vector<Site> sites_of(const SweepKind &kind, Bytes &result) {
    // The log lies in a folder of its own, so the traced program finds only the files of its kind
    // in its working folder.
    TempFolder folder, logs;
    put_all(folder, kind.before);
    const std::string log = logs / "calls";
    // Without -f, strace puts no process id ahead of a call, so each call's line begins with its
    // name, which the parsing below relies on.
    std::vector<std::string> arguments = {"-o", log, "-qq", path_of(kind.program)};
    arguments.insert(arguments.end(), kind.arguments.begin(), kind.arguments.end());
    const Outcome whole = run_program("strace", arguments, folder.path());
    EXPECT_EQ(whole.exit_code, 0) << whole.errors;
    // The bytes an undisturbed run writes; the caller holds every later run against them.
    result = read_file(folder / kind.written);
    std::ifstream in(log);
    std::vector<Site> sites;
    std::map<std::string, int> counts;
    bool held = false;
    for (std::string line; std::getline(in, line);) {
        const std::size_t paren = line.find('(');
        if (paren == std::string::npos) continue;
        const std::string call = line.substr(0, paren);
        // Counted before any call is left out, because strace counts those too. If the third write
        // goes to standard error it yields no site, and the next write is still number 4.
        const int nth = ++counts[call];
        if (call == "rt_sigprocmask") {
            // Only a SIG_BLOCK call sets this; SIG_UNBLOCK does not contain that text, so it
            // clears the flag, as SIG_SETMASK does. The flag then holds for each site up to the
            // next mask call.
            held = line.find("SIG_BLOCK") != std::string::npos;
            continue;
        }
        // rfind(text, 0) == 0 tests for a prefix. The comma belongs to it: without it, a write to
        // descriptor 20 would be taken for one to descriptor 2.
        if (call == "exit_group" || call == "execve" || line.rfind("write(2,", 0) == 0) continue;
        sites.push_back({call, nth, held, line.rfind("write(1,", 0) == 0});
    }
    return sites;
}

struct Fault {
    const char *name;
    std::string inject; // after "inject=CALL:"
    bool kill = false;
};

// Three faults in the short sweep, twelve in the exhaustive one. The text "error=EIO" is compared
// again in the test, to tell when a temporary file may stay, so both places must change together.
std::vector<Fault> faults() {
    std::vector<Fault> all = {{"EIO", "error=EIO"}, {"SIGTERM", "signal=TERM"}, {"SIGKILL", "signal=KILL", true}};
    if (exhaustive())
        for (const char *signal : {"INT", "HUP", "QUIT", "USR1", "USR2", "ALRM", "VTALRM", "PROF", "XCPU"})
            all.push_back({signal, std::string("signal=") + signal});
    return all;
}

// The standard-error lines without the program's name.
std::vector<std::string> notes_of(const std::string &errors, Program program) {
    // For a program file named remint the prefix is "remint: ", and "remint: x" becomes "x". A
    // line without the prefix is kept whole, so nothing on standard error is lost to the oracle.
    const std::string prefix = fs::path(path_of(program)).filename().string() + ": ";
    std::vector<std::string> notes;
    std::istringstream in(errors);
    for (std::string line; std::getline(in, line);)
        notes.push_back(line.rfind(prefix, 0) == 0 ? line.substr(prefix.size()) : line);
    return notes;
}

class SystemCallSweep : public testing::TestWithParam<SweepKind> {};

TEST_P(SystemCallSweep, EverySiteFailedOrSignalledLeavesTheNamesWholeAndTellsTheTruth) {
    // Tries tracing and injection together on a harmless command, so a machine where strace is
    // absent, forbidden to trace or unable to inject skips the test instead of failing at each
    // site.
    if (std::system("strace -o /dev/null -e inject=flock:error=ENOLCK true >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "strace cannot trace here";
    const SweepKind &kind = GetParam();
    ReplacedNames names;
    names.name = kind.written;
    names.backup = kind.backup;
    names.backup_due = kind.backup_due;
    names.before = kind.before;
    // Looked up with find, since a kind may start with no file at this name; names.earlier then
    // stays as it was constructed. The older backup below is treated alike.
    if (const auto it = kind.before.find(kind.written); it != kind.before.end()) names.earlier = it->second;
    if (const auto it = kind.before.find(kind.backup); it != kind.before.end()) names.older = it->second;
    // Spelled out for rom.bin, the name each unmint kind here writes; an unmint kind writing
    // elsewhere would need its own names.
    if (kind.program == Program::unmint) names.other_backups = {"rom.bin.~1~", "rom.bin.~2~"};
    // Also fills names.result, so it must come before the loop, where the oracle and the takeover
    // run both use it.
    const std::vector<Site> sites = sites_of(kind, names.result);
    // Without sites the loop would run nothing and the test would pass having checked nothing.
    ASSERT_FALSE(sites.empty());

    int runs = 0;
    for (const Site &site : sites)
        for (const Fault &fault : faults()) {
            // SIGKILL cannot be blocked, so it would strike inside the held stretch. The other
            // faults are still tried there.
            if (fault.kill && site.held) continue;
            // The object itself: a write of it that fails cuts it.
            if (kind.json && site.to_standard_output && !fault.kill && fault.inject.rfind("error=", 0) == 0)
                continue;
            // A new folder for each fault, so nothing left by one run can change the next.
            TempFolder folder;
            put_all(folder, kind.before);
            // For SIGTERM at the second rename this gives trace=rename and
            // inject=rename:signal=TERM:when=2. The trace itself goes to /dev/null, because
            // standard error is read afterwards as the program's own notes.
            std::vector<std::string> arguments = {"-f",
                                                  "-o",
                                                  "/dev/null",
                                                  "-e",
                                                  "trace=" + site.call,
                                                  "-e",
                                                  "inject=" + site.call + ":" + fault.inject +
                                                      ":when=" + std::to_string(site.nth),
                                                  path_of(kind.program)};
            arguments.insert(arguments.end(), kind.arguments.begin(), kind.arguments.end());
            // strace ends with the exit code or signal of the program it traced, so the outcome
            // can be judged as the program's own.
            const Outcome outcome = run_program("strace", arguments, folder.path());
            ++runs;
            RunEnd end;
            // Taken before the takeover run below, which changes the same folder.
            end.folder = contents(folder.path());
            end.notes = notes_of(outcome.errors, kind.program);
            end.output = outcome.output;
            end.exit_code = outcome.exit_code;
            end.json = kind.json;
            end.killed = fault.kill;
            // A killed process cannot clean up, and a failed unlink leaves its file behind. After
            // any other fault the run still has to remove its temporary files.
            end.temporaries_may_stay = fault.kill || (fault.inject == "error=EIO" && site.call == "unlink");
            const std::string where =
                std::string(fault.name) + " at " + site.call + " #" + std::to_string(site.nth);
            // An empty text means the invariant holds; otherwise the text says what broke, and the
            // failure shows it with the site.
            EXPECT_EQ(broken_invariant(names, end), "") << where << "\n" << outcome.errors;
            if (!end.temporaries_may_stay) continue;
            // Runs without strace on the folder as the fault left it, leftovers included, and must
            // end as a first whole run would.
            const Outcome next = run_program(path_of(kind.program), kind.arguments, folder.path());
            EXPECT_EQ(next.exit_code, 0) << where << ", then a whole run: " << next.errors;
            // Compared inside EXPECT_TRUE so that a mismatch does not print both files byte by
            // byte.
            EXPECT_TRUE(read_file(folder / kind.written) == names.result) << where << ", then a whole run";
            // A leading dot marks a leftover temporary file here; directory_iterator itself leaves
            // out "." and "..".
            for (const auto &[name, bytes] : contents(folder.path()))
                EXPECT_NE(name[0], '.') << where << ", then a whole run left " << name;
        }
    // Counts only the runs with a fault, not the takeover runs. Ten sites and three faults give
    // 30, less the combinations skipped above.
    std::cout << kind.name << ": " << sites.size() << " sites, " << runs << " runs\n";
}

INSTANTIATE_TEST_SUITE_P(Runs, SystemCallSweep, testing::ValuesIn(swept_kinds()),
                         [](const testing::TestParamInfo<SweepKind> &info) {
                             return std::string(info.param.name);
                         });

} // namespace
