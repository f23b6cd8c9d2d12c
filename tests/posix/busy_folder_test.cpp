// Both programs where they do not have the folder, or the process, to
// themselves: another program changing the record file while remint works
// on its copy, a second remint at the same time, and what a shell or a
// parent hands on: ignored signals, a file-size limit, a memory limit.
#include "tests/support/case_name.hpp"
#include "tests/support/folder_snapshot.hpp"
#include "tests/support/records.hpp"
#include "tests/support/report_lines.hpp"
#include "tests/support/run_program.hpp"
#include "tests/support/test_config.hpp"
#include "tools/record_generator.hpp"

#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <stdexcept>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace {

using namespace test_support;
namespace fs = std::filesystem;

constexpr const char *listed = "Update process initiated ...... wait\n";
constexpr const char *complete = "wait\n\nUpdate process complete!\n";

void must(bool done, const std::string &what) {
    if (!done) throw std::runtime_error(what + ": " + std::strerror(errno));
}

struct RecordSpan {
    std::size_t start, size;
};

// The data records that hold all their data; a last one cut inside its
// data is left out, as a record no walk finishes.
std::vector<RecordSpan> data_records(const Bytes &records) {
    std::vector<RecordSpan> spans;
    for (const ModelRecord &record : model_walk(records, WalkRules::remint).records)
        if (record.data_present == record.data_length) spans.push_back({record.start, record.count + 3u});
    return spans;
}

// ------------------------------------------- the record file changes under remint

// How a run on a record file ends, as far as the file decides it.
enum class WalkEnd { end_record, end_of_file, rejected, cut };

struct Ending {
    int exit_code;
    std::string output_end;
};

Ending ending_of(WalkEnd end) {
    switch (end) {
    case WalkEnd::end_record: return {0, complete};
    case WalkEnd::end_of_file: return {0, listed};
    case WalkEnd::rejected: return {1, "wait\n\nInternal error! Decode process aborted!\n"};
    case WalkEnd::cut: return {100, "wait\nRuntime error 100 at 0003:0003.\n"};
    }
    return {};
}

// What another program does to the record file.
enum class Change {
    data_byte_of_first_record, // its first data byte flipped
    data_byte_of_last_record,
    middle_record_no_longer_a_record, // its first byte cleared
    truncated_at_the_middle_record,
    truncated_at_the_second_record, // within what the walk has read by its first write
};

bool truncates(Change change) {
    return change == Change::truncated_at_the_middle_record || change == Change::truncated_at_the_second_record;
}

std::size_t change_offset(Change change, const std::vector<RecordSpan> &records) {
    switch (change) {
    case Change::data_byte_of_first_record: return records.front().start + 7;
    case Change::data_byte_of_last_record: return records.back().start + 7;
    case Change::middle_record_no_longer_a_record:
    case Change::truncated_at_the_middle_record: return records[records.size() / 2].start;
    case Change::truncated_at_the_second_record: return records[1].start;
    }
    return 0;
}

std::uint8_t changed_value(Change change, const Bytes &original, std::size_t at) {
    return change == Change::middle_record_no_longer_a_record ? 0x00 : static_cast<std::uint8_t>(~original[at]);
}

// The record file after the change.
Bytes changed_file(Change change, const Bytes &original, const std::vector<RecordSpan> &records) {
    const std::size_t at = change_offset(change, records);
    if (truncates(change)) return Bytes(original.begin(), original.begin() + static_cast<std::ptrdiff_t>(at));
    Bytes after = original;
    after[at] = changed_value(change, original, at);
    return after;
}

// The change itself, in place, as another program would make it.
void make_change(Change change, const std::string &path, const Bytes &original,
                 const std::vector<RecordSpan> &records) {
    const std::size_t at = change_offset(change, records);
    if (truncates(change)) {
        must(::truncate(path.c_str(), static_cast<off_t>(at)) == 0, "truncate " + path);
        return;
    }
    const std::uint8_t value = changed_value(change, original, at);
    const int fd = ::open(path.c_str(), O_WRONLY | O_CLOEXEC);
    must(fd >= 0, "open " + path);
    const bool written = ::pwrite(fd, &value, 1, static_cast<off_t>(at)) == 1;
    ::close(fd);
    must(written, "pwrite " + path);
}

// What remint makes of a copy that is a prefix of a well-formed file:
// the oracle's file, and the image's bytes in whatever data a cut last
// record still holds.
struct Made {
    Bytes file;
    WalkEnd end;
};

Made made_of_prefix(const Bytes &copied, const Bytes &image) {
    Made made{patched_records(copied, image), WalkEnd::end_of_file};
    const std::vector<RecordSpan> whole = data_records(copied);
    const std::size_t at = whole.empty() ? 0 : whole.back().start + whole.back().size;
    if (at >= copied.size()) return made; // ends at a record's end, or lacks only a checksum
    made.end = WalkEnd::cut;
    if (copied.size() - at < 7) return made;
    const std::uint32_t address = std::uint32_t{copied[at + 3]} << 24 | std::uint32_t{copied[at + 4]} << 16 |
                                  std::uint32_t{copied[at + 5]} << 8 | copied[at + 6];
    const std::size_t present = std::min<std::size_t>(copied[at + 2] - 5u, copied.size() - at - 7);
    std::copy(image.begin() + address, image.begin() + address + static_cast<std::ptrdiff_t>(present),
              made.file.begin() + static_cast<std::ptrdiff_t>(at + 7));
    return made;
}

// When the change comes: remint is held at a system call while it is made.
enum class ChangeMoment {
    before_the_walk, // at the lock, the inputs looked at but no record read
    during_the_walk, // once the walk has passed the first block
};

// How remint reads a record file of that size: a file of a few MiB it
// reads and writes itself; from 4 MiB on the kernel copies it into the
// copy, a stretch of 256 KiB at most ahead of the walk, which reads the
// copy back and writes only patched bytes over it.
enum class Copied { by_remint, by_the_kernel };

std::size_t mebibytes_of(Copied copied) { return copied == Copied::by_remint ? 2 : 6; }

SystemCallStop stop_for(ChangeMoment moment, Copied copied, const TempFolder &folder) {
    switch (moment) {
    case ChangeMoment::before_the_walk: return {SYS_flock, folder / ".updated.sb7.part"};
    case ChangeMoment::during_the_walk:
        // The first block written, or read back as the second is: the
        // kernel's copy is then at most 640 KiB in, far from the middle.
        if (copied == Copied::by_remint) return {SYS_write, folder / ".updated.sb7.part", 1, true};
        return {SYS_pread64, folder / ".updated.sb7.part", 2, true};
    }
    return {};
}

// Whether the kernel copies from file to file in `folder`, as remint's
// copy of a large file asks.
bool kernel_copies_in(const TempFolder &folder) {
    write_file(folder / "kernel_copy.from", Bytes(4096, 0x5A));
    const int from = ::open((folder / "kernel_copy.from").c_str(), O_RDONLY | O_CLOEXEC);
    const int to = ::open((folder / "kernel_copy.to").c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
    const bool copied =
        from >= 0 && to >= 0 && ::syscall(SYS_copy_file_range, from, nullptr, to, nullptr, 4096, 0) == 4096;
    if (from >= 0) ::close(from);
    if (to >= 0) ::close(to);
    fs::remove(folder / "kernel_copy.from");
    fs::remove(folder / "kernel_copy.to");
    return copied;
}

// Which bytes the copy is made of.
enum class Read {
    changed,            // the changed file: the walk read the changed bytes
    original,           // the original: the walk had read the changed bytes already
    prefix_of_original, // a truncation behind the walk: what it had read, which ends inside a record
};

struct OriginalChange {
    std::string name;
    Change change;
    ChangeMoment moment;
    Read read;
    // How a run on the changed file ends.
    WalkEnd changed_end;
    Copied copied = Copied::by_remint;
};

void PrintTo(const OriginalChange &c, std::ostream *out) { *out << c.name; }

// remint reads each byte of the record file once, block by block, either
// from the record file, writing each block of the copy once, patched, or
// as the kernel copied it into the copy, writing the patched bytes over
// it: the copy holds the records and checksums of the bytes it read. A
// change to the record file that the walk (and the kernel's copy, a
// stretch ahead of it) has not yet reached reaches the copy; one behind it
// does not; a truncation behind it leaves the copy what was read. Every
// run must end as the walk of those bytes does, with updated.sb7 exactly
// the file the oracle makes of them.
class RemintOriginalChanges : public testing::TestWithParam<OriginalChange> {};

TEST_P(RemintOriginalChanges, GiveTheCopyOfWhatWasRead) {
    const OriginalChange &c = GetParam();
    TempFolder folder;
    if (c.copied == Copied::by_the_kernel && !kernel_copies_in(folder))
        GTEST_SKIP() << "the kernel copies no file to file here";
    // Many blocks of the walk, and many stretches of the kernel's copy.
    const Bytes original = big_records(mebibytes_of(c.copied));
    const std::vector<RecordSpan> records = data_records(original);
    // Every record changes; the first and the last only in their first data
    // byte, which a change writes into the record file: a copy of the
    // changed bytes then needs that byte no more, which the reports tell.
    Bytes image = random_image(17);
    for (const RecordSpan &settled : {records.front(), records.back()}) {
        const std::uint32_t address = std::uint32_t{original[settled.start + 3]} << 24 |
                                      std::uint32_t{original[settled.start + 4]} << 16 |
                                      std::uint32_t{original[settled.start + 5]} << 8 | original[settled.start + 6];
        const auto data = original.begin() + static_cast<std::ptrdiff_t>(settled.start + 7);
        std::copy(data, data + static_cast<std::ptrdiff_t>(settled.size - 8),
                  image.begin() + static_cast<std::ptrdiff_t>(address));
        image[address] = static_cast<std::uint8_t>(~*data);
    }
    const std::string record_path = folder / "big.sb7", working_copy = folder / "updated.sb7";
    write_file(record_path, original);
    write_file(folder / "edit.bin", image);

    RunOptions options;
    options.stop = stop_for(c.moment, c.copied, folder);
    // How far the copy had come when the change was made.
    std::uintmax_t copied_at_the_change = 0;
    options.action = [&] {
        std::error_code error;
        copied_at_the_change = fs::file_size(folder / ".updated.sb7.part", error);
        make_change(c.change, record_path, original, records);
    };
    const Outcome outcome = run_program(remint_path(), {"big.sb7", "edit.bin"}, folder.path(), options);
    ASSERT_TRUE(outcome.stopped) << "the change was never made";
    // Held as it reads its second block back, the walk has asked for 128 KiB:
    // the kernel's copy may be a lead of 256 KiB past that and one stretch
    // of 256 KiB under way, no further.
    if (c.copied == Copied::by_the_kernel && c.moment == ChangeMoment::during_the_walk) {
        EXPECT_LE(copied_at_the_change, std::uintmax_t{640} << 10) << "the kernel's copy ran past its lead";
    }
    ASSERT_TRUE(file_exists(working_copy)) << outcome.output << outcome.errors;
    const Bytes left = read_file(working_copy);

    Bytes source = c.read == Read::original ? original : changed_file(c.change, original, records);
    Made made{patched_records(source, image), c.read == Read::original ? WalkEnd::end_record : c.changed_end};
    if (c.read == Read::prefix_of_original) {
        // One byte longer than what was read if that ended just short of a
        // checksum, which the walk then appends.
        ASSERT_LE(left.size(), original.size());
        for (const std::size_t copied : {left.size(), left.size() - 1}) {
            source = Bytes(original.begin(), original.begin() + static_cast<std::ptrdiff_t>(copied));
            made = made_of_prefix(source, image);
            if (made.file == left) break;
        }
    }
    const Ending expected = ending_of(made.end);
    EXPECT_EQ(outcome.exit_code, expected.exit_code);
    EXPECT_TRUE(ends_with(outcome.output, expected.output_end)) << outcome.output;
    if (made.end == WalkEnd::end_record || made.end == WalkEnd::end_of_file) {
        EXPECT_EQ(report_mismatch(outcome.errors, remint_report_starts(source, image, "big.sb7", "edit.bin")), "");
    } else {
        EXPECT_NE(outcome.errors.find("remint: updated.sb7: incomplete: "), std::string::npos) << outcome.errors;
    }
    EXPECT_TRUE(left == made.file) << "updated.sb7 (" << left.size()
                                   << " bytes) is not the patched file of the bytes read";
}

std::vector<OriginalChange> original_changes() {
    const std::vector<OriginalChange> moments = {
        {"data_byte_of_last_record_before_the_walk", Change::data_byte_of_last_record,
         ChangeMoment::before_the_walk, Read::changed, WalkEnd::end_record},
        {"data_byte_of_last_record_ahead_of_the_walk", Change::data_byte_of_last_record,
         ChangeMoment::during_the_walk, Read::changed, WalkEnd::end_record},
        {"data_byte_of_first_record_behind_the_walk", Change::data_byte_of_first_record,
         ChangeMoment::during_the_walk, Read::original, WalkEnd::end_record},
        {"middle_record_broken_before_the_walk", Change::middle_record_no_longer_a_record,
         ChangeMoment::before_the_walk, Read::changed, WalkEnd::rejected},
        {"middle_record_broken_ahead_of_the_walk", Change::middle_record_no_longer_a_record,
         ChangeMoment::during_the_walk, Read::changed, WalkEnd::rejected},
        {"truncated_before_the_walk", Change::truncated_at_the_middle_record, ChangeMoment::before_the_walk,
         Read::changed, WalkEnd::end_of_file},
        {"truncated_ahead_of_the_walk", Change::truncated_at_the_middle_record, ChangeMoment::during_the_walk,
         Read::changed, WalkEnd::end_of_file},
        {"truncated_behind_the_walk", Change::truncated_at_the_second_record, ChangeMoment::during_the_walk,
         Read::prefix_of_original, WalkEnd::cut}};
    std::vector<OriginalChange> cases;
    for (const Copied copied : {Copied::by_remint, Copied::by_the_kernel})
        for (OriginalChange c : moments) {
            if (copied == Copied::by_the_kernel) c.name += "_copied_by_the_kernel";
            c.copied = copied;
            cases.push_back(c);
        }
    return cases;
}

INSTANTIATE_TEST_SUITE_P(Busy, RemintOriginalChanges, testing::ValuesIn(original_changes()),
                         test_support::CaseName());

// ------------------------------------------- two runs of remint in one folder

constexpr const char *refused_end = "wait\nupdated.sb7 is in use by another run! Nothing written.\n";
constexpr const char *refusal_reason =
    "remint: updated.sb7: another run holds its lock; wait for it, or write elsewhere with -o\n";

// When the second run comes, the first being held at a system call for
// it or not held at all.
enum class SecondRun {
    while_the_first_patches, // the first holds the lock
    before_the_first_locks,  // the first has made the copy's file, empty
    after_the_first,
};

struct RunPair {
    const char *name;
    bool two_record_files; // otherwise one record file and two images
    SecondRun second_run;
};

void PrintTo(const RunPair &c, std::ostream *out) { *out << c.name; }

// Two runs in one folder. While one holds the lock, the other is refused
// and writes nothing, so updated.sb7 is exactly the holder's whole result.
// Two runs one after the other both finish, the later one's result
// standing and the earlier one's kept as updated.sb7~; so do two runs of
// which one comes and goes between the other's making of the file and
// its lock.
class RemintRunPairs : public testing::TestWithParam<RunPair> {};

TEST_P(RemintRunPairs, OneWinsTheOtherWritesNothing) {
    const RunPair &c = GetParam();
    TempFolder folder;
    struct Run {
        Bytes records, image;
        std::vector<std::string> arguments;
        Outcome outcome;
    };
    Run first{big_records(1, 7), random_image(1), {"one.sb7", "one.bin"}, {}};
    Run second{c.two_record_files ? big_records(1, 8) : first.records,
               random_image(2),
               {c.two_record_files ? "two.sb7" : "one.sb7", "two.bin"},
               {}};
    write_file(folder / "one.sb7", first.records);
    if (c.two_record_files) write_file(folder / "two.sb7", second.records);
    write_file(folder / "one.bin", first.image);
    write_file(folder / "two.bin", second.image);
    const auto before = snapshot(folder.path());

    RunOptions options;
    const auto run_second = [&] { second.outcome = run_program(remint_path(), second.arguments, folder.path()); };
    switch (c.second_run) {
    case SecondRun::while_the_first_patches:
        options.stop = SystemCallStop{SYS_write, folder / ".updated.sb7.part", 1, true};
        options.action = [&] {
            const auto held = snapshot(folder.path());
            run_second();
            EXPECT_EQ(snapshot(folder.path()), held) << "the refused run changed the folder";
        };
        break;
    case SecondRun::before_the_first_locks:
        options.stop = SystemCallStop{SYS_flock, folder / ".updated.sb7.part"};
        options.action = run_second;
        break;
    case SecondRun::after_the_first: break;
    }
    first.outcome = run_program(remint_path(), first.arguments, folder.path(), options);
    if (c.second_run == SecondRun::after_the_first) run_second();
    ASSERT_EQ(first.outcome.stopped, c.second_run != SecondRun::after_the_first);
    auto after = snapshot(folder.path());
    after.erase("updated.sb7");
    after.erase("updated.sb7~");
    EXPECT_EQ(after, before);

    const auto finished = [](const Run &run, const std::string &kept) {
        const Outcome &outcome = run.outcome;
        EXPECT_EQ(outcome.exit_code, 0) << outcome.output << outcome.errors;
        EXPECT_TRUE(ends_with(outcome.output, complete)) << outcome.output;
        ASSERT_EQ(outcome.errors.rfind(kept, 0), 0u) << outcome.errors;
        EXPECT_EQ(report_mismatch(outcome.errors.substr(kept.size()),
                                  remint_report_starts(run.records, run.image, run.arguments[0], run.arguments[1])),
                  "");
    };
    if (c.second_run == SecondRun::while_the_first_patches) {
        finished(first, "");
        EXPECT_EQ(second.outcome.exit_code, 1) << second.outcome.output << second.outcome.errors;
        EXPECT_TRUE(ends_with(second.outcome.output, refused_end)) << second.outcome.output;
        EXPECT_EQ(second.outcome.errors, refusal_reason);
        EXPECT_TRUE(read_file(folder / "updated.sb7") == patched_records(first.records, first.image))
            << "updated.sb7 is not the holder's result";
        EXPECT_FALSE(file_exists(folder / "updated.sb7~"));
        return;
    }
    const Run &earlier = c.second_run == SecondRun::after_the_first ? first : second;
    const Run &later = c.second_run == SecondRun::after_the_first ? second : first;
    finished(earlier, "");
    finished(later, "remint: updated.sb7: the earlier copy, which differs from " + later.arguments[0] +
                        ", is kept as updated.sb7~\n");
    EXPECT_TRUE(read_file(folder / "updated.sb7") == patched_records(later.records, later.image))
        << "updated.sb7 is not the later run's result";
    EXPECT_TRUE(read_file(folder / "updated.sb7~") == patched_records(earlier.records, earlier.image))
        << "the earlier result is not kept";
}

INSTANTIATE_TEST_SUITE_P(
    Busy, RemintRunPairs,
    testing::Values(RunPair{"one_record_file_two_images_overlapping", false, SecondRun::while_the_first_patches},
                    RunPair{"two_record_files_overlapping", true, SecondRun::while_the_first_patches},
                    RunPair{"one_record_file_two_images_between_the_file_and_the_lock", false,
                            SecondRun::before_the_first_locks},
                    RunPair{"two_record_files_between_the_file_and_the_lock", true,
                            SecondRun::before_the_first_locks},
                    RunPair{"one_record_file_two_images_one_after_the_other", false, SecondRun::after_the_first},
                    RunPair{"two_record_files_one_after_the_other", true, SecondRun::after_the_first}),
    test_support::CaseName());

// Another run holding the lock for as long as it likes, on the file it
// writes beside the name: the program must leave both that file and what
// stands at the name alone entirely, their bytes and their times of change.
struct HeldLock {
    const char *name;
    bool remint; // otherwise unmint
};

void PrintTo(const HeldLock &c, std::ostream *out) { *out << c.name; }

class HeldLocks : public testing::TestWithParam<HeldLock> {};

TEST_P(HeldLocks, LeaveTheFilesUntouched) {
    const HeldLock &c = GetParam();
    TempFolder folder;
    const Bytes records = generator::sample_records();
    write_file(folder / "rom.sb7", records);
    write_file(folder / "rom.bin", random_image(3));
    const std::string result = c.remint ? "updated.sb7" : "rom.bin";
    write_file(folder / ("." + result + ".part"), Bytes(300, 'H'));
    if (c.remint) write_file(folder / result, Bytes(40, 'S'));
    const int held = ::open((folder / ("." + result + ".part")).c_str(), O_RDWR | O_CLOEXEC);
    ASSERT_GE(held, 0) << std::strerror(errno);
    ASSERT_EQ(::flock(held, LOCK_EX), 0) << std::strerror(errno);
    struct stat held_before {};
    ASSERT_EQ(::fstat(held, &held_before), 0);
    const auto before = snapshot(folder.path());

    RunOptions options;
    if (!c.remint) options.input = "2";
    const Outcome outcome =
        run_program(c.remint ? remint_path() : unmint_path(),
                    c.remint ? std::vector<std::string>{"rom.sb7", "rom.bin"} : std::vector<std::string>{"rom.sb7"},
                    folder.path(), options);
    struct stat held_after {};
    ASSERT_EQ(::fstat(held, &held_after), 0);
    ::close(held);

    EXPECT_EQ(outcome.exit_code, 1);
    EXPECT_TRUE(ends_with(outcome.output, c.remint ? refused_end : "Please wait !!! \n")) << outcome.output;
    EXPECT_EQ(outcome.errors, c.remint ? std::string(refusal_reason)
                                       : "unmint: rom.bin: another run holds its lock; wait for it, or write "
                                         "elsewhere with -o\n");
    EXPECT_EQ(snapshot(folder.path()), before);
    EXPECT_EQ(held_after.st_mtim.tv_sec, held_before.st_mtim.tv_sec);
    EXPECT_EQ(held_after.st_mtim.tv_nsec, held_before.st_mtim.tv_nsec);
}

INSTANTIATE_TEST_SUITE_P(Busy, HeldLocks, testing::Values(HeldLock{"remint", true}, HeldLock{"unmint", false}),
                         test_support::CaseName());

// ------------------------------------------- signals ignored from the start

struct IgnoredSignal {
    const char *name;
    bool remint; // otherwise unmint
    std::vector<int> ignored;
    int signal;
    // Where the signal comes, in the middle of the work: the nth call on
    // a file in the folder, held as it is entered or as it returns.
    long call;
    const char *file;
    int nth;
    bool on_return;
};

void PrintTo(const IgnoredSignal &c, std::ostream *out) { *out << c.name; }

// A signal the program found ignored (nohup, `trap ''`, a parent that
// ignores the break key) is no reason to stop: each run must finish as an
// undisturbed one does, the signal sent while it is held in its work.
class IgnoredSignals : public testing::TestWithParam<IgnoredSignal> {};

TEST_P(IgnoredSignals, StayIgnored) {
    const IgnoredSignal &c = GetParam();
    TempFolder folder;
    const Bytes records = big_records(1);
    const Bytes image = random_image(5);
    write_file(folder / "big.sb7", records);
    if (c.remint) write_file(folder / "edit.bin", image);
    const std::string result = folder / (c.remint ? "updated.sb7" : "big.bin");
    const Bytes expected = c.remint ? patched_records(records, image) : image_of(records, 0xFF);

    RunOptions options;
    options.ignored_signals = c.ignored;
    options.signal = c.signal;
    options.stop = SystemCallStop{c.call, folder / c.file, c.nth, c.on_return};
    if (!c.remint) options.input = "2";
    const Outcome outcome = run_program(c.remint ? remint_path() : unmint_path(),
                                        c.remint ? std::vector<std::string>{"big.sb7", "edit.bin"}
                                                 : std::vector<std::string>{"big.sb7"},
                                        folder.path(), options);
    ASSERT_TRUE(outcome.stopped) << "the signal was never sent";
    EXPECT_EQ(outcome.exit_code, 0) << outcome.output << outcome.errors;
    EXPECT_TRUE(ends_with(outcome.output, c.remint ? complete : "Please wait !!! \n")) << outcome.output;
    EXPECT_EQ(report_mismatch(outcome.errors, c.remint ? remint_report_starts(records, image, "big.sb7", "edit.bin")
                                                       : std::vector<std::string>{"unmint: big.bin: written: "}),
              "");
    EXPECT_TRUE(read_file(result) == expected);
}

// The copy and the image are written beside their names, as .NAME.part.
INSTANTIATE_TEST_SUITE_P(
    Busy, IgnoredSignals,
    testing::Values(
        IgnoredSignal{"remint_nohup_sighup", true, {SIGHUP}, SIGHUP, SYS_write, ".updated.sb7.part", 1, false},
        IgnoredSignal{"remint_trap_sigint", true, {SIGINT}, SIGINT, SYS_write, ".updated.sb7.part", 3, false},
        IgnoredSignal{"remint_trap_sigterm_and_sigint_at_the_lock",
                      true,
                      {SIGINT, SIGTERM},
                      SIGTERM,
                      SYS_flock,
                      ".updated.sb7.part",
                      1,
                      false},
        // While the image is written, when unmint itself watches SIGHUP.
        IgnoredSignal{
            "unmint_nohup_sighup_writing_the_image", false, {SIGHUP}, SIGHUP, SYS_write, ".big.bin.part", 1, false},
        IgnoredSignal{
            "unmint_trap_sigint_image_just_begun", false, {SIGINT}, SIGINT, SYS_openat, ".big.bin.part", 1, true}),
    test_support::CaseName());

// ------------------------------------------- a file-size limit with SIGXFSZ at its default

struct SizeLimit {
    const char *name;
    bool remint;
    std::size_t record_mebibytes; // 0: the full pattern once
    std::uint64_t limit;
    const char *output_end;
    const char *errors;
};

void PrintTo(const SizeLimit &c, std::ostream *out) { *out << c.name; }

// A shell's limit leaves SIGXFSZ at its default, which would kill the
// program at the first write past it, leaving its file beside the name
// behind; the program ignores it itself, so the write fails and it takes
// the error stop for a full disk, writing nothing.
class FileSizeLimits : public testing::TestWithParam<SizeLimit> {};

TEST_P(FileSizeLimits, StopWithTheFullDiskLine) {
    const SizeLimit &c = GetParam();
    TempFolder folder;
    const Bytes records = c.record_mebibytes ? big_records(c.record_mebibytes) : generator::full_records(3);
    const Bytes image = random_image(9);
    write_file(folder / "rom.sb7", records);
    if (c.remint) write_file(folder / "rom.bin", image);
    auto before = snapshot(folder.path());
    const std::string result = c.remint ? "updated.sb7" : "rom.bin";

    RunOptions options;
    options.file_size_limit = c.limit;
    options.file_size_signal_default = true;
    if (!c.remint) options.input = "1";
    const Outcome outcome =
        run_program(c.remint ? remint_path() : unmint_path(),
                    c.remint ? std::vector<std::string>{"rom.sb7", "rom.bin"} : std::vector<std::string>{"rom.sb7"},
                    folder.path(), options);

    EXPECT_EQ(outcome.exit_code, 101);
    EXPECT_TRUE(ends_with(outcome.output, c.output_end)) << outcome.output;
    EXPECT_EQ(outcome.errors, c.errors);
    EXPECT_EQ(snapshot(folder.path()), before);
}

INSTANTIATE_TEST_SUITE_P(Busy, FileSizeLimits,
                         testing::Values(SizeLimit{"remint_copy_of_one_mebibyte", true, 1, 100000,
                                                   "wait\nRuntime error 101 at 0003:0004.\n",
                                                   "remint: updated.sb7: not written\n"
                                                   "remint: updated.sb7: File too large\n"},
                                         // The limit met by the kernel's copy, in its own thread.
                                         SizeLimit{"remint_copy_of_six_mebibytes", true, 6, 1000000,
                                                   "wait\nRuntime error 101 at 0003:0004.\n",
                                                   "remint: updated.sb7: not written\n"
                                                   "remint: updated.sb7: File too large\n"},
                                         SizeLimit{"unmint_image_write", false, 0, 1000,
                                                   "Please wait !!! \nRuntime error 101 at 0002:0004.\n",
                                                   "unmint: rom.bin: not written\n"
                                                   "unmint: rom.bin: File too large\n"}),
                         test_support::CaseName());

// ------------------------------------------- a memory limit

// Every limit on a page grid from 256 KiB to 1 MiB: wherever a memory
// request fails, the run must end with the out-of-memory stop and its
// lines, never by a signal or an abort, and leave no half-made file.
// Below about 200 KB the C library's own start-up, linked into the
// programs, fails before main, out of the programs' reach; under the
// sanitizers a data limit breaks the sanitizer's own start, so the sweep
// only runs in a plain build.
constexpr std::uint64_t lowest_data_limit = 256 << 10, highest_data_limit = 1 << 20, data_limit_step = 4096;

struct MemoryLimit {
    const char *name;
    bool remint;
};

void PrintTo(const MemoryLimit &c, std::ostream *out) { *out << c.name; }

class MemoryLimits : public testing::TestWithParam<MemoryLimit> {};

TEST_P(MemoryLimits, EndWithTheOutOfMemoryStopOrFinish) {
    if (config::sanitized_programs) GTEST_SKIP() << "a data limit breaks the sanitizers' own start";
    const MemoryLimit &c = GetParam();
    TempFolder folder;
    const Bytes records = big_records(1);
    const Bytes image = random_image(11);
    const std::vector<RecordSpan> spans = data_records(records);
    write_file(folder / "rom.sb7", records);
    if (c.remint) write_file(folder / "rom.bin", image);
    const std::string result = folder / (c.remint ? "updated.sb7" : "rom.bin");
    const Bytes finished = c.remint ? patched_records(records, image) : image_of(records, 0xFF);
    const std::string program = c.remint ? "remint" : "unmint";

    int stopped = 0, completed = 0;
    for (std::uint64_t limit = lowest_data_limit; limit <= highest_data_limit; limit += data_limit_step) {
        SCOPED_TRACE("data limit " + std::to_string(limit));
        fs::remove(result);
        // remint finds an earlier result, which must survive every stop
        // before the copy and be kept as updated.sb7~ once the copy begins.
        const Bytes earlier = {'S', '7', 'e', 'a', 'r', 'l', 'i', 'e', 'r'};
        const std::string backup = result + "~";
        fs::remove(backup);
        if (c.remint) write_file(result, earlier);
        const auto before = snapshot(folder.path());
        RunOptions options;
        options.data_limit = limit;
        if (!c.remint) options.input = "2";
        const Outcome outcome = run_program(c.remint ? remint_path() : unmint_path(),
                                            c.remint ? std::vector<std::string>{"rom.sb7", "rom.bin"}
                                                     : std::vector<std::string>{"rom.sb7"},
                                            folder.path(), options);
        auto after = snapshot(folder.path());
        if (outcome.exit_code == 0) {
            ++completed;
            EXPECT_TRUE(ends_with(outcome.output, c.remint ? complete : "Please wait !!! \n")) << outcome.output;
            // The earlier result is kept as updated.sb7~.
            const std::string kept =
                c.remint ? "remint: updated.sb7: the earlier copy, which differs from rom.sb7, is kept as "
                           "updated.sb7~\n"
                         : "";
            ASSERT_EQ(outcome.errors.rfind(kept, 0), 0u) << outcome.errors;
            EXPECT_EQ(report_mismatch(outcome.errors.substr(kept.size()),
                                      c.remint ? remint_report_starts(records, image, "rom.sb7", "rom.bin")
                                               : std::vector<std::string>{"unmint: rom.bin: written: "}),
                      "");
            EXPECT_TRUE(read_file(result) == finished);
            EXPECT_EQ(file_exists(backup), c.remint);
            if (c.remint) {
                EXPECT_TRUE(read_file(backup) == earlier) << "the earlier result is not kept";
            }
            after.erase(fs::path(result).filename().string());
            after.erase(fs::path(backup).filename().string());
            auto before_result = before;
            before_result.erase(fs::path(result).filename().string());
            EXPECT_EQ(after, before_result);
            continue;
        }
        ++stopped;
        ASSERT_EQ(outcome.exit_code, 203) << outcome.output << outcome.errors;
        EXPECT_TRUE(ends_with(outcome.output, "\nRuntime error 203 at 0005:0008.\n")) << outcome.output;
        // Wherever the memory ran out, the folder is as it was: a copy or an
        // image begun is given up, and the run says so.
        const std::string out_of_memory = program + ": Out of memory\n";
        const std::string given_up =
            c.remint ? "remint: updated.sb7: left as it was\n" : "unmint: rom.bin: not written\n";
        EXPECT_TRUE(outcome.errors == out_of_memory || outcome.errors == given_up + out_of_memory)
            << outcome.errors;
        EXPECT_EQ(after, before);
    }
    std::printf("%s: %d limits stopped for memory, %d finished\n", c.name, stopped, completed);
    EXPECT_GT(stopped, 0) << "no limit was low enough to matter";
    EXPECT_GT(completed, 0) << "no limit was high enough to finish";
}

INSTANTIATE_TEST_SUITE_P(Busy, MemoryLimits,
                         testing::Values(MemoryLimit{"remint", true}, MemoryLimit{"unmint", false}),
                         test_support::CaseName());

} // namespace
