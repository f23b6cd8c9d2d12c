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
// an ordinary user they run as that user, whom the modes stop alike. So do
// the cases whose links lead to the machine's own devices (/dev/full,
// /dev/null, /dev/zero): a fault that renamed or wrote over what a link
// leads to could then not reach the device's name.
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

// A record file's name, and so its image's, as long as a file name may be:
// no name for a backup of the image fits.
const std::string long_record_name = std::string(251, 'r') + ".sb7";
const std::string long_image_name = std::string(251, 'r') + ".bin";
const std::string no_backup_name = long_image_name +
                                   ": no free name for the earlier file's backup: " + long_image_name +
                                   "~ and the 999 numbered names after it are taken or cannot be made";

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
                    ImageLeft::as_it_was, 0, true},
        // The disk fills after the first 4 KiB of the image.
        // The image, written beside its name, takes it only whole.
        UnmintFault{"image_write_meets_a_full_disk", "rom.sb7", "rom.bin", [](const std::string &) {}, 101,
                    unmint_wait + runtime_error("101", "0002:0004"), "rom.bin: not written", ImageLeft::nothing, 0,
                    false, 4096, "rom.bin: File too large"},
        // An edited image is kept by a link only once the new one is whole.
        UnmintFault{"full_disk_leaves_an_edited_image_and_makes_no_backup", "rom.sb7", "rom.bin",
                    [](const std::string &f) { write_file(join(f, "rom.bin"), Bytes(image_bytes, 0x41)); }, 101,
                    unmint_wait + runtime_error("101", "0002:0004"), "rom.bin: left as it was",
                    ImageLeft::as_it_was, 0, false, 4096, "rom.bin: File too large"},
        // No name for the backup of an edited image: every one is too long.
        UnmintFault{"no_name_for_the_backup", long_record_name.c_str(), long_image_name.c_str(),
                    [](const std::string &f) {
                        write_file(join(f, long_record_name), generator::sample_records());
                        write_file(join(f, long_image_name), Bytes(image_bytes, 0x41));
                    },
                    1, unmint_wait, no_backup_name.c_str(), ImageLeft::as_it_was},
        UnmintFault{"full_disk_leaves_an_earlier_image", "rom.sb7", "rom.bin",
                    [](const std::string &f) {
                        write_file(join(f, "rom.bin"), image_of(generator::sample_records(), 0xFF));
                    },
                    101, unmint_wait + runtime_error("101", "0002:0004"), "rom.bin: left as it was",
                    ImageLeft::as_it_was, 0, false, 4096, "rom.bin: File too large"},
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
        // The image would mix with the program's own lines: refused, nothing
        // written. The link leads to the program's own stream, a pipe to the
        // test, through /proc as /dev/stdout does.
        UnmintFault{"image_is_a_link_to_its_standard_output", "rom.sb7", "rom.bin",
                    [](const std::string &f) { make_link("/proc/self/fd/1", join(f, "rom.bin")); }, 1,
                    unmint_wait + line("The image name rom.bin is where messages go! Nothing written."),
                    "rom.bin: standard output or standard error goes there, so the program's own lines "
                    "would end up in the image",
                    ImageLeft::as_it_was},
        UnmintFault{"image_is_a_link_to_its_standard_error", "rom.sb7", "rom.bin",
                    [](const std::string &f) { make_link("/proc/self/fd/2", join(f, "rom.bin")); }, 1,
                    unmint_wait + line("The image name rom.bin is where messages go! Nothing written."),
                    "rom.bin: standard output or standard error goes there, so the program's own lines "
                    "would end up in the image",
                    ImageLeft::as_it_was},
        UnmintFault{"image_is_a_link_to_dev_null", "rom.sb7", "rom.bin",
                    [](const std::string &f) { make_link("/dev/null", join(f, "rom.bin")); }, 0, unmint_wait,
                    "rom.bin: written: the data of 6 data records, 0x00 wherever none reaches",
                    ImageLeft::as_it_was, 0, true},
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
                    unmint_wait + unmint_rejected, "zero.sb7: no valid record at offset 0x000000",
                    ImageLeft::fill_only, 0, true, 0, "zero.bin: holds only the records before offset 0x000000"},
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
const char *const not_a_file_reason = "updated.sb7: the copy takes this name once it is whole, so it must be a "
                                      "file; this name stands for a device, a pipe or a folder";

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
                    update_started + not_a_file, not_a_file_reason, CopyLeft::as_it_was, 0, true},
        // The disk fills halfway through the copy of the 174-byte sample:
        // the copy, written beside its name, never takes it.
        RemintFault{"copy_meets_a_full_disk", [](const std::string &) {}, 101,
                    update_started + runtime_error("101", "0003:0004"), "updated.sb7: File too large",
                    CopyLeft::nothing, 0, false, 87, "updated.sb7: not written"},
        RemintFault{"full_disk_leaves_an_earlier_copy_and_its_backup",
                    [](const std::string &f) {
                        write_file(join(f, "updated.sb7"), Bytes(40, 'S'));
                        write_file(join(f, "updated.sb7~"), Bytes(9000, 'T'));
                    },
                    101, update_started + runtime_error("101", "0003:0004"), "updated.sb7: File too large",
                    CopyLeft::as_it_was, 0, false, 87, "updated.sb7: left as it was"},
        // The copy fits exactly; the checksum appended to its last record
        // does not.
        RemintFault{"appended_checksum_meets_a_full_disk",
                    [](const std::string &f) {
                        Bytes records = generator::sample_records();
                        records.resize(records.size() - 9);
                        write_file(join(f, "rom.sb7"), records);
                    },
                    101, update_started + runtime_error("101", "0003:0004"), "updated.sb7: File too large",
                    CopyLeft::nothing, 0, false, 165, "updated.sb7: not written"},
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
                    update_started + not_a_file, not_a_file_reason, CopyLeft::as_it_was, 0, true},
        // Standard output and standard error are pipes to the test.
        RemintFault{"working_copy_is_a_link_to_its_standard_output",
                    [](const std::string &f) { make_link("/proc/self/fd/1", join(f, "updated.sb7")); }, 1,
                    update_started + not_a_file, not_a_file_reason, CopyLeft::as_it_was},
        RemintFault{"working_copy_is_a_link_to_its_standard_error",
                    [](const std::string &f) { make_link("/proc/self/fd/2", join(f, "updated.sb7")); }, 1,
                    update_started + not_a_file, not_a_file_reason, CopyLeft::as_it_was},
        // The backup of an earlier copy cannot be made: the copy stays untouched.
        RemintFault{"backup_cannot_be_made",
                    [](const std::string &f) {
                        write_file(join(f, "updated.sb7"), Bytes{'S', '7', 'o', 'l', 'd'});
                        make_folder(join(f, "updated.sb7~"));
                    },
                    5, update_started + runtime_error("005", "0003:0002"),
                    "updated.sb7~: Is a directory; write the copy elsewhere with -o", CopyLeft::as_it_was, 0, false,
                    0, "updated.sb7: left as it was"},
        RemintFault{"record_file_unreadable", [](const std::string &f) { set_mode(join(f, "rom.sb7"), 0); }, 5,
                    update_started + runtime_error("005", "0001:0001"), "rom.sb7: Permission denied",
                    CopyLeft::nothing, 0, true},
        // Only regular files are found, so a device never reaches an open.
        RemintFault{"image_is_a_device",
                    [](const std::string &f) {
                        fs::remove(join(f, "rom.bin"));
                        make_link("/dev/zero", join(f, "rom.bin"));
                    },
                    1, abort_notice, "rom.bin: names a folder or a device, not an ordinary file", CopyLeft::nothing,
                    0, true}),
    test_support::CaseName());

// ------------------------------------------- remint, full disk while copying by blocks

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

// What a signal at a moment of a run must leave.
enum class SignalLeft {
    unlisted,  // it came before breaks were deferred: the files not even listed
    untouched, // it came before the file was begun: nothing said of it
    given_up,  // it came while the file was written beside its name: the name as it was
    finished,  // it came after the last chance to take it: the run ends as it would have
};

// A moment of a run, as the system call that the run is held at for the
// signal: the nth call on the file, as it is entered or as it returns;
// and what the signal there must leave.
struct Moment {
    const char *name;
    long call;
    const char *file;
    int nth;
    bool on_return;
    SignalLeft left;

    SystemCallStop stop_in(const TempFolder &folder) const { return {call, folder / file, nth, on_return}; }
};

void PrintTo(const Moment &c, std::ostream *out) { *out << c.name; }

// Each moment with and without an earlier file at the name written.
using SignalAtMoment = std::tuple<SignalCase, Moment, bool>;

// The signal's name, then the moment's: sigint_at_taking_the_lock.
std::string signal_at_moment_name(const testing::TestParamInfo<SignalAtMoment> &info) {
    return std::string(std::get<0>(info.param).name) + "_at_" + std::get<1>(info.param).name +
           (std::get<2>(info.param) ? "_over_an_earlier_file" : "");
}

// The same folder with its file at `name` as the run should leave it.
void expect_folder(const std::map<std::string, std::string> &before,
                   const std::map<std::string, std::string> &after, const std::string &name,
                   const std::string &backup) {
    auto left = after, was = before;
    for (const std::string &changed : {name, backup}) {
        left.erase(changed);
        was.erase(changed);
    }
    EXPECT_EQ(left, was);
}

const Moment remint_moments[] = {
    {"looking_up_the_image", SYS_newfstatat, "edit.bin", 1, false, SignalLeft::unlisted},
    {"opening_the_image", SYS_openat, "edit.bin", 1, false, SignalLeft::untouched},
    {"taking_the_lock", SYS_flock, ".updated.sb7.part", 1, false, SignalLeft::given_up},
    {"first_write_of_the_copy_done", SYS_write, ".updated.sb7.part", 1, true, SignalLeft::given_up},
    {"fifth_write_of_the_copy_done", SYS_write, ".updated.sb7.part", 5, true, SignalLeft::given_up},
    // Once the copy is whole, nothing is left to cut: the run ends as it would have.
    {"putting_the_copy_in_place", SYS_rename, ".updated.sb7.part", 1, false, SignalLeft::finished},
    {"closing_the_copy", SYS_close, "updated.sb7", 1, false, SignalLeft::finished},
    {"closing_the_record_file", SYS_close, "big.sb7", 1, false, SignalLeft::finished},
};

// remint defers breaks from just before it opens the record file and
// takes them before it begins the copy and between the blocks it writes;
// the copy is written beside its name and takes it only when whole. So a
// signal leaves no copy begun, or gives the copy up, leaving whatever
// stood at its name as it was and saying so, or comes after the last
// chance to take it, when the run ends as it would have.
class RemintSignals : public testing::TestWithParam<SignalAtMoment> {};

TEST_P(RemintSignals, LeaveTheNameAsItWasOrTheWholeCopy) {
    const auto &[c, moment, earlier] = GetParam();
    TempFolder folder;
    // 16 blocks of the walk, each with records to change.
    const Bytes original = big_records(1);
    const Bytes image = random_image(99);
    const Bytes earlier_copy = {'S', '7', 'o', 'l', 'd'};
    write_file(folder / "big.sb7", original);
    write_file(folder / "edit.bin", image);
    if (earlier) write_file(folder / "updated.sb7", earlier_copy);
    const auto before = snapshot(folder.path());

    RunOptions options;
    options.signal = c.signal;
    options.stop = moment.stop_in(folder);
    const Outcome outcome = run_program(remint_path(), {"big.sb7", "edit.bin"}, folder.path(), options);

    ASSERT_TRUE(outcome.stopped) << "remint never came to the moment";
    EXPECT_EQ(outcome.output.find("Runtime error"), std::string::npos) << outcome.output;
    const auto after = snapshot(folder.path());
    expect_folder(before, after, "updated.sb7", "updated.sb7~");
    if (moment.left == SignalLeft::finished) {
        const std::string kept =
            earlier ? "remint: updated.sb7: the earlier copy, which differs from big.sb7, is kept as updated.sb7~\n"
                    : "";
        EXPECT_EQ(outcome.exit_code, 0);
        ASSERT_EQ(outcome.errors.rfind(kept, 0), 0u) << outcome.errors;
        EXPECT_EQ(report_mismatch(outcome.errors.substr(kept.size()),
                                  remint_report_starts(original, image, "big.sb7", "edit.bin")),
                  "");
        EXPECT_TRUE(ends_with(outcome.output, update_started + text(remint_complete))) << outcome.output;
        EXPECT_TRUE(read_file(folder / "updated.sb7") == patched_records(original, image));
        EXPECT_EQ(file_exists(folder / "updated.sb7~"), earlier);
        if (earlier) {
            EXPECT_TRUE(read_file(folder / "updated.sb7~") == earlier_copy);
        }
        return;
    }
    EXPECT_EQ(outcome.exit_code, c.exit_code);
    EXPECT_EQ(after, before) << "the folder changed";
    if (moment.left == SignalLeft::unlisted) {
        EXPECT_EQ(outcome.output.find(update_started), std::string::npos) << outcome.output;
    } else {
        EXPECT_TRUE(ends_with(outcome.output, update_started)) << outcome.output;
    }
    const std::string given_up =
        complaint("remint", earlier ? "updated.sb7: left as it was" : "updated.sb7: not written");
    EXPECT_EQ(outcome.errors, moment.left == SignalLeft::given_up ? given_up : "");
}

INSTANTIATE_TEST_SUITE_P(Faults, RemintSignals,
                         testing::Combine(testing::ValuesIn(signal_cases), testing::ValuesIn(remint_moments),
                                          testing::Bool()),
                         signal_at_moment_name);

// The signals that no run defers end it at once wherever they come; while
// the file is written beside its name, it is removed first and the name
// left as it was, and the signal's own end follows.
const SignalCase ending_signal_cases[] = {
    {"sigquit", SIGQUIT, 128 + SIGQUIT}, {"sigusr1", SIGUSR1, 128 + SIGUSR1}, {"sigalrm", SIGALRM, 128 + SIGALRM}};

const Moment remint_copy_moments[] = {
    {"taking_the_lock", SYS_flock, ".updated.sb7.part", 1, false, SignalLeft::given_up},
    {"fifth_write_of_the_copy_done", SYS_write, ".updated.sb7.part", 5, true, SignalLeft::given_up},
};

INSTANTIATE_TEST_SUITE_P(EndingSignals, RemintSignals,
                         testing::Combine(testing::ValuesIn(ending_signal_cases),
                                          testing::ValuesIn(remint_copy_moments), testing::Bool()),
                         signal_at_moment_name);

const Moment unmint_moments[] = {
    {"first_read_of_the_records", SYS_read, "big.sb7", 1, false, SignalLeft::untouched},
    {"tenth_read_of_the_records", SYS_read, "big.sb7", 10, false, SignalLeft::untouched},
    {"image_just_begun", SYS_openat, ".big.bin.part", 1, true, SignalLeft::given_up},
    {"writing_the_image", SYS_write, ".big.bin.part", 1, false, SignalLeft::given_up},
    {"putting_the_image_in_place", SYS_rename, ".big.bin.part", 1, false, SignalLeft::finished},
    {"closing_the_record_file", SYS_close, "big.sb7", 1, false, SignalLeft::finished},
};

// unmint walks the whole record file before it begins the image, which it
// writes beside its name and puts in place whole, breaks deferred from its
// beginning: a signal during the walk ends it silently; one while the image
// is written gives it up, leaving whatever stood at its name and saying so;
// a later one finds the run ending as it would have.
class UnmintSignals : public testing::TestWithParam<SignalAtMoment> {};

TEST_P(UnmintSignals, LeaveTheNameAsItWasOrTheWholeImage) {
    const auto &[c, moment, earlier] = GetParam();
    TempFolder folder;
    // Ten reads of the walk and more.
    const Bytes records = big_records(1);
    write_file(folder / "big.sb7", records);
    // An earlier image that the record file gives with the other fill:
    // nothing to keep of it.
    if (earlier) write_file(folder / "big.bin", image_of(records, 0x00));
    const Bytes image = image_of(records, 0xFF);
    const std::string image_file = folder / "big.bin";
    std::size_t data_records = 0;
    for_each_data_record(records, [&](std::size_t, std::uint8_t, std::uint32_t) { ++data_records; });
    const auto before = snapshot(folder.path());

    RunOptions options;
    options.input = "2";
    options.signal = c.signal;
    options.stop = moment.stop_in(folder);
    const Outcome outcome = run_program(unmint_path(), {"big.sb7"}, folder.path(), options);

    ASSERT_TRUE(outcome.stopped) << "unmint never came to the moment";
    EXPECT_TRUE(ends_with(outcome.output, unmint_wait)) << outcome.output;
    const auto after = snapshot(folder.path());
    expect_folder(before, after, "big.bin", "big.bin~");
    if (moment.left == SignalLeft::finished) {
        EXPECT_EQ(outcome.exit_code, 0);
        EXPECT_EQ(outcome.errors, unmint_written("big.bin", data_records, 0xFF));
        EXPECT_TRUE(read_file(image_file) == image) << "not the whole image";
        EXPECT_FALSE(file_exists(folder / "big.bin~"));
        return;
    }
    EXPECT_EQ(outcome.exit_code, c.exit_code);
    EXPECT_EQ(after, before) << "the folder changed";
    const std::string given_up = complaint("unmint", earlier ? "big.bin: left as it was" : "big.bin: not written");
    EXPECT_EQ(outcome.errors, moment.left == SignalLeft::given_up ? given_up : "");
}

INSTANTIATE_TEST_SUITE_P(Faults, UnmintSignals,
                         testing::Combine(testing::ValuesIn(signal_cases), testing::ValuesIn(unmint_moments),
                                          testing::Bool()),
                         signal_at_moment_name);

const Moment unmint_image_moments[] = {
    {"image_just_begun", SYS_openat, ".big.bin.part", 1, true, SignalLeft::given_up},
    {"writing_the_image", SYS_write, ".big.bin.part", 1, false, SignalLeft::given_up},
};

INSTANTIATE_TEST_SUITE_P(EndingSignals, UnmintSignals,
                         testing::Combine(testing::ValuesIn(ending_signal_cases),
                                          testing::ValuesIn(unmint_image_moments), testing::Bool()),
                         signal_at_moment_name);

} // namespace
