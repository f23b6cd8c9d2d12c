// Real faults under the built programs: full disks, refused folders and
// files, names that reach folders, FIFOs, sockets or devices, and signals
// in the middle of the work. Each case checks the exit code, the exact last
// lines on standard output, the one line on standard error and every entry
// of the folder afterwards.
//
// Refusals by file mode: root passes every mode check, and the tests run as
// root in CI, where no read-only file system can be mounted. The cases that
// rely on a mode therefore run the program as "nobody" when the tests run as
// root (RunOptions::unprivileged), from a copy that "nobody" can reach; as
// an ordinary user they run as that user, whom the modes stop alike.
#include "program/error_stop.hpp"
#include "tests/support/case_name.hpp"
#include "tests/support/folder_snapshot.hpp"
#include "tests/support/posix_files.hpp"
#include "tests/support/records.hpp"
#include "tests/support/report_lines.hpp"
#include "tests/support/run_program.hpp"
#include "tests/support/screen_text.hpp"
#include "tools/record_generator.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <tuple>
#include <unistd.h>

namespace {

using namespace test_support;
namespace fs = std::filesystem;

// remint's last line before it copies and patches.
const std::string update_started = line(remint_listing("", "").back());

// ---------------------------------------------------------------- unmint

// What is left under the image name when unmint has ended.
enum class ImageLeft {
    nothing,   // no entry of that name
    as_it_was, // whatever stood there before, unchanged
    written,   // a file: the first `bytes_left` bytes of the extracted image
    fill_only, // a file: 131,072 fill bytes
};

struct UnmintFault {
    const char *name;
    const char *argument; // the record file's name
    const char *image_name;
    void (*arrange)(const std::string &folder); // rom.sb7 (the sample) is already there
    int exit_code;
    std::string output_end; // the last lines on standard output
    const char *complaint;  // standard error, without "unmint: " and the line end, or "" for none
    ImageLeft left;
    std::size_t bytes_left = 0;
    bool unprivileged = false;
    std::uint64_t file_size_limit = 0;
    const char *complaint_after = ""; // a second line of standard error, likewise
};

void PrintTo(const UnmintFault &c, std::ostream *out) { *out << c.name; }

class UnmintFaults : public testing::TestWithParam<UnmintFault> {};

TEST_P(UnmintFaults, StopsCleanlyAndLeavesTheFilesAsDescribed) {
    const UnmintFault &c = GetParam();
    TempFolder folder;
    const Bytes records = generator::sample_records();
    write_file(folder / "rom.sb7", records);
    set_mode(folder / "rom.sb7", 0644);
    if (c.unprivileged) set_mode(folder.path(), 0777);
    c.arrange(folder.path());
    auto before = snapshot(folder.path());

    RunOptions options;
    options.input = "1"; // fill 0x00
    options.timeout_seconds = 20;
    options.unprivileged = c.unprivileged;
    options.file_size_limit = c.file_size_limit;
    const Outcome outcome = run_program(unmint_path(), {c.argument}, folder.path(), options);
    SKIP_IF_NOT_RUN_UNPRIVILEGED(outcome, options);

    EXPECT_EQ(outcome.exit_code, c.exit_code);
    EXPECT_TRUE(ends_with(outcome.output, c.output_end)) << outcome.output;
    EXPECT_EQ(outcome.errors, (*c.complaint ? complaint("unmint", c.complaint) : "") +
                                  (*c.complaint_after ? complaint("unmint", c.complaint_after) : ""));

    auto after = snapshot(folder.path());
    switch (c.left) {
    case ImageLeft::nothing:
    case ImageLeft::as_it_was: EXPECT_EQ(after, before); break;
    case ImageLeft::written:
    case ImageLeft::fill_only: {
        EXPECT_TRUE(is_regular_file(folder / c.image_name)) << describe(folder / c.image_name);
        const Bytes image = c.left == ImageLeft::fill_only ? Bytes(image_bytes, 0x00) : image_of(records, 0x00);
        const Bytes left = read_file(folder / c.image_name);
        EXPECT_TRUE(left == first_bytes(image, c.left == ImageLeft::fill_only ? image_bytes : c.bytes_left))
            << "the image file holds " << left.size() << " bytes, not the expected ones";
        before.erase(c.image_name);
        after.erase(c.image_name);
        EXPECT_EQ(after, before);
        break;
    }
    }
    if (c.left == ImageLeft::nothing) {
        EXPECT_FALSE(file_exists(folder / c.image_name));
    }
}

INSTANTIATE_TEST_SUITE_P(
    Faults, UnmintFaults,
    testing::Values(
        UnmintFault{"image_is_a_link_to_dev_full", "rom.sb7", "rom.bin",
                    [](const std::string &f) { make_link("/dev/full", join(f, "rom.bin")); }, 101,
                    unmint_wait + runtime_error("101", "0002:0004"), "rom.bin: No space left on device",
                    ImageLeft::as_it_was},
        // The disk fills after the first 4 KiB of the image.
        UnmintFault{"image_write_meets_a_full_disk", "rom.sb7", "rom.bin", [](const std::string &) {}, 101,
                    unmint_wait + runtime_error("101", "0002:0004"), "rom.bin: File too large", ImageLeft::written,
                    4096, false, 4096},
        UnmintFault{"read_only_folder", "rom.sb7", "rom.bin", [](const std::string &f) { set_mode(f, 0555); }, 5,
                    unmint_wait + runtime_error("005", "0002:0002"), "rom.bin: Permission denied",
                    ImageLeft::nothing, 0, true},
        UnmintFault{"read_only_image_file", "rom.sb7", "rom.bin",
                    [](const std::string &f) {
                        // What the record file gives, so that no backup is due.
                        write_file(join(f, "rom.bin"), image_of(generator::sample_records(), 0x00));
                        set_mode(join(f, "rom.bin"), 0444);
                    },
                    5, unmint_wait + runtime_error("005", "0002:0002"), "rom.bin: Permission denied",
                    ImageLeft::as_it_was, 0, true},
        // The image would mix with the program's own lines: refused, nothing written.
        UnmintFault{"image_is_a_link_to_dev_stdout", "rom.sb7", "rom.bin",
                    [](const std::string &f) { make_link("/dev/stdout", join(f, "rom.bin")); }, 1,
                    unmint_wait + line("The image name rom.bin is where messages go! Nothing written."),
                    "rom.bin: standard output or standard error goes there, so the program's own lines "
                    "would end up in the image",
                    ImageLeft::as_it_was},
        UnmintFault{"image_is_a_link_to_dev_null", "rom.sb7", "rom.bin",
                    [](const std::string &f) { make_link("/dev/null", join(f, "rom.bin")); }, 0, unmint_wait,
                    "rom.bin: written: the data of 6 data records, 0x00 wherever none reaches",
                    ImageLeft::as_it_was},
        // An edited image whose backup cannot be made: the image is not touched.
        UnmintFault{"backup_of_an_edited_image_cannot_be_made", "rom.sb7", "rom.bin",
                    [](const std::string &f) {
                        write_file(join(f, "rom.bin"), Bytes(100, 0x5A));
                        set_mode(join(f, "rom.bin"), 0666);
                        set_mode(f, 0555);
                    },
                    5, unmint_wait + runtime_error("005", "0002:0002"), "rom.bin~: Permission denied",
                    ImageLeft::as_it_was, 0, true},
        UnmintFault{"image_name_is_a_folder", "rom.sb7", "rom.bin",
                    [](const std::string &f) {
                        make_folder(join(f, "rom.bin"));
                        write_file(join(f, "rom.bin/kept"), Bytes{1, 2, 3});
                    },
                    5, unmint_wait + runtime_error("005", "0002:0002"), "rom.bin: Is a directory",
                    ImageLeft::as_it_was},
        UnmintFault{"image_name_is_a_fifo", "rom.sb7", "rom.bin",
                    [](const std::string &f) { make_fifo(join(f, "rom.bin")); }, 5,
                    unmint_wait + runtime_error("005", "0002:0002"), "rom.bin: Not a regular file",
                    ImageLeft::as_it_was},
        UnmintFault{"image_name_is_a_socket", "rom.sb7", "rom.bin",
                    [](const std::string &f) { make_socket(join(f, "rom.bin")); }, 5,
                    unmint_wait + runtime_error("005", "0002:0002"), "rom.bin: Not a regular file",
                    ImageLeft::as_it_was},
        // Opened without waiting for a writer, so no hang.
        UnmintFault{"record_file_is_a_fifo", "rec.sb7", "rec.bin",
                    [](const std::string &f) { make_fifo(join(f, "rec.sb7")); }, 5,
                    unmint_wait + runtime_error("005", "0001:0001"), "rec.sb7: Not a regular file",
                    ImageLeft::nothing},
        UnmintFault{"record_file_is_a_socket", "rec.sb7", "rec.bin",
                    [](const std::string &f) { make_socket(join(f, "rec.sb7")); }, 5,
                    unmint_wait + runtime_error("005", "0001:0001"), "rec.sb7: Not a regular file",
                    ImageLeft::nothing},
        // An endless device: the first byte already rejects it.
        UnmintFault{"record_file_is_an_endless_device", "zero.sb7", "zero.bin",
                    [](const std::string &f) { make_link("/dev/zero", join(f, "zero.sb7")); }, 1,
                    unmint_wait + unmint_rejected, "zero.sb7: no valid record at offset 0", ImageLeft::fill_only, 0,
                    false, 0, "zero.bin: holds only the records before offset 0"},
        UnmintFault{"record_file_unreadable", "rom.sb7", "rom.bin",
                    [](const std::string &f) { set_mode(join(f, "rom.sb7"), 0); }, 5,
                    unmint_wait + runtime_error("005", "0001:0001"), "rom.sb7: Permission denied",
                    ImageLeft::nothing, 0, true},
        UnmintFault{"path_through_a_file", "rom.sb7/rom.sb7", "rom.sb7/rom.bin", [](const std::string &) {}, 3,
                    unmint_wait + runtime_error("003", "0001:0001"), "rom.sb7/rom.sb7: Not a directory",
                    ImageLeft::nothing}),
    test_support::CaseName());

// ---------------------------------------------------------------- remint

// What is left under "updated.sb7" when remint has ended.
enum class CopyLeft {
    nothing,
    as_it_was,
    copied,         // a file: the first `bytes_left` bytes of the record file
    copied_in_part, // a file: a prefix of the record file, at most `bytes_left` bytes
    patched,        // a file: the first `bytes_left` bytes of the fully patched file
};

struct RemintFault {
    const char *name;
    // rom.sb7 (the sample) and rom.bin (an edited image of it) are already there.
    void (*arrange)(const std::string &folder);
    int exit_code;
    std::string output_end;
    const char *complaint; // standard error without "remint: ", or "" for none
    CopyLeft left;
    std::size_t bytes_left = 0; // 0: all of it
    bool unprivileged = false;
    std::uint64_t file_size_limit = 0;
    const char *note_before = ""; // a line of standard error before the complaint, likewise
};

void PrintTo(const RemintFault &c, std::ostream *out) { *out << c.name; }

class RemintFaults : public testing::TestWithParam<RemintFault> {};

const std::string abort_notice = text(remint_abort);
const std::string not_a_file = line("updated.sb7 is no file to write the copy into! Nothing written.");
const char *const not_a_file_reason = "updated.sb7: the copy is read back as it is patched, so it must be a file; "
                                      "this name stands for a device, a pipe or a folder";

TEST_P(RemintFaults, StopsCleanlyAndLeavesTheFilesAsDescribed) {
    const RemintFault &c = GetParam();
    TempFolder folder;
    const Bytes sample = generator::sample_records();
    Bytes edited = image_of(sample, 0xFF);
    for (std::size_t i = 0; i < edited.size(); i += 3) edited[i] ^= 0xA5;
    write_file(folder / "rom.sb7", sample);
    write_file(folder / "rom.bin", edited);
    set_mode(folder / "rom.sb7", 0644);
    set_mode(folder / "rom.bin", 0644);
    if (c.unprivileged) set_mode(folder.path(), 0777);
    c.arrange(folder.path());
    // The arrangement may have changed the record file, or made it unreadable.
    const bool readable = is_regular_file(folder / "rom.sb7") && ::access((folder / "rom.sb7").c_str(), R_OK) == 0;
    const Bytes records = readable ? read_file(folder / "rom.sb7") : sample;
    auto before = snapshot(folder.path());

    RunOptions options;
    options.timeout_seconds = 20;
    options.unprivileged = c.unprivileged;
    options.file_size_limit = c.file_size_limit;
    const Outcome outcome = run_program(remint_path(), {"rom.sb7", "rom.bin"}, folder.path(), options);
    SKIP_IF_NOT_RUN_UNPRIVILEGED(outcome, options);

    EXPECT_EQ(outcome.exit_code, c.exit_code);
    EXPECT_TRUE(ends_with(outcome.output, c.output_end)) << outcome.output;
    EXPECT_EQ(outcome.errors, (*c.note_before ? complaint("remint", c.note_before) : "") +
                                  (*c.complaint ? complaint("remint", c.complaint) : ""));

    auto after = snapshot(folder.path());
    if (c.left != CopyLeft::nothing && c.left != CopyLeft::as_it_was) {
        EXPECT_TRUE(is_regular_file(folder / "updated.sb7")) << describe(folder / "updated.sb7");
        const Bytes whole = c.left == CopyLeft::patched ? patched_records(records, edited) : records;
        const Bytes left = read_file(folder / "updated.sb7");
        const std::size_t length = c.left == CopyLeft::copied_in_part ? std::min(left.size(), c.bytes_left)
                                   : c.bytes_left                     ? c.bytes_left
                                                                      : whole.size();
        EXPECT_TRUE(left == first_bytes(whole, length))
            << "updated.sb7 holds " << left.size() << " bytes, not the expected ones";
        before.erase("updated.sb7");
        after.erase("updated.sb7");
    }
    EXPECT_EQ(after, before);
    if (c.left == CopyLeft::nothing) {
        EXPECT_FALSE(file_exists(folder / "updated.sb7"));
    }
}

INSTANTIATE_TEST_SUITE_P(
    Faults, RemintFaults,
    testing::Values(
        // Only a file can hold the copy: anything else is refused before it is opened.
        RemintFault{"working_copy_is_a_link_to_dev_full",
                    [](const std::string &f) { make_link("/dev/full", join(f, "updated.sb7")); }, 1,
                    update_started + not_a_file, not_a_file_reason, CopyLeft::as_it_was},
        // The disk fills halfway through the copy of the 174-byte sample.
        // ext4 copies up to the limit; a file system that clones may stop
        // short of it.
        RemintFault{"copy_meets_a_full_disk", [](const std::string &) {}, 101,
                    update_started + runtime_error("101", "0003:0007"), "updated.sb7: File too large",
                    CopyLeft::copied_in_part, 87, false, 87},
        RemintFault{"read_only_folder", [](const std::string &f) { set_mode(f, 0555); }, 5,
                    update_started + runtime_error("005", "0003:0002"),
                    "updated.sb7: Permission denied; write the copy elsewhere with -o", CopyLeft::nothing, 0, true},
        RemintFault{"read_only_working_copy",
                    [](const std::string &f) {
                        write_file(join(f, "updated.sb7"), Bytes(40, 'S'));
                        set_mode(join(f, "updated.sb7"), 0444);
                    },
                    5, update_started + runtime_error("005", "0003:0002"),
                    "updated.sb7: Permission denied; write the copy elsewhere with -o", CopyLeft::as_it_was, 0,
                    true},
        RemintFault{"working_copy_is_a_folder", [](const std::string &f) { make_folder(join(f, "updated.sb7")); },
                    1, update_started + not_a_file, not_a_file_reason, CopyLeft::as_it_was},
        RemintFault{"working_copy_is_a_fifo", [](const std::string &f) { make_fifo(join(f, "updated.sb7")); }, 1,
                    update_started + not_a_file, not_a_file_reason, CopyLeft::as_it_was},
        RemintFault{"working_copy_is_a_socket", [](const std::string &f) { make_socket(join(f, "updated.sb7")); },
                    1, update_started + not_a_file, not_a_file_reason, CopyLeft::as_it_was},
        // Found by the search (it is a file), refused at the open, before the copy.
        RemintFault{"image_unreadable", [](const std::string &f) { set_mode(join(f, "rom.bin"), 0); }, 5,
                    update_started + runtime_error("005", "0002:0001"), "rom.bin: Permission denied",
                    CopyLeft::nothing, 0, true},
        // Each failure before the copy leaves an earlier result as it was.
        RemintFault{"image_unreadable_keeps_an_earlier_copy",
                    [](const std::string &f) {
                        set_mode(join(f, "rom.bin"), 0);
                        write_file(join(f, "updated.sb7"), Bytes{'S', '7', 'o', 'l', 'd'});
                        set_mode(join(f, "updated.sb7"), 0666);
                    },
                    5, update_started + runtime_error("005", "0002:0001"), "rom.bin: Permission denied",
                    CopyLeft::as_it_was, 0, true},
        RemintFault{"image_short_keeps_an_earlier_copy",
                    [](const std::string &f) {
                        write_file(join(f, "rom.bin"), Bytes(131000, 0xFF));
                        write_file(join(f, "updated.sb7"), Bytes{'S', '7', 'o', 'l', 'd'});
                    },
                    100, update_started + runtime_error("100", "0002:0003"),
                    "rom.bin: holds only 131000 bytes, 72 fewer than 131072", CopyLeft::as_it_was},
        RemintFault{"working_copy_is_a_link_to_dev_null",
                    [](const std::string &f) { make_link("/dev/null", join(f, "updated.sb7")); }, 1,
                    update_started + not_a_file, not_a_file_reason, CopyLeft::as_it_was},
        // Standard output is a pipe to the test.
        RemintFault{"working_copy_is_a_link_to_dev_stdout",
                    [](const std::string &f) { make_link("/dev/stdout", join(f, "updated.sb7")); }, 1,
                    update_started + not_a_file, not_a_file_reason, CopyLeft::as_it_was},
        // The backup of an earlier copy cannot be made: the copy stays untouched.
        RemintFault{"backup_cannot_be_made",
                    [](const std::string &f) {
                        write_file(join(f, "updated.sb7"), Bytes{'S', '7', 'o', 'l', 'd'});
                        make_folder(join(f, "updated.sb7~"));
                    },
                    5, update_started + runtime_error("005", "0003:0002"),
                    "updated.sb7~: Is a directory; write the copy elsewhere with -o", CopyLeft::as_it_was},
        RemintFault{"record_file_unreadable", [](const std::string &f) { set_mode(join(f, "rom.sb7"), 0); }, 5,
                    update_started + runtime_error("005", "0001:0001"), "rom.sb7: Permission denied",
                    CopyLeft::nothing, 0, true},
        // Only regular files are found, so a device never reaches an open.
        RemintFault{"image_is_a_device",
                    [](const std::string &f) {
                        fs::remove(join(f, "rom.bin"));
                        make_link("/dev/zero", join(f, "rom.bin"));
                    },
                    1, abort_notice, "rom.bin: names a folder or a device, not an ordinary file",
                    CopyLeft::nothing}),
    test_support::CaseName());

// ------------------------------------------- remint, full disk while copying by blocks

// A fresh folder on another file system than `near`, or none.
class FolderElsewhere {
  public:
    explicit FolderElsewhere(const std::string &near) {
        struct stat here {
        }, there{};
        if (::stat(near.c_str(), &here) != 0 || ::stat("/dev/shm", &there) != 0 || !S_ISDIR(there.st_mode) ||
            here.st_dev == there.st_dev)
            return;
        folder_.emplace("/dev/shm");
    }
    // Empty when there is none.
    std::string path() const { return folder_ ? folder_->path() : ""; }

  private:
    std::optional<TempFolder> folder_;
};

struct BlockCopyFault {
    const char *name;
    std::uint64_t file_size_limit;
    CopyLeft left;
};

void PrintTo(const BlockCopyFault &c, std::ostream *out) { *out << c.name; }

// Across file systems the kernel declines to copy and the working copy is
// made block by block. That is also the only way to let the copy fit and
// the patch meet the full disk: within one file system the kernel's copy
// fails at a file-size limit equal to the file's size, with nothing left to
// copy.
class RemintFullDiskCopyingByBlocks : public testing::TestWithParam<BlockCopyFault> {};

TEST_P(RemintFullDiskCopyingByBlocks, KeepsEveryByteWrittenBefore) {
    const BlockCopyFault &c = GetParam();
    TempFolder folder;
    const FolderElsewhere elsewhere(folder.path());
    if (elsewhere.path().empty()) GTEST_SKIP() << "no second file system for the record file";
    // The sample without its end record and without its last checksum
    // byte: the patch makes the working copy one byte longer than this.
    Bytes records = generator::sample_records();
    records.resize(records.size() - 9);
    Bytes edited = image_of(records, 0x00);
    for (auto &byte : edited) byte = static_cast<std::uint8_t>(~byte);
    write_file(join(elsewhere.path(), "rom.sb7"), records);
    make_link(join(elsewhere.path(), "rom.sb7"), folder / "rom.sb7");
    write_file(folder / "rom.bin", edited);
    const auto before = snapshot(folder.path());

    RunOptions options;
    options.timeout_seconds = 20;
    options.file_size_limit = c.file_size_limit;
    const Outcome outcome = run_program(remint_path(), {"rom.sb7", "rom.bin"}, folder.path(), options);

    EXPECT_EQ(outcome.exit_code, 101);
    EXPECT_TRUE(ends_with(outcome.output, update_started + runtime_error("101", "0003:0004"))) << outcome.output;
    // A patch cut short says where the unpatched records begin: the last
    // one, whose checksum found no room.
    std::size_t last_record = 0;
    for (const ModelRecord &record : model_walk(records, WalkRules::remint).records) last_record = record.start;
    const std::string incomplete =
        c.left == CopyLeft::patched ? complaint("remint", "updated.sb7: incomplete: the records from offset " +
                                                              std::to_string(last_record) + " on are not patched")
                                    : "";
    EXPECT_EQ(outcome.errors, incomplete + complaint("remint", "updated.sb7: File too large"));
    const Bytes whole = c.left == CopyLeft::copied ? records : patched_records(records, edited);
    EXPECT_TRUE(read_file(folder / "updated.sb7") == first_bytes(whole, c.file_size_limit));
    auto after = snapshot(folder.path());
    after.erase("updated.sb7");
    EXPECT_EQ(after, before);
    EXPECT_TRUE(read_file(join(elsewhere.path(), "rom.sb7")) == records);
}

INSTANTIATE_TEST_SUITE_P(Faults, RemintFullDiskCopyingByBlocks,
                         testing::Values(BlockCopyFault{"disk_fills_during_the_copy", 87, CopyLeft::copied},
                                         // The copy fits exactly; the appended checksum does not.
                                         BlockCopyFault{"disk_fills_during_the_patch", 165, CopyLeft::patched}),
                         test_support::CaseName());

// ---------------------------------------------------------------- signals

struct SignalCase {
    const char *name;
    int signal;
    int exit_code; // 128 + the signal for a death by it
};

void PrintTo(const SignalCase &c, std::ostream *out) { *out << c.name; }

const SignalCase signal_cases[] = {{"sigint", SIGINT, program::code::user_break},
                                   {"sigterm", SIGTERM, 128 + SIGTERM},
                                   {"sighup", SIGHUP, 128 + SIGHUP}};

// The number of leading records patched when `working` is `original` with
// a prefix of its records patched as in `patched`; nothing when it is not.
std::optional<std::size_t> patched_first_bytes(const Bytes &original, const Bytes &patched, const Bytes &working,
                                               const std::vector<std::size_t> &record_starts) {
    if (working.size() != original.size()) return std::nullopt;
    const std::size_t first_difference = static_cast<std::size_t>(
        std::mismatch(working.begin(), working.end(), patched.begin()).first - working.begin());
    if (first_difference == working.size()) return record_starts.size();
    // The record holding the first difference, and all after it, must be
    // as they were.
    const std::size_t holding = static_cast<std::size_t>(
        std::upper_bound(record_starts.begin(), record_starts.end(), first_difference) - record_starts.begin() - 1);
    const auto from = static_cast<std::ptrdiff_t>(record_starts[holding]);
    if (!std::equal(working.begin() + from, working.end(), original.begin() + from)) return std::nullopt;
    return holding;
}

// What a signal at a moment of remint's run must leave.
enum class SignalLeft {
    no_copy_unlisted, // it came before breaks were deferred: the files not even listed
    no_copy,          // it came while the inputs were read: no working copy made
    copy_unpatched,   // the whole copy, none of its records patched yet
    copy_partly,      // the whole copy with some, not all, of its records patched
    finished,         // the break came after the last chance to take it
};

// A moment of a run, as the system call that the run is held at for the
// signal: the nth call on the file, as it is entered or as it returns;
// and what the signal there must leave.
template <class Left> struct Moment {
    const char *name;
    long call;
    const char *file;
    int nth;
    bool on_return;
    Left left;

    SystemCallStop stop_in(const TempFolder &folder) const { return {call, folder / file, nth, on_return}; }
};

template <class Left> void PrintTo(const Moment<Left> &c, std::ostream *out) { *out << c.name; }

template <class Left> using SignalAtMoment = std::tuple<SignalCase, Moment<Left>>;

// The signal's name, then the moment's: sigint_at_taking_the_lock.
struct SignalAtMomentName {
    template <class Left> std::string operator()(const testing::TestParamInfo<SignalAtMoment<Left>> &info) const {
        return std::string(std::get<0>(info.param).name) + "_at_" + std::get<1>(info.param).name;
    }
};

const Moment<SignalLeft> remint_moments[] = {
    {"looking_up_the_image", SYS_newfstatat, "edit.bin", 1, false, SignalLeft::no_copy_unlisted},
    {"opening_the_image", SYS_openat, "edit.bin", 1, false, SignalLeft::no_copy},
    {"taking_the_lock", SYS_flock, "updated.sb7", 1, false, SignalLeft::copy_unpatched},
    {"first_patch_write_done", SYS_pwrite64, "updated.sb7", 1, true, SignalLeft::copy_partly},
    {"fifth_patch_write_done", SYS_pwrite64, "updated.sb7", 5, true, SignalLeft::copy_partly},
    {"closing_the_copy", SYS_close, "updated.sb7", 1, false, SignalLeft::finished},
    // After the closing lines: a break still waits, it does not end a run
    // whose copy is finished.
    {"closing_the_record_file", SYS_close, "big.sb7", 1, false, SignalLeft::finished},
};

// remint defers breaks from just before it opens the record file and takes
// them before the copy and between record writes, so a signal leaves no
// working copy, or the whole copy with a prefix of its records patched and
// the line that says where the unpatched ones begin, or, after the last
// write, the finished file and exit code 0.
class RemintSignals : public testing::TestWithParam<SignalAtMoment<SignalLeft>> {};

TEST_P(RemintSignals, LeaveTheOriginalWithAPrefixOfItsRecordsPatched) {
    const auto &[c, moment] = GetParam();
    TempFolder folder;
    // 16 blocks of the patch's reads, each with records to change.
    const Bytes original = big_records(1);
    const Bytes image = random_image(99);
    write_file(folder / "big.sb7", original);
    write_file(folder / "edit.bin", image);
    const Bytes patched = patched_records(original, image);
    std::vector<std::size_t> record_starts;
    for (const ModelRecord &record : model_walk(original, WalkRules::remint).records)
        record_starts.push_back(record.start);
    const std::string working_copy = folder / "updated.sb7";

    RunOptions options;
    options.signal = c.signal;
    options.stop = moment.stop_in(folder);
    // The copy as the signal finds it: the break is due at the next chance.
    Bytes at_signal;
    options.action = [&] {
        if (file_exists(working_copy)) at_signal = read_file(working_copy);
    };
    const Outcome outcome = run_program(remint_path(), {"big.sb7", "edit.bin"}, folder.path(), options);

    ASSERT_TRUE(outcome.stopped) << "remint never came to the moment";
    EXPECT_EQ(outcome.output.find("Runtime error"), std::string::npos) << outcome.output;
    EXPECT_TRUE(read_file(folder / "big.sb7") == original);
    EXPECT_TRUE(read_file(folder / "edit.bin") == image);
    switch (moment.left) {
    case SignalLeft::no_copy_unlisted:
    case SignalLeft::no_copy:
        EXPECT_EQ(outcome.exit_code, c.exit_code);
        EXPECT_EQ(outcome.errors, "");
        EXPECT_FALSE(file_exists(working_copy));
        if (moment.left == SignalLeft::no_copy)
            EXPECT_TRUE(ends_with(outcome.output, update_started)) << outcome.output;
        else
            EXPECT_EQ(outcome.output.find(update_started), std::string::npos) << outcome.output;
        return;
    case SignalLeft::finished:
        EXPECT_EQ(outcome.exit_code, 0);
        EXPECT_EQ(report_mismatch(outcome.errors, remint_report_starts(original, image, "big.sb7", "edit.bin")),
                  "");
        EXPECT_TRUE(ends_with(outcome.output, update_started + text(remint_complete))) << outcome.output;
        EXPECT_TRUE(read_file(working_copy) == patched);
        return;
    case SignalLeft::copy_unpatched:
    case SignalLeft::copy_partly: break;
    }
    EXPECT_EQ(outcome.exit_code, c.exit_code);
    EXPECT_TRUE(ends_with(outcome.output, update_started)) << outcome.output;
    ASSERT_TRUE(file_exists(working_copy));
    const auto records_patched = patched_first_bytes(original, patched, read_file(working_copy), record_starts);
    ASSERT_TRUE(records_patched) << "updated.sb7 is not the original with a prefix of its records patched";
    if (moment.left == SignalLeft::copy_unpatched) {
        EXPECT_EQ(*records_patched, 0u);
    } else {
        EXPECT_GT(*records_patched, 0u);
        EXPECT_LT(*records_patched, record_starts.size());
        // Held as a write returned, with every record before its end
        // patched: the break comes before the next write.
        EXPECT_TRUE(read_file(working_copy) == at_signal) << "updated.sb7 was written after the break came";
    }
    // The run names a record start before which all is patched, and past
    // which only records that needed no change are patched as well.
    const std::string said_start = "remint: updated.sb7: incomplete: the records from offset ";
    const std::string said_end = line(" on are not patched");
    ASSERT_EQ(outcome.errors.rfind(said_start, 0), 0u) << outcome.errors;
    ASSERT_TRUE(ends_with(outcome.errors, said_end)) << outcome.errors;
    const std::size_t said = std::stoul(outcome.errors.substr(said_start.size()));
    const std::size_t prefix_end =
        *records_patched < record_starts.size() ? record_starts[*records_patched] : original.size();
    EXPECT_LE(said, prefix_end) << outcome.errors;
    EXPECT_TRUE(std::binary_search(record_starts.begin(), record_starts.end(), said))
        << said << " is no record start";
    for (std::size_t record = 0; record < *records_patched; ++record) {
        const std::size_t start = record_starts[record];
        if (start < said) continue;
        const std::size_t end = record + 1 < record_starts.size() ? record_starts[record + 1] : original.size();
        EXPECT_TRUE(std::equal(original.begin() + static_cast<std::ptrdiff_t>(start),
                               original.begin() + static_cast<std::ptrdiff_t>(end),
                               patched.begin() + static_cast<std::ptrdiff_t>(start)))
            << "the record at " << start << " is patched, but said to be unpatched";
    }
}

INSTANTIATE_TEST_SUITE_P(Faults, RemintSignals,
                         testing::Combine(testing::ValuesIn(signal_cases), testing::ValuesIn(remint_moments)),
                         SignalAtMomentName());

// What a signal at a moment of unmint's run must leave.
enum class ImageAfterSignal {
    none,         // it came while the records were read: no image
    whole_killed, // it came while the image was made: the whole image, then the signal's end
    finished,     // after the last chance to take it: the whole image and exit code 0
};

const Moment<ImageAfterSignal> unmint_moments[] = {
    {"first_read_of_the_records", SYS_read, "big.sb7", 1, false, ImageAfterSignal::none},
    {"tenth_read_of_the_records", SYS_read, "big.sb7", 10, false, ImageAfterSignal::none},
    // Between the creation of the image and its one write: only a break
    // that waits leaves it whole.
    {"image_just_created", SYS_openat, "big.bin", 1, true, ImageAfterSignal::whole_killed},
    {"writing_the_image", SYS_write, "big.bin", 1, false, ImageAfterSignal::whole_killed},
    {"closing_the_image", SYS_close, "big.bin", 1, false, ImageAfterSignal::whole_killed},
    // After the line that says the image is written: a break still waits.
    {"closing_the_record_file", SYS_close, "big.sb7", 1, false, ImageAfterSignal::finished},
};

// unmint walks the whole record file before it creates the image, and
// defers breaks around its creation and its write: a signal during the
// walk ends it by that signal, silently and with no image; one while the
// image is made ends it so only once the whole image is written; no moment
// may leave a partial image.
class UnmintSignals : public testing::TestWithParam<SignalAtMoment<ImageAfterSignal>> {};

TEST_P(UnmintSignals, LeaveNoImageOrAWholeOne) {
    const auto &[c, moment] = GetParam();
    TempFolder folder;
    // Ten reads of the walk and more.
    const Bytes records = big_records(1);
    write_file(folder / "big.sb7", records);
    const Bytes image = image_of(records, 0xFF);
    const std::string image_file = folder / "big.bin";
    std::size_t data_records = 0;
    for_each_data_record(records, [&](std::size_t, std::uint8_t, std::uint32_t) { ++data_records; });

    RunOptions options;
    options.input = "2";
    options.signal = c.signal;
    options.stop = moment.stop_in(folder);
    const Outcome outcome = run_program(unmint_path(), {"big.sb7"}, folder.path(), options);

    ASSERT_TRUE(outcome.stopped) << "unmint never came to the moment";
    EXPECT_TRUE(ends_with(outcome.output, unmint_wait)) << outcome.output;
    EXPECT_TRUE(read_file(folder / "big.sb7") == records);
    switch (moment.left) {
    case ImageAfterSignal::none:
        EXPECT_EQ(outcome.exit_code, c.exit_code);
        EXPECT_EQ(outcome.errors, "");
        EXPECT_FALSE(file_exists(image_file));
        return;
    case ImageAfterSignal::whole_killed:
        EXPECT_EQ(outcome.exit_code, c.exit_code);
        EXPECT_EQ(outcome.errors, "");
        break;
    case ImageAfterSignal::finished:
        EXPECT_EQ(outcome.exit_code, 0);
        EXPECT_EQ(outcome.errors, unmint_written("big.bin", data_records, 0xFF));
        break;
    }
    ASSERT_TRUE(file_exists(image_file));
    EXPECT_TRUE(read_file(image_file) == image) << "a partial image was left";
}

INSTANTIATE_TEST_SUITE_P(Faults, UnmintSignals,
                         testing::Combine(testing::ValuesIn(signal_cases), testing::ValuesIn(unmint_moments)),
                         SignalAtMomentName());

} // namespace
