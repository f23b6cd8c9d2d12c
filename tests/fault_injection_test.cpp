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
#include "tests/support/folder_snapshot.hpp"
#include "tests/support/record_oracle.hpp"
#include "tests/support/run_program.hpp"
#include "tools/record_generator.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <poll.h>
#include <random>
#include <sstream>
#include <stdexcept>
#include <stdlib.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

namespace {

using namespace test_support;
namespace fs = std::filesystem;

void must(bool done, const std::string &what) {
    if (!done) throw std::runtime_error(what + ": " + std::strerror(errno));
}

void make_link(const std::string &target, const std::string &path) {
    must(::symlink(target.c_str(), path.c_str()) == 0, "symlink " + path);
}
void make_fifo(const std::string &path) { must(::mkfifo(path.c_str(), 0644) == 0, "mkfifo " + path); }
void make_folder(const std::string &path) { must(::mkdir(path.c_str(), 0755) == 0, "mkdir " + path); }
void set_mode(const std::string &path, mode_t mode) { must(::chmod(path.c_str(), mode) == 0, "chmod " + path); }

// A socket's name in the file system: opening it fails like a FIFO's.
void make_socket(const std::string &path) {
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    must(fd >= 0, "socket");
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    must(path.size() < sizeof address.sun_path, "socket name too long " + path);
    std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
    const bool bound = ::bind(fd, reinterpret_cast<const sockaddr *>(&address), sizeof address) == 0;
    ::close(fd);
    must(bound, "bind " + path);
}

Bytes prefix(const Bytes &bytes, std::size_t length) {
    return Bytes(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(std::min(length, bytes.size())));
}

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
    const char *output_end; // the last lines on standard output
    const char *complaint;  // standard error, without "unmint: " and the line end
    ImageLeft left;
    std::size_t bytes_left = 0;
    bool unprivileged = false;
    std::uint64_t file_size_limit = 0;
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
    const Outcome outcome =
        run_program(program_for(unmint_path(), c.unprivileged), {c.argument}, folder.path(), options);
    if (c.unprivileged && (outcome.exit_code == 125 || outcome.exit_code == 127)) {
        GTEST_SKIP() << "cannot run the program as nobody here";
    }

    EXPECT_EQ(outcome.exit_code, c.exit_code);
    EXPECT_TRUE(ends_with(outcome.output, c.output_end)) << outcome.output;
    EXPECT_EQ(outcome.errors, std::string("unmint: ") + c.complaint + "\n");

    auto after = snapshot(folder.path());
    switch (c.left) {
    case ImageLeft::nothing:
    case ImageLeft::as_it_was: EXPECT_EQ(after, before); break;
    case ImageLeft::written:
    case ImageLeft::fill_only: {
        EXPECT_TRUE(is_regular_file(folder / c.image_name)) << describe(folder / c.image_name);
        const Bytes image = c.left == ImageLeft::fill_only ? Bytes(image_bytes, 0x00) : image_of(records, 0x00);
        const Bytes left = read_file(folder / c.image_name);
        EXPECT_TRUE(left == prefix(image, c.left == ImageLeft::fill_only ? image_bytes : c.bytes_left))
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
    testing::Values(UnmintFault{"image_is_a_link_to_dev_full", "rom.sb7", "rom.bin",
                                [](const std::string &f) { make_link("/dev/full", f + "/rom.bin"); }, 101,
                                "Please wait !!! \nRuntime error 101 at 0002:0004.\n",
                                "rom.bin: No space left on device", ImageLeft::as_it_was},
                    // The disk fills after the first 4 KiB of the image.
                    UnmintFault{"image_write_meets_a_full_disk", "rom.sb7", "rom.bin", [](const std::string &) {},
                                101, "Please wait !!! \nRuntime error 101 at 0002:0004.\n",
                                "rom.bin: File too large", ImageLeft::written, 4096, false, 4096},
                    UnmintFault{"read_only_folder", "rom.sb7", "rom.bin",
                                [](const std::string &f) { set_mode(f, 0555); }, 5,
                                "Please wait !!! \nRuntime error 005 at 0002:0002.\n", "rom.bin: Permission denied",
                                ImageLeft::nothing, 0, true},
                    UnmintFault{"read_only_image_file", "rom.sb7", "rom.bin",
                                [](const std::string &f) {
                                    write_file(f + "/rom.bin", Bytes(100, 0x5A));
                                    set_mode(f + "/rom.bin", 0444);
                                },
                                5, "Please wait !!! \nRuntime error 005 at 0002:0002.\n",
                                "rom.bin: Permission denied", ImageLeft::as_it_was, 0, true},
                    UnmintFault{"image_name_is_a_folder", "rom.sb7", "rom.bin",
                                [](const std::string &f) {
                                    make_folder(f + "/rom.bin");
                                    write_file(f + "/rom.bin/kept", Bytes{1, 2, 3});
                                },
                                5, "Please wait !!! \nRuntime error 005 at 0002:0002.\n", "rom.bin: Is a directory",
                                ImageLeft::as_it_was},
                    UnmintFault{"image_name_is_a_fifo", "rom.sb7", "rom.bin",
                                [](const std::string &f) { make_fifo(f + "/rom.bin"); }, 5,
                                "Please wait !!! \nRuntime error 005 at 0002:0002.\n",
                                "rom.bin: Not a regular file", ImageLeft::as_it_was},
                    UnmintFault{"image_name_is_a_socket", "rom.sb7", "rom.bin",
                                [](const std::string &f) { make_socket(f + "/rom.bin"); }, 5,
                                "Please wait !!! \nRuntime error 005 at 0002:0002.\n",
                                "rom.bin: Not a regular file", ImageLeft::as_it_was},
                    // Opened without waiting for a writer, so no hang.
                    UnmintFault{"record_file_is_a_fifo", "rec.sb7", "rec.bin",
                                [](const std::string &f) { make_fifo(f + "/rec.sb7"); }, 5,
                                "Please wait !!! \nRuntime error 005 at 0001:0001.\n",
                                "rec.sb7: Not a regular file", ImageLeft::nothing},
                    UnmintFault{"record_file_is_a_socket", "rec.sb7", "rec.bin",
                                [](const std::string &f) { make_socket(f + "/rec.sb7"); }, 5,
                                "Please wait !!! \nRuntime error 005 at 0001:0001.\n",
                                "rec.sb7: Not a regular file", ImageLeft::nothing},
                    // An endless device: the first byte already rejects it.
                    UnmintFault{"record_file_is_an_endless_device", "zero.sb7", "zero.bin",
                                [](const std::string &f) { make_link("/dev/zero", f + "/zero.sb7"); }, 1,
                                "Please wait !!! \nError in sourse file\n", "zero.sb7: no valid record at offset 0",
                                ImageLeft::fill_only},
                    UnmintFault{"record_file_unreadable", "rom.sb7", "rom.bin",
                                [](const std::string &f) { set_mode(f + "/rom.sb7", 0); }, 5,
                                "Please wait !!! \nRuntime error 005 at 0001:0001.\n", "rom.sb7: Permission denied",
                                ImageLeft::nothing, 0, true},
                    UnmintFault{"path_through_a_file", "rom.sb7/rom.sb7", "rom.sb7/rom.bin",
                                [](const std::string &) {}, 3,
                                "Please wait !!! \nRuntime error 003 at 0001:0001.\n",
                                "rom.sb7/rom.sb7: Not a directory", ImageLeft::nothing}),
    [](const testing::TestParamInfo<UnmintFault> &info) { return std::string(info.param.name); });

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
    const char *output_end;
    const char *complaint; // standard error without "remint: ", or "" for none
    CopyLeft left;
    std::size_t bytes_left = 0; // 0: all of it
    bool unprivileged = false;
    std::uint64_t file_size_limit = 0;
};

void PrintTo(const RemintFault &c, std::ostream *out) { *out << c.name; }

class RemintFaults : public testing::TestWithParam<RemintFault> {};

constexpr const char *abort_notice = "\nUpdate process aborted!\n\nFile not found or sintax error! \n"
                                     "Use cmd like: remint.exe original.sb7 modified.bin\n";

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
    const Outcome outcome =
        run_program(program_for(remint_path(), c.unprivileged), {"rom.sb7", "rom.bin"}, folder.path(), options);
    if (c.unprivileged && (outcome.exit_code == 125 || outcome.exit_code == 127)) {
        GTEST_SKIP() << "cannot run the program as nobody here";
    }

    EXPECT_EQ(outcome.exit_code, c.exit_code);
    EXPECT_TRUE(ends_with(outcome.output, c.output_end)) << outcome.output;
    EXPECT_EQ(outcome.errors, *c.complaint ? std::string("remint: ") + c.complaint + "\n" : "");

    auto after = snapshot(folder.path());
    if (c.left != CopyLeft::nothing && c.left != CopyLeft::as_it_was) {
        EXPECT_TRUE(is_regular_file(folder / "updated.sb7")) << describe(folder / "updated.sb7");
        const Bytes whole = c.left == CopyLeft::patched ? patched_records(records, edited) : records;
        const Bytes left = read_file(folder / "updated.sb7");
        const std::size_t length = c.left == CopyLeft::copied_in_part ? std::min(left.size(), c.bytes_left)
                                   : c.bytes_left                     ? c.bytes_left
                                                                      : whole.size();
        EXPECT_TRUE(left == prefix(whole, length))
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
        RemintFault{"working_copy_is_a_link_to_dev_full",
                    [](const std::string &f) { make_link("/dev/full", f + "/updated.sb7"); }, 101,
                    "wait\nRuntime error 101 at 0003:0004.\n", "updated.sb7: No space left on device",
                    CopyLeft::as_it_was},
        // The disk fills halfway through the copy of the 174-byte sample.
        // ext4 copies up to the limit; a file system that clones may stop
        // short of it.
        RemintFault{"copy_meets_a_full_disk", [](const std::string &) {}, 101,
                    "wait\nRuntime error 101 at 0003:0007.\n", "updated.sb7: File too large",
                    CopyLeft::copied_in_part, 87, false, 87},
        RemintFault{"read_only_folder", [](const std::string &f) { set_mode(f, 0555); }, 5,
                    "wait\nRuntime error 005 at 0003:0002.\n", "updated.sb7: Permission denied", CopyLeft::nothing,
                    0, true},
        RemintFault{"read_only_working_copy",
                    [](const std::string &f) {
                        write_file(f + "/updated.sb7", Bytes(40, 'S'));
                        set_mode(f + "/updated.sb7", 0444);
                    },
                    5, "wait\nRuntime error 005 at 0003:0002.\n", "updated.sb7: Permission denied",
                    CopyLeft::as_it_was, 0, true},
        RemintFault{"working_copy_is_a_folder", [](const std::string &f) { make_folder(f + "/updated.sb7"); }, 5,
                    "wait\nRuntime error 005 at 0003:0002.\n", "updated.sb7: Is a directory", CopyLeft::as_it_was},
        RemintFault{"working_copy_is_a_fifo", [](const std::string &f) { make_fifo(f + "/updated.sb7"); }, 5,
                    "wait\nRuntime error 005 at 0003:0002.\n", "updated.sb7: Not a regular file",
                    CopyLeft::as_it_was},
        RemintFault{"working_copy_is_a_socket", [](const std::string &f) { make_socket(f + "/updated.sb7"); }, 5,
                    "wait\nRuntime error 005 at 0003:0002.\n", "updated.sb7: Not a regular file",
                    CopyLeft::as_it_was},
        // Found by the search (it is a file), refused at the open after the copy.
        RemintFault{"image_unreadable", [](const std::string &f) { set_mode(f + "/rom.bin", 0); }, 5,
                    "wait\nRuntime error 005 at 0002:0001.\n", "rom.bin: Permission denied", CopyLeft::copied, 0,
                    true},
        RemintFault{"record_file_unreadable", [](const std::string &f) { set_mode(f + "/rom.sb7", 0); }, 5,
                    "wait\nRuntime error 005 at 0001:0001.\n", "rom.sb7: Permission denied", CopyLeft::nothing, 0,
                    true},
        // Only regular files are found, so a device never reaches an open.
        RemintFault{"image_is_a_device",
                    [](const std::string &f) {
                        fs::remove(f + "/rom.bin");
                        make_link("/dev/zero", f + "/rom.bin");
                    },
                    1, abort_notice, "", CopyLeft::nothing}),
    [](const testing::TestParamInfo<RemintFault> &info) { return std::string(info.param.name); });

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
        std::string pattern = "/dev/shm/sb7-test-XXXXXX";
        if (::mkdtemp(pattern.data())) path_ = pattern;
    }
    ~FolderElsewhere() {
        std::error_code ignored;
        if (!path_.empty()) fs::remove_all(path_, ignored);
    }
    FolderElsewhere(const FolderElsewhere &) = delete;
    FolderElsewhere &operator=(const FolderElsewhere &) = delete;
    const std::string &path() const { return path_; }

  private:
    std::string path_;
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
    write_file(elsewhere.path() + "/rom.sb7", records);
    make_link(elsewhere.path() + "/rom.sb7", folder / "rom.sb7");
    write_file(folder / "rom.bin", edited);
    const auto before = snapshot(folder.path());

    RunOptions options;
    options.timeout_seconds = 20;
    options.file_size_limit = c.file_size_limit;
    const Outcome outcome = run_program(remint_path(), {"rom.sb7", "rom.bin"}, folder.path(), options);

    EXPECT_EQ(outcome.exit_code, 101);
    EXPECT_TRUE(ends_with(outcome.output, "wait\nRuntime error 101 at 0003:0004.\n")) << outcome.output;
    EXPECT_EQ(outcome.errors, "remint: updated.sb7: File too large\n");
    const Bytes whole = c.left == CopyLeft::copied ? records : patched_records(records, edited);
    EXPECT_TRUE(read_file(folder / "updated.sb7") == prefix(whole, c.file_size_limit));
    auto after = snapshot(folder.path());
    after.erase("updated.sb7");
    EXPECT_EQ(after, before);
    EXPECT_TRUE(read_file(elsewhere.path() + "/rom.sb7") == records);
}

INSTANTIATE_TEST_SUITE_P(Faults, RemintFullDiskCopyingByBlocks,
                         testing::Values(BlockCopyFault{"disk_fills_during_the_copy", 87, CopyLeft::copied},
                                         // The copy fits exactly; the appended checksum does not.
                                         BlockCopyFault{"disk_fills_during_the_patch", 165, CopyLeft::patched}),
                         [](const testing::TestParamInfo<BlockCopyFault> &info) {
                             return std::string(info.param.name);
                         });

// ---------------------------------------------------------------- signals

struct SignalCase {
    const char *name;
    int signal;
    int exit_code; // 128 + the signal for a death by it
};

void PrintTo(const SignalCase &c, std::ostream *out) { *out << c.name; }

const auto signal_cases =
    testing::Values(SignalCase{"sigint", SIGINT, 255}, SignalCase{"sigterm", SIGTERM, 128 + SIGTERM},
                    SignalCase{"sighup", SIGHUP, 128 + SIGHUP});

std::string signal_case_name(const testing::TestParamInfo<SignalCase> &info) { return info.param.name; }

// Tens of MiB of records, as gen_records big makes them: the full pattern
// over and over, then an end record.
Bytes big_records(std::size_t at_least) {
    Bytes pattern = generator::full_records(7);
    pattern.resize(pattern.size() - 8);
    Bytes out;
    out.reserve(at_least + pattern.size() + 8);
    while (out.size() < at_least) out.insert(out.end(), pattern.begin(), pattern.end());
    generator::append_end_record(out);
    return out;
}

Bytes random_image(std::uint32_t seed) {
    std::mt19937 random(seed);
    Bytes image(image_bytes);
    for (auto &byte : image) byte = static_cast<std::uint8_t>(random());
    return image;
}

// The number of leading records patched when `working` is `original` with
// a prefix of its records patched as in `patched`; nothing when it is not.
std::optional<std::size_t> patched_prefix(const Bytes &original, const Bytes &patched, const Bytes &working,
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

constexpr int moments_per_case = 6;
// At most this many more runs look for a moment inside the patching.
constexpr int patching_searches = 8;

// remint defers breaks from just before the copy on and takes them between
// record writes, so a signal leaves no working copy (it came before the
// deferring began), or the whole copy with its first records patched, or,
// after the last record, the finished file and exit code 0.
class RemintSignals : public testing::TestWithParam<SignalCase> {};

TEST_P(RemintSignals, LeaveTheOriginalWithAPrefixOfItsRecordsPatched) {
    const SignalCase &c = GetParam();
    TempFolder folder;
    const Bytes original = big_records(std::size_t{32} << 20);
    const Bytes image = random_image(99);
    write_file(folder / "big.sb7", original);
    write_file(folder / "edit.bin", image);
    const Bytes patched = patched_records(original, image);
    std::vector<std::size_t> record_starts;
    for_each_data_record(original,
                         [&](std::size_t at, std::uint8_t, std::uint32_t) { record_starts.push_back(at); });
    ASSERT_GT(record_starts.size(), 100000u);
    const std::vector<std::string> arguments{"big.sb7", "edit.bin"};
    const std::string working_copy = folder / "updated.sb7";

    // One undisturbed run: the oracle's file, and how long a run takes on
    // this machine now, which sets the range of the moments.
    const auto start = std::chrono::steady_clock::now();
    const Outcome whole = run_program(remint_path(), arguments, folder.path(), "", 120);
    const auto took =
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start).count();
    ASSERT_EQ(whole.exit_code, 0) << whole.output << whole.errors;
    ASSERT_TRUE(read_file(working_copy) == patched) << "the undisturbed run differs from the oracle";

    const std::uint32_t seed = 4000u + static_cast<std::uint32_t>(c.signal);
    std::mt19937 random(seed);
    std::uniform_int_distribution<long long> moment(0, took + took / 5);
    int before_copy = 0, unpatched = 0, partly = 0, finished = 0;
    // Run 0 (no delay) lands before the patching, and the moments are
    // fractions of the timed run, which a change of load since may move
    // before or past the patching. So while no run has been cut during the
    // patching, more runs try the middle between the latest moment found
    // too early and the earliest found too late (twice the latest too
    // early one while none was too late).
    long long too_early = 0, too_late = -1;
    for (int run = 0; run < moments_per_case || (partly == 0 && run < moments_per_case + patching_searches);
         ++run) {
        fs::remove(working_copy);
        const long long delay = run == 0                 ? 0
                                : run < moments_per_case ? moment(random)
                                : too_late < 0           ? 2 * too_early + 1
                                                         : (too_early + too_late) / 2;
        SCOPED_TRACE("seed " + std::to_string(seed) + ": signal " + std::to_string(delay) +
                     " ms after the listing (a whole run took " + std::to_string(took) + " ms)");
        RunOptions options;
        options.timeout_seconds = 120;
        options.signal = c.signal;
        options.signal_after = "Update process initiated ...... wait\n";
        options.signal_delay = std::chrono::milliseconds(delay);
        const Outcome outcome = run_program(remint_path(), arguments, folder.path(), options);

        EXPECT_EQ(outcome.output.find("Runtime error"), std::string::npos) << outcome.output;
        EXPECT_EQ(outcome.errors, "");
        if (outcome.exit_code == 0) {
            EXPECT_TRUE(ends_with(outcome.output, "wait\n\nUpdate process complete!\n")) << outcome.output;
            EXPECT_TRUE(read_file(working_copy) == patched);
            ++finished;
            too_late = too_late < 0 ? delay : std::min(too_late, delay);
            continue;
        }
        EXPECT_EQ(outcome.exit_code, c.exit_code);
        EXPECT_TRUE(ends_with(outcome.output, "Update process initiated ...... wait\n")) << outcome.output;
        if (!file_exists(working_copy)) {
            ++before_copy;
            too_early = std::max(too_early, delay);
            continue;
        }
        const auto records_patched = patched_prefix(original, patched, read_file(working_copy), record_starts);
        ASSERT_TRUE(records_patched) << "updated.sb7 is not the original with a prefix of its records patched";
        if (*records_patched == 0) {
            ++unpatched;
            too_early = std::max(too_early, delay);
        } else {
            ++partly;
        }
    }
    EXPECT_GT(partly, 0) << "no signal came while the records were patched";
    EXPECT_TRUE(read_file(folder / "big.sb7") == original);
    EXPECT_TRUE(read_file(folder / "edit.bin") == image);
    std::printf("%s: %d before the copy, %d copied unpatched, %d partly patched, %d finished\n", c.name,
                before_copy, unpatched, partly, finished);
}

INSTANTIATE_TEST_SUITE_P(Faults, RemintSignals, signal_cases, signal_case_name);

// unmint walks the whole record file before it creates the image. A
// signal during the walk, where most of these moments land, must end
// it by that signal, silently and with no image; a later one finds the
// whole image written; no moment may leave a partial image. Breaks are
// also deferred around the creation and the write, but that window lasts
// about a tenth of a millisecond, which these few moments practically
// never hit: this test would not notice the deferral gone.
class UnmintSignals : public testing::TestWithParam<SignalCase> {};

TEST_P(UnmintSignals, LeaveNoImageOrAWholeOne) {
    const SignalCase &c = GetParam();
    TempFolder folder;
    const Bytes records = big_records(std::size_t{32} << 20);
    write_file(folder / "big.sb7", records);
    const Bytes image = image_of(records, 0xFF);
    const std::string image_file = folder / "big.bin";

    const auto start = std::chrono::steady_clock::now();
    const Outcome whole = run_program(unmint_path(), {"big.sb7"}, folder.path(), "2", 120);
    const auto took =
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start).count();
    ASSERT_EQ(whole.exit_code, 0) << whole.output << whole.errors;
    ASSERT_TRUE(read_file(image_file) == image);

    const std::uint32_t seed = 5000u + static_cast<std::uint32_t>(c.signal);
    std::mt19937 random(seed);
    std::uniform_int_distribution<long long> moment(0, took + took / 5);
    int no_image = 0, killed_whole = 0, finished = 0;
    for (int run = 0; run < moments_per_case; ++run) {
        fs::remove(image_file);
        const long long delay = run == 0 ? 0 : moment(random);
        SCOPED_TRACE("seed " + std::to_string(seed) + ": signal " + std::to_string(delay) +
                     " ms after \"Please wait\" (a whole run took " + std::to_string(took) + " ms)");
        RunOptions options;
        options.input = "2";
        options.timeout_seconds = 120;
        options.signal = c.signal;
        options.signal_after = "Please wait !!! \n";
        options.signal_delay = std::chrono::milliseconds(delay);
        const Outcome outcome = run_program(unmint_path(), {"big.sb7"}, folder.path(), options);

        EXPECT_TRUE(ends_with(outcome.output, "Please wait !!! \n")) << outcome.output;
        EXPECT_EQ(outcome.errors, "");
        if (outcome.exit_code == 0) {
            ++finished;
        } else {
            EXPECT_EQ(outcome.exit_code, c.exit_code);
        }
        if (file_exists(image_file)) {
            EXPECT_TRUE(read_file(image_file) == image) << "a partial image was left";
            if (outcome.exit_code != 0) ++killed_whole;
        } else {
            EXPECT_NE(outcome.exit_code, 0);
            ++no_image;
        }
    }
    EXPECT_TRUE(read_file(folder / "big.sb7") == records);
    std::printf("%s: %d without an image, %d ended by the signal with the whole image, %d finished\n", c.name,
                no_image, killed_whole, finished);
}

INSTANTIATE_TEST_SUITE_P(Faults, UnmintSignals, signal_cases, signal_case_name);

// ---------------------------------------------------------------- prompt

// tests/unmint_terminal_test.cpp covers Ctrl-C typed, SIGTERM and SIGHUP at
// the prompt; these are the other signals that reach a waiting prompt from
// outside: SIGQUIT, and SIGINT sent by another process rather than typed.
struct PromptSignal {
    const char *name;
    int signal;
    int exit_code;
    const char *screen_end; // as the terminal shows it, line ends as CR LF
};

void PrintTo(const PromptSignal &c, std::ostream *out) { *out << c.name; }

class PromptSignals : public testing::TestWithParam<PromptSignal> {};

TEST_P(PromptSignals, RestoreTheTerminalAndTouchNothing) {
    const PromptSignal &c = GetParam();
    TempFolder folder;
    write_file(folder / "rom.sb7", generator::sample_records());
    const auto before = snapshot(folder.path());

    const int master = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    ASSERT_GE(master, 0) << std::strerror(errno);
    ASSERT_TRUE(::grantpt(master) == 0 && ::unlockpt(master) == 0) << std::strerror(errno);
    // Held open here so the settings can be read after the program ends.
    const int terminal = ::open(::ptsname(master), O_RDWR | O_NOCTTY | O_CLOEXEC);
    ASSERT_GE(terminal, 0) << std::strerror(errno);
    termios found{};
    ASSERT_EQ(::tcgetattr(terminal, &found), 0);
    ASSERT_TRUE(found.c_lflag & ICANON);

    const std::string program = unmint_path();
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // SIGQUIT would leave a core file in the folder.
        const rlimit no_core{0, 0};
        ::setrlimit(RLIMIT_CORE, &no_core);
        if (::setsid() < 0 || ::ioctl(terminal, TIOCSCTTY, 0) != 0) ::_exit(125);
        for (int fd = 0; fd < 3; ++fd) ::dup2(terminal, fd);
        if (::chdir(folder.path().c_str()) != 0) ::_exit(126);
        ::execl(program.c_str(), program.c_str(), "rom.sb7", static_cast<char *>(nullptr));
        ::_exit(127);
    }
    std::string screen;
    const auto show = [&](int wait_ms) {
        pollfd watched{master, POLLIN, 0};
        if (::poll(&watched, 1, wait_ms) <= 0 || !(watched.revents & POLLIN)) return false;
        char chunk[4096];
        const ssize_t got = ::read(master, chunk, sizeof chunk);
        if (got > 0) screen.append(chunk, static_cast<std::size_t>(got));
        return got > 0;
    };
    int status = 0;
    bool ended = false;
    const auto has_ended = [&] { return ended = ended || ::waitpid(child, &status, WNOHANG) == child; };
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);

    // The prompt sets its handlers, then turns canonical input off.
    bool key_mode = false;
    while (!key_mode && !has_ended() && std::chrono::steady_clock::now() < deadline) {
        termios now{};
        key_mode = ::tcgetattr(terminal, &now) == 0 && !(now.c_lflag & ICANON);
        if (!key_mode) show(2);
    }
    if (key_mode) ::kill(child, c.signal);
    while (!has_ended() && std::chrono::steady_clock::now() < deadline) show(5);
    if (!ended) {
        ::kill(child, SIGKILL);
        ::waitpid(child, &status, 0);
    }
    while (show(0)) {
    }
    termios left{};
    ASSERT_EQ(::tcgetattr(terminal, &left), 0);
    ::close(terminal);
    ::close(master);

    ASSERT_TRUE(key_mode) << "the prompt never took the keyboard:\n" << screen;
    EXPECT_EQ(WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status), c.exit_code);
    EXPECT_TRUE(ends_with(screen, c.screen_end)) << screen;
    EXPECT_EQ(left.c_iflag, found.c_iflag);
    EXPECT_EQ(left.c_oflag, found.c_oflag);
    EXPECT_EQ(left.c_cflag, found.c_cflag);
    EXPECT_EQ(left.c_lflag, found.c_lflag);
    EXPECT_TRUE(std::equal(std::begin(left.c_cc), std::end(left.c_cc), std::begin(found.c_cc)));
    EXPECT_EQ(snapshot(folder.path()), before);
}

INSTANTIATE_TEST_SUITE_P(
    Faults, PromptSignals,
    testing::Values(PromptSignal{"sigquit", SIGQUIT, 128 + SIGQUIT, "        Q - Quit\r\n"},
                    PromptSignal{"sigint_from_another_process", SIGINT, 255, "        Q - Quit\r\n^C\r\n"}),
    [](const testing::TestParamInfo<PromptSignal> &info) { return std::string(info.param.name); });

} // namespace
