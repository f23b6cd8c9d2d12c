// The runs of unmint_test.cpp and remint_test.cpp that only POSIX can
// arrange: a record file nobody may write to, a non-blocking standard
// input, inputs only readable by another user, a FIFO for a record file, a
// standard stream on the null device.
#include "tests/support/posix_files.hpp"
#include "tests/support/records.hpp"
#include "tests/support/run_program.hpp"
#include "tests/support/screen_text.hpp"
#include "tools/record_generator.hpp"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <filesystem>
#include <linux/fs.h>
#include <string>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

using namespace test_support;
namespace fs = std::filesystem;

// ---------------------------------------------------------------- unmint

// Two records, one on the last two addresses, and an end record.
const DataRuns records_data = {{0x100, {0xAA, 0xBB}}, {0x1FFFE, {0x11, 0x22}}};
const Bytes records = joined({data_records(records_data), generator::end_record()});
const std::string wait = unmint_prompt + unmint_wait;

// Stops every opening for writing, root's too, while it lives: file modes
// alone do not stop root, whom CI may run the tests as.
class WriteProtection {
  public:
    explicit WriteProtection(const std::string &path) : path_(path) {
        ::chmod(path.c_str(), 0444);
        if (::geteuid() == 0) immutable_ = set_immutable(true);
    }
    ~WriteProtection() {
        if (immutable_) set_immutable(false);
    }
    WriteProtection(const WriteProtection &) = delete;
    WriteProtection &operator=(const WriteProtection &) = delete;

  private:
    bool set_immutable(bool on) {
        const int fd = ::open(path_.c_str(), O_RDONLY | O_CLOEXEC);
        if (fd < 0) return false;
        int flags = 0;
        bool done = ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
        flags = on ? flags | FS_IMMUTABLE_FL : flags & ~FS_IMMUTABLE_FL;
        done = done && ::ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
        ::close(fd);
        return done;
    }

    std::string path_;
    bool immutable_ = false;
};

bool opens_for_writing(const std::string &path) {
    const int fd = ::open(path.c_str(), O_RDWR | O_CLOEXEC);
    if (fd >= 0) ::close(fd);
    return fd >= 0;
}

TEST(UnmintRecordFile, ReadOnlyRecordFileWorks) {
    TempFolder root;
    write_file(root / "rom.sb7", records);
    const WriteProtection protection(root / "rom.sb7");
    if (opens_for_writing(root / "rom.sb7"))
        GTEST_SKIP() << "the record file cannot be made read-only here (root on a file system without an "
                        "immutable flag)";
    const Outcome outcome = run_program(unmint_path(), {"rom.sb7"}, root.path(), "2");
    EXPECT_EQ(outcome.output, wait);
    EXPECT_EQ(outcome.exit_code, 0);
    EXPECT_EQ(outcome.errors, unmint_written("rom.bin", records_data.size(), 0xFF));
    EXPECT_EQ(read_file(root / "rom.bin"), image_with(0xFF, records_data));
    EXPECT_EQ(read_file(root / "rom.sb7"), records);
}

// A record file named in the wrong case stops as a missing file does, on a
// file system that tells the cases apart, after a line that names the
// file meant; a name that matches none in any case gets no such line.
TEST(UnmintRecordFile, NameInAnotherCaseIsOffered) {
    TempFolder root;
    write_file(root / "rom.sb7", records);
    const Outcome other_case = run_program(unmint_path(), {"--fill", "FF", "ROM.sb7"}, root.path());
    EXPECT_EQ(other_case.exit_code, 2);
    EXPECT_EQ(other_case.output, unmint_banner + unmint_wait + line("Runtime error 002 at 0001:0001."));
    EXPECT_EQ(other_case.errors,
              "unmint: ROM.sb7: did you mean rom.sb7?\nunmint: ROM.sb7: No such file or directory\n");
    const Outcome no_name = run_program(unmint_path(), {"--fill", "FF", "rim.sb7"}, root.path());
    EXPECT_EQ(no_name.exit_code, 2);
    EXPECT_EQ(no_name.errors, "unmint: rim.sb7: No such file or directory\n");
    EXPECT_FALSE(file_exists(root / "ROM.bin"));
}

// A parent may hand over standard input non-blocking; the prompt must still
// wait for the key that comes later instead of failing on the empty input.
TEST(UnmintPrompt, WaitsForAKeyOnANonBlockingInput) {
    TempFolder root;
    write_file(root / "rom.sb7", records);
    RunOptions options;
    options.input = "2";
    options.input_after = unmint_prompt;
    options.nonblocking_input = true;
    const Outcome outcome = run_program(unmint_path(), {"rom.sb7"}, root.path(), options);
    EXPECT_EQ(outcome.output, wait);
    EXPECT_EQ(outcome.errors, unmint_written("rom.bin", records_data.size(), 0xFF));
    EXPECT_EQ(outcome.exit_code, 0);
    EXPECT_EQ(read_file(root / "rom.bin"), image_with(0xFF, records_data));
}

// ---------------------------------------------------------------- the null device

// A script that wants only the exit code sends a stream to the null device,
// which keeps nothing, so it is no stream for an image or a copy to clash
// with: unmint writes its image there, and remint refuses it as a device.
// The name is the machine's own /dev/null, so the programs run as "nobody"
// when the tests run as root: a fault that renamed over the name could not.
struct NullRun {
    const char *name;
    bool remint;
    std::vector<std::string> arguments;
    int null_stream; // STDOUT_FILENO or STDERR_FILENO; the other is kept
    int exit_code;
    std::string kept; // what the other stream got
};

void PrintTo(const NullRun &c, std::ostream *out) { *out << c.name; }

class NullDevice : public testing::TestWithParam<NullRun> {};

TEST_P(NullDevice, IsNoStreamToClashWith) {
    const NullRun &c = GetParam();
    TempFolder folder;
    set_mode(folder.path(), 0777);
    write_file(folder / "rom.sb7", records);
    write_file(folder / "rom.bin", image_with(0xFF, records_data));
    set_mode(folder / "rom.sb7", 0644);
    set_mode(folder / "rom.bin", 0644);
    RunOptions options;
    options.unprivileged = true;
    options.null_stream = c.null_stream;
    const Outcome outcome =
        run_program(c.remint ? remint_path() : unmint_path(), c.arguments, folder.path(), options);
    SKIP_IF_NOT_RUN_UNPRIVILEGED(outcome, options);
    EXPECT_EQ(outcome.exit_code, c.exit_code);
    EXPECT_EQ(c.null_stream == STDOUT_FILENO ? outcome.errors : outcome.output, c.kept);
    EXPECT_EQ(c.null_stream == STDOUT_FILENO ? outcome.output : outcome.errors, "");
    EXPECT_EQ(read_file(folder / "rom.sb7"), records);
    EXPECT_EQ(read_file(folder / "rom.bin"), image_with(0xFF, records_data));
    EXPECT_FALSE(file_exists(folder / "updated.sb7"));
}

const std::vector<std::string> unmint_to_null = {"--fill", "FF", "-o", "/dev/null", "rom.sb7"};
const std::vector<std::string> remint_to_null = {"-o", "/dev/null", "rom.sb7", "rom.bin"};

INSTANTIATE_TEST_SUITE_P(
    Runs, NullDevice,
    testing::Values(NullRun{"unmint_image_where_standard_output_goes", false, unmint_to_null, STDOUT_FILENO, 0,
                            unmint_written("/dev/null", records_data.size(), 0xFF)},
                    NullRun{"unmint_image_where_standard_error_goes", false, unmint_to_null, STDERR_FILENO, 0,
                            unmint_banner + unmint_wait},
                    NullRun{"remint_copy_where_standard_output_goes", true, remint_to_null, STDOUT_FILENO, 1,
                            complaint("remint",
                                      "/dev/null: the copy takes this name once it is whole, so it must be "
                                      "a file; this name stands for a device, a pipe or a folder")}),
    [](const testing::TestParamInfo<NullRun> &info) { return std::string(info.param.name); });

// ---------------------------------------------------------------- remint

class Remint : public testing::Test {
  protected:
    void put(const std::string &name, const Bytes &bytes) { write_file(folder / name, bytes); }
    Bytes contents(const std::string &name) { return read_file(folder / name); }
    void put_inputs() {
        put("o.sb7", original);
        put("m.bin", image);
    }

    TempFolder folder;
    const DataRuns records = records_across_the_image(0);
    const Bytes original = record_file(records, true);
    const Bytes image = edited_image(records, 1);
    const Bytes expected = patched_file(records, image);
};

// Permission bits do not stop root, so the run drops to an ordinary user.
TEST_F(Remint, ReadOnlyInputsAreEnough) {
    put_inputs();
    fs::permissions(folder.path(), fs::perms::all);
    fs::permissions(folder / "o.sb7", fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
    fs::permissions(folder / "m.bin", fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
    RunOptions options;
    options.unprivileged = true;
    const Outcome outcome = run_program(remint_path(), {"o.sb7", "m.bin"}, folder.path(), options);
    SKIP_IF_NOT_RUN_UNPRIVILEGED(outcome, options);
    EXPECT_EQ(outcome.exit_code, 0) << outcome.output << outcome.errors;
    EXPECT_EQ(contents("updated.sb7"), expected);
    EXPECT_EQ(contents("o.sb7"), original);
    EXPECT_EQ(contents("m.bin"), image);
}

// A FIFO is no file for the search: the abort notice, and no file touched
// (a row of remint_test.cpp's RemintAborts table that needs a FIFO).
TEST_F(Remint, RecordFileIsAFifoAborts) {
    put_inputs();
    const Bytes earlier(3000, 0xEE);
    put("updated.sb7", earlier);
    make_fifo(folder / "f.sb7");
    const Outcome outcome = run_program(remint_path(), {"f.sb7", "m.bin"}, folder.path());
    EXPECT_EQ(outcome.exit_code, 1);
    EXPECT_EQ(outcome.output, text(remint_banner + remint_abort));
    EXPECT_EQ(contents("updated.sb7"), earlier);
    EXPECT_EQ(contents("o.sb7"), original);
    EXPECT_EQ(contents("m.bin"), image);
}

// A name missing only by the case of its letters, on a file system that
// tells them apart: the miss names the file meant, with the folder part
// as given; a folder of that name is no file to offer.
TEST_F(Remint, NameInAnotherCaseIsOffered) {
    put_inputs();
    fs::create_directory(folder / "fw");
    put("fw/m.bin", image);
    fs::create_directory(folder / "Q.SB7");
    struct Miss {
        std::vector<std::string> arguments;
        std::string errors;
    };
    const Miss misses[] = {
        {{"O.SB7", "m.bin"}, "remint: O.SB7: nothing of that name in the current folder; did you mean o.sb7?\n"},
        {{"o.sb7", "fw/M.bin"},
         "remint: fw/M.bin: nothing of that name in the folder fw/; did you mean fw/m.bin?\n"},
        {{"q.sb7", "m.bin"}, "remint: q.sb7: nothing of that name in the current folder\n"},
    };
    for (const Miss &miss : misses) {
        const Outcome outcome = run_program(remint_path(), miss.arguments, folder.path());
        EXPECT_EQ(outcome.exit_code, 1) << miss.arguments[0];
        EXPECT_EQ(outcome.output, text(remint_banner + remint_abort));
        EXPECT_EQ(outcome.errors, miss.errors);
    }
    EXPECT_FALSE(fs::exists(folder / "updated.sb7"));
}

} // namespace
