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

bool is_regular_file(const std::string &path) {
    struct stat info {};
    return ::lstat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

std::string describe(const std::string &path) {
    struct stat info {};
    if (::lstat(path.c_str(), &info) != 0) return "absent";
    std::ostringstream out;
    out << "mode " << std::oct << (info.st_mode & 07777) << std::dec << ' ';
    if (S_ISLNK(info.st_mode)) {
        out << "link to " << fs::read_symlink(path).string();
    } else if (S_ISDIR(info.st_mode)) {
        out << "folder";
    } else if (S_ISFIFO(info.st_mode)) {
        out << "fifo";
    } else if (S_ISSOCK(info.st_mode)) {
        out << "socket";
    } else if (S_ISREG(info.st_mode)) {
        out << "file of " << info.st_size << " bytes";
        if (::access(path.c_str(), R_OK) == 0) {
            std::uint64_t hash = 14695981039346656037u; // FNV-1a
            for (const std::uint8_t byte : read_file(path)) hash = (hash ^ byte) * 1099511628211u;
            out << ", hash " << std::hex << hash;
        } else {
            out << ", changed " << info.st_mtim.tv_sec << '.' << info.st_mtim.tv_nsec;
        }
    } else {
        out << "other";
    }
    return out.str();
}

// Every entry under `folder`, links not followed: any change to a name, its
// kind, its mode or its bytes shows.
std::map<std::string, std::string> snapshot(const std::string &folder) {
    std::map<std::string, std::string> entries;
    for (auto it = fs::recursive_directory_iterator(folder); it != fs::recursive_directory_iterator(); ++it) {
        const std::string path = it->path().string();
        entries[path.substr(folder.size() + 1)] = describe(path);
    }
    return entries;
}

// The program at a path that "nobody" can execute, whatever folder the
// build lives in.
std::string program_for(const std::string &built, bool unprivileged) {
    if (!unprivileged || ::geteuid() != 0) return built;
    static TempFolder reachable;
    set_mode(reachable.path(), 0755);
    const std::string copy = reachable / fs::path(built).filename().string();
    if (!file_exists(copy)) fs::copy_file(built, copy);
    set_mode(copy, 0755);
    return copy;
}

Bytes prefix(const Bytes &bytes, std::size_t length) {
    return Bytes(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(std::min(length, bytes.size())));
}

bool ends_with(const std::string &text, const std::string &end) {
    return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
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
                    UnmintFault{"record_file_is_a_folder", "rec.sb7", "rec.bin",
                                [](const std::string &f) { make_folder(f + "/rec.sb7"); }, 5,
                                "Please wait !!! \nRuntime error 005 at 0001:0001.\n", "rec.sb7: Is a directory",
                                ImageLeft::nothing},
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
                    // The image name lies beside the record file, so a missing folder
                    // is met first by the open of the record file.
                    UnmintFault{"missing_folder", "missing/rom.sb7", "missing/rom.bin", [](const std::string &) {},
                                3, "Please wait !!! \nRuntime error 003 at 0001:0001.\n",
                                "missing/rom.sb7: No such file or directory", ImageLeft::nothing},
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
    copied,  // a file: the first `bytes_left` bytes of the record file
    patched, // a file: the first `bytes_left` bytes of the fully patched file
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
    // The arrangement may have changed the record file, or made it a FIFO.
    const Bytes records = is_regular_file(folder / "rom.sb7") ? read_file(folder / "rom.sb7") : sample;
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
    if (c.left == CopyLeft::copied || c.left == CopyLeft::patched) {
        EXPECT_TRUE(is_regular_file(folder / "updated.sb7")) << describe(folder / "updated.sb7");
        const Bytes whole = c.left == CopyLeft::copied ? records : patched_records(records, edited);
        const Bytes left = read_file(folder / "updated.sb7");
        EXPECT_TRUE(left == prefix(whole, c.bytes_left ? c.bytes_left : whole.size()))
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
        RemintFault{"copy_meets_a_full_disk", [](const std::string &) {}, 101,
                    "wait\nRuntime error 101 at 0003:0007.\n", "updated.sb7: File too large", CopyLeft::copied, 87,
                    false, 87},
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
        // Only regular files are found, so these never reach an open.
        RemintFault{"image_is_a_fifo",
                    [](const std::string &f) {
                        fs::remove(f + "/rom.bin");
                        make_fifo(f + "/rom.bin");
                    },
                    1, abort_notice, "", CopyLeft::nothing},
        RemintFault{"image_is_a_folder",
                    [](const std::string &f) {
                        fs::remove(f + "/rom.bin");
                        make_folder(f + "/rom.bin");
                    },
                    1, abort_notice, "", CopyLeft::nothing},
        RemintFault{"image_is_a_device",
                    [](const std::string &f) {
                        fs::remove(f + "/rom.bin");
                        make_link("/dev/zero", f + "/rom.bin");
                    },
                    1, abort_notice, "", CopyLeft::nothing},
        RemintFault{"record_file_is_a_fifo",
                    [](const std::string &f) {
                        fs::rename(f + "/rom.sb7", f + "/kept.sb7");
                        make_fifo(f + "/rom.sb7");
                    },
                    1, abort_notice, "", CopyLeft::nothing}),
    [](const testing::TestParamInfo<RemintFault> &info) { return std::string(info.param.name); });

} // namespace
