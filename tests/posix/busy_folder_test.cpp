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

#include <atomic>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <random>
#include <stdexcept>
#include <sys/file.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace {

using namespace test_support;
namespace fs = std::filesystem;
using namespace std::chrono_literals;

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

Bytes read_range(const std::string &path, std::size_t offset, std::size_t length) {
    Bytes bytes(length);
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return {};
    const ssize_t got = ::pread(fd, bytes.data(), length, static_cast<off_t>(offset));
    ::close(fd);
    bytes.resize(got > 0 ? static_cast<std::size_t>(got) : 0);
    return bytes;
}

std::uint64_t size_of(const std::string &path) {
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0 ? static_cast<std::uint64_t>(info.st_size) : 0;
}

Bytes range_of(const Bytes &bytes, RecordSpan span) {
    return Bytes(bytes.begin() + static_cast<std::ptrdiff_t>(span.start),
                 bytes.begin() + static_cast<std::ptrdiff_t>(span.start + span.size));
}

// Whether `working` is `original` with its first records, none or all,
// patched as in `patched` and the rest as they were.
bool is_patched_prefix(const Bytes &original, const Bytes &patched, const Bytes &working,
                       const std::vector<RecordSpan> &records) {
    if (working.size() != original.size()) return false;
    std::size_t record = 0;
    while (record < records.size() && range_of(working, records[record]) == range_of(patched, records[record]))
        ++record;
    const std::size_t from = record < records.size() ? records[record].start : working.size();
    return std::equal(working.begin() + static_cast<std::ptrdiff_t>(from), working.end(),
                      original.begin() + static_cast<std::ptrdiff_t>(from)) &&
           std::equal(working.begin(), working.begin() + static_cast<std::ptrdiff_t>(from), patched.begin());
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
    data_byte_of_last_record,         // one data byte flipped
    middle_record_no_longer_a_record, // its first byte cleared
    truncated_at_the_middle_record,
};

std::size_t change_offset(Change change, const std::vector<RecordSpan> &records) {
    return change == Change::data_byte_of_last_record ? records.back().start + 7
                                                      : records[records.size() / 2].start;
}

// The record file after the change.
Bytes changed_file(Change change, const Bytes &original, const std::vector<RecordSpan> &records) {
    const std::size_t at = change_offset(change, records);
    if (change == Change::truncated_at_the_middle_record)
        return Bytes(original.begin(), original.begin() + static_cast<std::ptrdiff_t>(at));
    Bytes after = original;
    after[at] = change == Change::data_byte_of_last_record ? static_cast<std::uint8_t>(~original[at]) : 0x00;
    return after;
}

// The change itself, in place, as another program would make it.
void make_change(Change change, const std::string &path, const Bytes &original,
                 const std::vector<RecordSpan> &records) {
    const std::size_t at = change_offset(change, records);
    if (change == Change::truncated_at_the_middle_record) {
        must(::truncate(path.c_str(), static_cast<off_t>(at)) == 0, "truncate " + path);
        return;
    }
    const std::uint8_t value =
        change == Change::data_byte_of_last_record ? static_cast<std::uint8_t>(~original[at]) : 0x00;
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

struct OriginalChange {
    const char *name;
    Change change;
    // How a run on the changed file would end.
    WalkEnd changed_end;
    // Waits for the copy to be whole before the change, so that it falls in
    // the walk; otherwise it comes right after the listing, which may be
    // before the copy, during it or after it.
    bool once_copied;
};

void PrintTo(const OriginalChange &c, std::ostream *out) { *out << c.name; }

// How many runs each case makes; a case that waits for the copy needs one
// of them to change the file while the walk is still going.
constexpr int runs_per_change = 4;

// remint copies the record file, then patches the copy from the copy's own
// records. A change to the original after the copy must not reach the
// result; one before it is a run on the changed file. A truncation while
// the kernel copies may also leave the copy a longer prefix of the
// original, which the walk then finds cut or ending at a record's start.
// Every run must end as one of those, with updated.sb7 exactly the file
// the oracle makes from the bytes that were copied.
class RemintOriginalChanges : public testing::TestWithParam<OriginalChange> {};

TEST_P(RemintOriginalChanges, NeverReachAWalkOfTheCopy) {
    const OriginalChange &c = GetParam();
    TempFolder folder;
    const Bytes original = big_records(64);
    const std::vector<RecordSpan> records = data_records(original);
    // Every record changes; the last one only in its first data byte, and
    // the change writes just that byte into the original: a walk that read
    // the original would find that record already as the image has it, and
    // leave the copy's old byte under a checksum for the new one.
    Bytes image = random_image(17);
    const RecordSpan unchanged = records.back();
    const std::uint32_t address = std::uint32_t{original[unchanged.start + 3]} << 24 |
                                  std::uint32_t{original[unchanged.start + 4]} << 16 |
                                  std::uint32_t{original[unchanged.start + 5]} << 8 | original[unchanged.start + 6];
    const auto data = original.begin() + static_cast<std::ptrdiff_t>(unchanged.start + 7);
    std::copy(data, data + static_cast<std::ptrdiff_t>(unchanged.size - 8),
              image.begin() + static_cast<std::ptrdiff_t>(address));
    image[address] = static_cast<std::uint8_t>(~*data);
    const Bytes patched = patched_records(original, image);
    // The walk's last changed record.
    const RecordSpan last = records[records.size() - 2];
    const std::string record_path = folder / "big.sb7", working_copy = folder / "updated.sb7";
    write_file(folder / "edit.bin", image);

    int during_walk = 0, as_copied_before = 0, as_changed = 0;
    for (int run = 0; run < runs_per_change; ++run) {
        SCOPED_TRACE("run " + std::to_string(run));
        write_file(record_path, original);
        fs::remove(working_copy);
        bool changed = false, copy_was_whole = false, walk_was_going = false;
        RunOptions options;
        options.timeout_seconds = 120;
        options.signal_after = listed;
        options.action = [&] {
            if (c.once_copied) {
                const auto give_up = std::chrono::steady_clock::now() + 20s;
                while (size_of(working_copy) < original.size() && std::chrono::steady_clock::now() < give_up)
                    std::this_thread::sleep_for(100us);
                copy_was_whole = size_of(working_copy) == original.size();
            }
            make_change(c.change, record_path, original, records);
            changed = true;
            walk_was_going = read_range(working_copy, last.start, last.size) == range_of(original, last);
        };
        const Outcome outcome = run_program(remint_path(), {"big.sb7", "edit.bin"}, folder.path(), options);
        ASSERT_TRUE(changed) << "the change was never made";
        ASSERT_TRUE(file_exists(working_copy)) << outcome.output << outcome.errors;
        const Bytes left = read_file(working_copy);

        if (outcome.exit_code == 0 && ends_with(outcome.output, complete) && left == patched) {
            // The copy may have taken the changed byte, which the patch
            // makes the image's again: then the reports are of that file.
            const std::string of_original =
                report_mismatch(outcome.errors, remint_report_starts(original, image, "big.sb7", "edit.bin"));
            EXPECT_TRUE(
                of_original.empty() ||
                report_mismatch(outcome.errors, remint_report_starts(changed_file(c.change, original, records),
                                                                     image, "big.sb7", "edit.bin"))
                    .empty())
                << of_original;
            if (copy_was_whole && walk_was_going) ++during_walk;
            ++as_copied_before;
            continue;
        }
        ++as_changed;
        EXPECT_FALSE(copy_was_whole) << "a change after the copy reached the result:\n" << outcome.output;
        // The change came before the copy took those bytes. A truncation
        // while the kernel copied leaves a longer prefix of the original,
        // one byte longer if it ended just short of a checksum, which the
        // walk then appends.
        const Bytes after = changed_file(c.change, original, records);
        Made made{patched_records(after, image), c.changed_end};
        Bytes source = after;
        if (c.change == Change::truncated_at_the_middle_record && left.size() > after.size() &&
            left.size() < original.size()) {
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
            EXPECT_EQ(report_mismatch(outcome.errors, remint_report_starts(source, image, "big.sb7", "edit.bin")),
                      "");
        } else {
            EXPECT_NE(outcome.errors.find("remint: updated.sb7: incomplete: "), std::string::npos)
                << outcome.errors;
        }
        EXPECT_TRUE(left == made.file) << "updated.sb7 (" << left.size()
                                       << " bytes) is neither the patched original nor the patched "
                                       << "changed file";
    }
    if (c.once_copied) {
        EXPECT_GT(during_walk, 0) << "no change came while the walk was going";
    }
    std::printf("%s: %d runs patched the file as it was (%d changed during the walk), %d the changed one\n", c.name,
                as_copied_before, during_walk, as_changed);
}

INSTANTIATE_TEST_SUITE_P(
    Busy, RemintOriginalChanges,
    testing::Values(OriginalChange{"data_byte_of_last_record_during_walk", Change::data_byte_of_last_record,
                                   WalkEnd::end_record, true},
                    OriginalChange{"middle_record_broken_during_walk", Change::middle_record_no_longer_a_record,
                                   WalkEnd::rejected, true},
                    OriginalChange{"truncated_during_walk", Change::truncated_at_the_middle_record,
                                   WalkEnd::end_of_file, true},
                    OriginalChange{"data_byte_of_last_record_at_listing", Change::data_byte_of_last_record,
                                   WalkEnd::end_record, false},
                    OriginalChange{"middle_record_broken_at_listing", Change::middle_record_no_longer_a_record,
                                   WalkEnd::rejected, false},
                    OriginalChange{"truncated_at_listing", Change::truncated_at_the_middle_record,
                                   WalkEnd::end_of_file, false}),
    test_support::CaseName());

// ------------------------------------------- two runs of remint in one folder

constexpr const char *refused_end = "wait\nupdated.sb7 is in use by another run! Nothing written.\n";
constexpr const char *refusal_reason =
    "remint: updated.sb7: another run holds its lock; wait for it, or write elsewhere with -o\n";

struct RunPair {
    const char *name;
    bool two_record_files; // otherwise one record file and two images
};

void PrintTo(const RunPair &c, std::ostream *out) { *out << c.name; }

constexpr int pairs_per_case = 4;

// Started at the same moment on 32 MiB files, the two runs overlap: one
// takes the lock and finishes, the other is refused and writes nothing, so
// updated.sb7 is exactly the winner's whole result. Two runs that happen
// not to overlap both finish, the later one's result standing.
class RemintRunPairs : public testing::TestWithParam<RunPair> {};

TEST_P(RemintRunPairs, OneWinsTheOtherWritesNothing) {
    const RunPair &c = GetParam();
    TempFolder folder;
    const Bytes first_records = big_records(32, 7);
    const Bytes second_records = c.two_record_files ? big_records(32, 8) : first_records;
    const Bytes first_image = random_image(1), second_image = random_image(2);
    write_file(folder / "one.sb7", first_records);
    if (c.two_record_files) write_file(folder / "two.sb7", second_records);
    write_file(folder / "one.bin", first_image);
    write_file(folder / "two.bin", second_image);
    const std::vector<std::string> arguments[2] = {{"one.sb7", "one.bin"},
                                                   {c.two_record_files ? "two.sb7" : "one.sb7", "two.bin"}};
    const Bytes results[2] = {patched_records(first_records, first_image),
                              patched_records(second_records, second_image)};

    int refusals = 0;
    for (int pair = 0; pair < pairs_per_case; ++pair) {
        SCOPED_TRACE("pair " + std::to_string(pair));
        fs::remove(folder / "updated.sb7");
        const auto before = snapshot(folder.path());
        Outcome outcomes[2];
        std::atomic<int> ready{0};
        const auto run = [&](int which) {
            ++ready;
            while (ready < 2) std::this_thread::yield();
            outcomes[which] = run_program(remint_path(), arguments[which], folder.path(), "", 120);
        };
        std::thread first(run, 0), second(run, 1);
        first.join();
        second.join();

        std::vector<int> winners;
        for (int which = 0; which < 2; ++which) {
            const Outcome &outcome = outcomes[which];
            if (outcome.exit_code == 0) {
                EXPECT_TRUE(ends_with(outcome.output, complete)) << outcome.output;
                EXPECT_EQ(report_mismatch(outcome.errors,
                                          remint_report_starts(which == 0 ? first_records : second_records,
                                                               which == 0 ? first_image : second_image,
                                                               arguments[which][0], arguments[which][1])),
                          "");
                winners.push_back(which);
            } else {
                EXPECT_EQ(outcome.exit_code, 1) << outcome.output << outcome.errors;
                EXPECT_TRUE(ends_with(outcome.output, refused_end)) << outcome.output;
                EXPECT_EQ(outcome.errors, refusal_reason);
                ++refusals;
            }
        }
        ASSERT_FALSE(winners.empty()) << "both runs were refused";
        const Bytes left = read_file(folder / "updated.sb7");
        const bool whole_result = left == results[winners[0]] || (winners.size() == 2 && left == results[1]);
        EXPECT_TRUE(whole_result) << "updated.sb7 is not one finished run's result";
        auto after = snapshot(folder.path());
        after.erase("updated.sb7");
        EXPECT_EQ(after, before);
    }
    EXPECT_GT(refusals, 0) << "no two runs overlapped";
}

INSTANTIATE_TEST_SUITE_P(Busy, RemintRunPairs,
                         testing::Values(RunPair{"one_record_file_two_images", false},
                                         RunPair{"two_record_files", true}),
                         test_support::CaseName());

// Another process holding the lock for as long as it likes: remint must
// leave its file alone entirely, its bytes and its time of change.
TEST(RemintLock, HeldByAnotherProcessLeavesTheFileUntouched) {
    TempFolder folder;
    const Bytes records = generator::sample_records();
    write_file(folder / "rom.sb7", records);
    write_file(folder / "rom.bin", random_image(3));
    const Bytes held_bytes(300, 'H');
    write_file(folder / "updated.sb7", held_bytes);
    const int held = ::open((folder / "updated.sb7").c_str(), O_RDWR | O_CLOEXEC);
    ASSERT_GE(held, 0) << std::strerror(errno);
    ASSERT_EQ(::flock(held, LOCK_EX), 0) << std::strerror(errno);
    struct stat held_before {};
    ASSERT_EQ(::fstat(held, &held_before), 0);
    const auto before = snapshot(folder.path());

    const Outcome outcome = run_program(remint_path(), {"rom.sb7", "rom.bin"}, folder.path());
    struct stat held_after {};
    ASSERT_EQ(::fstat(held, &held_after), 0);
    ::close(held);

    EXPECT_EQ(outcome.exit_code, 1);
    EXPECT_TRUE(ends_with(outcome.output, refused_end)) << outcome.output;
    EXPECT_EQ(outcome.errors, refusal_reason);
    EXPECT_EQ(snapshot(folder.path()), before);
    EXPECT_EQ(held_after.st_mtim.tv_sec, held_before.st_mtim.tv_sec);
    EXPECT_EQ(held_after.st_mtim.tv_nsec, held_before.st_mtim.tv_nsec);
}

// ------------------------------------------- signals ignored from the start

struct IgnoredSignal {
    const char *name;
    bool remint; // otherwise unmint
    std::vector<int> ignored;
    int signal;
};

void PrintTo(const IgnoredSignal &c, std::ostream *out) { *out << c.name; }

// A signal the program found ignored (nohup, `trap ''`, a parent that
// ignores the break key) is no reason to stop: each run must finish as an
// undisturbed one does. The signal is sent at once or some milliseconds
// after the line that starts the work (unmint walks 64 MiB in about 15 ms);
// one of the runs must be seen to have it come before the work was done.
class IgnoredSignals : public testing::TestWithParam<IgnoredSignal> {};

TEST_P(IgnoredSignals, StayIgnored) {
    const IgnoredSignal &c = GetParam();
    TempFolder folder;
    const Bytes records = big_records(64);
    const Bytes image = random_image(5);
    const std::vector<RecordSpan> spans = data_records(records);
    write_file(folder / "big.sb7", records);
    if (c.remint) write_file(folder / "edit.bin", image);
    const std::string result = folder / (c.remint ? "updated.sb7" : "big.bin");
    const Bytes expected = c.remint ? patched_records(records, image) : image_of(records, 0xFF);

    int came_early = 0;
    for (const auto delay : {0ms, 0ms, 5ms, 20ms, 40ms}) {
        SCOPED_TRACE("signal " + std::to_string(delay.count()) + " ms after the start of the work");
        fs::remove(result);
        bool unfinished = false;
        RunOptions options;
        options.timeout_seconds = 120;
        options.ignored_signals = c.ignored;
        options.signal = c.signal;
        options.signal_after = c.remint ? listed : "Please wait !!! \n";
        options.signal_delay = delay;
        options.action = [&] {
            // unmint writes its image only at the end; remint's last write
            // holds the last record.
            unfinished = c.remint ? read_range(result, spans.back().start, spans.back().size) !=
                                        range_of(expected, spans.back())
                                  : !file_exists(result);
        };
        if (!c.remint) options.input = "2";
        const Outcome outcome = run_program(c.remint ? remint_path() : unmint_path(),
                                            c.remint ? std::vector<std::string>{"big.sb7", "edit.bin"}
                                                     : std::vector<std::string>{"big.sb7"},
                                            folder.path(), options);
        EXPECT_EQ(outcome.exit_code, 0) << outcome.output << outcome.errors;
        EXPECT_TRUE(ends_with(outcome.output, c.remint ? complete : "Please wait !!! \n")) << outcome.output;
        EXPECT_EQ(report_mismatch(outcome.errors, c.remint
                                                      ? remint_report_starts(records, image, "big.sb7", "edit.bin")
                                                      : std::vector<std::string>{"unmint: big.bin: written: "}),
                  "");
        EXPECT_TRUE(read_file(result) == expected);
        if (unfinished) ++came_early;
    }
    EXPECT_GT(came_early, 0) << "every signal came after the work was done";
}

INSTANTIATE_TEST_SUITE_P(Busy, IgnoredSignals,
                         testing::Values(IgnoredSignal{"remint_nohup_sighup", true, {SIGHUP}, SIGHUP},
                                         IgnoredSignal{"remint_trap_sigint", true, {SIGINT}, SIGINT},
                                         IgnoredSignal{
                                             "remint_trap_sigterm_and_sigint", true, {SIGINT, SIGTERM}, SIGTERM},
                                         IgnoredSignal{"unmint_nohup_sighup", false, {SIGHUP}, SIGHUP},
                                         IgnoredSignal{"unmint_trap_sigint", false, {SIGINT}, SIGINT}),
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
// program at the first write past it; the program ignores it itself, so
// the write fails and it takes the error stop for a full disk, leaving the
// bytes that fitted.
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
    const Bytes whole = c.remint ? records : image_of(records, 0x00);
    const Bytes left = read_file(folder / result);
    // ext4 writes up to the limit; a file system that clones may stop short.
    EXPECT_LE(left.size(), c.limit);
    EXPECT_TRUE(c.remint || left.size() == c.limit) << left.size();
    EXPECT_TRUE(std::equal(left.begin(), left.end(), whole.begin())) << "not a prefix of the whole result";
    auto after = snapshot(folder.path());
    before.erase(result);
    after.erase(result);
    EXPECT_EQ(after, before);
}

INSTANTIATE_TEST_SUITE_P(Busy, FileSizeLimits,
                         testing::Values(SizeLimit{"remint_copy_of_one_mebibyte", true, 1, 100000,
                                                   "wait\nRuntime error 101 at 0003:0007.\n",
                                                   "remint: updated.sb7: File too large\n"},
                                         SizeLimit{"unmint_image_write", false, 0, 1000,
                                                   "Please wait !!! \nRuntime error 101 at 0002:0004.\n",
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
        after.erase(fs::path(result).filename().string());
        after.erase(fs::path(backup).filename().string());
        auto before_result = before;
        before_result.erase(fs::path(result).filename().string());
        EXPECT_EQ(after, before_result);
        if (c.remint && outcome.errors == program + ": Out of memory\n") {
            EXPECT_TRUE(read_file(result) == earlier) << "an earlier result was touched before the copy";
            EXPECT_FALSE(file_exists(backup));
        } else if (c.remint) {
            EXPECT_TRUE(file_exists(backup) && read_file(backup) == earlier) << "the earlier result is not kept";
        }
        if (outcome.exit_code == 0) {
            ++completed;
            EXPECT_TRUE(ends_with(outcome.output, c.remint ? complete : "Please wait !!! \n")) << outcome.output;
            const std::string kept =
                "remint: updated.sb7: the earlier copy, which differs from rom.sb7, is kept as "
                "updated.sb7~\n";
            EXPECT_EQ(report_mismatch(c.remint && outcome.errors.rfind(kept, 0) == 0
                                          ? outcome.errors.substr(kept.size())
                                          : outcome.errors,
                                      c.remint ? remint_report_starts(records, image, "rom.sb7", "rom.bin")
                                               : std::vector<std::string>{"unmint: rom.bin: written: "}),
                      "");
            EXPECT_TRUE(read_file(result) == finished);
            continue;
        }
        ++stopped;
        ASSERT_EQ(outcome.exit_code, 203) << outcome.output << outcome.errors;
        EXPECT_TRUE(ends_with(outcome.output, "\nRuntime error 203 at 0005:0008.\n")) << outcome.output;
        // remint stopped after its copy also says how far the patch got.
        const std::string out_of_memory = program + ": Out of memory\n";
        const std::string kept =
            "remint: updated.sb7: the earlier copy, which differs from rom.sb7, is kept as updated.sb7~\n";
        EXPECT_TRUE(
            outcome.errors == out_of_memory || outcome.errors == kept + out_of_memory ||
            (c.remint &&
             outcome.errors.rfind(kept + "remint: updated.sb7: incomplete: the records from offset ", 0) == 0 &&
             ends_with(outcome.errors, " on are not patched\n" + out_of_memory)))
            << outcome.errors;
        if (!file_exists(result) || read_file(result) == earlier) continue;
        // remint may stop after its copy; unmint writes its image whole or not at all.
        EXPECT_TRUE(c.remint ? is_patched_prefix(records, finished, read_file(result), spans)
                             : read_file(result) == finished)
            << describe(result);
    }
    std::printf("%s: %d limits stopped for memory, %d finished\n", c.name, stopped, completed);
    EXPECT_GT(stopped, 0) << "no limit was low enough to matter";
    EXPECT_GT(completed, 0) << "no limit was high enough to finish";
}

INSTANTIATE_TEST_SUITE_P(Busy, MemoryLimits,
                         testing::Values(MemoryLimit{"remint", true}, MemoryLimit{"unmint", false}),
                         test_support::CaseName());

} // namespace
