// remint where locking fails, the failure injected by strace into the real
// flock: a file system without locks (ENOLCK, EOPNOTSUPP) is used without
// one, and the run says so; any other failure is refused with the
// system's reason, and a working copy this run created is removed again.
#include "tests/support/folder_snapshot.hpp"
#include "tests/support/report_lines.hpp"
#include "tests/support/run_program.hpp"
#include "tests/support/screen_text.hpp"
#include "tools/record_generator.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

namespace {

using namespace test_support;

struct LockCase {
    const char *name;
    // strace makes flock return this error, so no special file system is needed.
    const char *injected; // errno name for strace
    bool earlier_copy;    // an updated.sb7 is there before
    int exit_code;
    // Only the end of standard output is compared, while `errors` must match standard error in
    // full.
    std::string output_end;
    std::string errors;
    // What becomes of updated.sb7. `patched` needs earlier_copy to be false, since the folder is
    // compared with a snapshot that must then lack the file.
    enum { patched, as_it_was, nothing } left;
};

void PrintTo(const LockCase &c, std::ostream *out) { *out << c.name; }

const std::string unguarded = complaint("remint", "updated.sb7: this file system gives no locks, so runs at the "
                                                  "same time are not guarded against each other here");
// Expected because the image is built from the records themselves, so patching changes nothing.
const std::string changed = complaint("remint", "rom.bin: changes no data byte of rom.sb7; is it the right image?");
const std::string complete = text(remint_complete);
const std::string stopped = line(remint_listing("", "").back()) + runtime_error("162", "0003:0001");
const std::string io_error =
    complaint("remint", "updated.sb7: Input/output error; write the copy elsewhere with -o");
// Differs from anything a run would write, so an overwritten earlier copy shows in the snapshot.
const Bytes earlier = {'S', '7', 'o', 'l', 'd'};

class LockFailures : public testing::TestWithParam<LockCase> {};

TEST_P(LockFailures, CarryOnWithoutLocksOrRefuse) {
    const LockCase &c = GetParam();
    // Tries an injection on a harmless program first. If strace is absent, may not trace or cannot
    // inject, the case is skipped and not failed.
    if (std::system("strace -o /dev/null -e inject=flock:error=ENOLCK true >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "strace cannot trace here";
    TempFolder folder;
    const Bytes records = generator::sample_records();
    const Bytes image = image_of(records, 0xFF);
    write_file(folder / "rom.sb7", records);
    write_file(folder / "rom.bin", image);
    if (c.earlier_copy) write_file(folder / "updated.sb7", earlier);
    // Taken after the inputs and any earlier copy are in place, so whatever differs later was done
    // by the run.
    auto before = snapshot(folder.path());

    // strace's own options must come before the program's path; what follows the path goes to
    // remint.
    std::vector<std::string> arguments = strace_environment();
    arguments.insert(arguments.end(),
                     {"-f", "-o", "/dev/null", "-e", std::string("inject=flock:error=") + c.injected, remint_path(),
                      "rom.sb7", "rom.bin"});
    const Outcome outcome = run_program("strace", arguments, folder.path());

    EXPECT_EQ(outcome.exit_code, c.exit_code);
    EXPECT_TRUE(ends_with(outcome.output, c.output_end)) << outcome.output;
    EXPECT_EQ(outcome.errors, c.errors);
    auto after = snapshot(folder.path());
    switch (c.left) {
    case LockCase::patched:
        EXPECT_TRUE(read_file(folder / "updated.sb7") == patched_records(records, image));
        // The new copy has been checked, so it is taken out and the rest of the folder must equal
        // the first snapshot. A leftover working file would show there.
        after.erase("updated.sb7");
        break;
    case LockCase::as_it_was: break;
    case LockCase::nothing: EXPECT_FALSE(file_exists(folder / "updated.sb7")); break;
    }
    // This is the whole check for `as_it_was`: the earlier copy is part of both snapshots.
    EXPECT_EQ(after, before);
}

// The two EIO rows differ only in the earlier copy: a file the run created must go, one that was
// there must stay.
INSTANTIATE_TEST_SUITE_P(
    Injected, LockFailures,
    testing::Values(
        LockCase{"no_locks", "ENOLCK", false, 0, complete, unguarded + changed, LockCase::patched},
        LockCase{"locks_not_supported", "EOPNOTSUPP", false, 0, complete, unguarded + changed, LockCase::patched},
        LockCase{"lock_fails_and_the_new_copy_is_removed", "EIO", false, 162, stopped, io_error, LockCase::nothing},
        LockCase{"lock_fails_and_an_earlier_copy_stays", "EIO", true, 162, stopped, io_error, LockCase::as_it_was}),
    [](const testing::TestParamInfo<LockCase> &info) { return std::string(info.param.name); });

} // namespace
