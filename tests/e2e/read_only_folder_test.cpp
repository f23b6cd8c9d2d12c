// A folder that may not be written, as a CD's or another user's, with the
// files in it, named in full as a drop names them: the run stops with its
// own lines, and a Windows program adds one that someone who drops files
// can follow. The programs run as another user than root, whom modes do
// not stop.
#include "tests/support/case_name.hpp"
#include "tests/support/host_rules.hpp"
#include "tests/support/records.hpp"
#include "tests/support/run_program.hpp"
#include "tests/support/screen_text.hpp"
#include "tools/record_generator.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace {

using namespace test_support;
namespace fs = std::filesystem;

const Bytes records = generator::sample_records();

struct FolderCase {
    const char *name;
    bool remint;
    std::string written; // in the folder
    std::string output;  // standard output
    std::string after_reason = "";
};

void PrintTo(const FolderCase &c, std::ostream *out) { *out << c.name; }

class ReadOnlyFolder : public testing::TestWithParam<FolderCase> {};

TEST_P(ReadOnlyFolder, StopsAndSaysWhatToDo) {
    const FolderCase &c = GetParam();
    TempFolder folder;
    fs::permissions(folder.path(), fs::perms::all);
    const std::string inputs = folder / "fw";
    fs::create_directory(inputs);
    write_file(inputs + "/rom.sb7", records);
    // No file at the name written: where one may be written, it is, in place.
    if (c.remint) write_file(inputs + "/rom.bin", image_of(records, 0xFF));
    fs::permissions(inputs, fs::perms::owner_read | fs::perms::owner_exec | fs::perms::group_read |
                                fs::perms::group_exec | fs::perms::others_read | fs::perms::others_exec);
    struct Writable {
        std::string folder;
        ~Writable() { fs::permissions(folder, fs::perms::owner_all, fs::perm_options::add); }
    } writable_again{inputs};

    RunOptions options;
    options.unprivileged = true;
    options.input = "2";
    std::vector<std::string> arguments = {as_dropped(inputs + "/rom.sb7")};
    if (c.remint) arguments.push_back(as_dropped(inputs + "/rom.bin"));
    const Outcome outcome =
        run_program(c.remint ? remint_path() : unmint_path(), arguments, folder.path(), options);
    if (not_run_unprivileged(outcome, options)) GTEST_SKIP() << "cannot run as another user here";

    const std::string program = c.remint ? "remint" : "unmint";
    const std::string written = as_dropped(inputs + "/" + c.written);
    // The system's words end the line, its remedy after them.
    std::string errors = complaint(program, written + ": " + host_reason("Permission denied" + c.after_reason));
    if (config::windows_programs)
        errors +=
            complaint(program, written + ": its folder may not be written; copy the files into a folder of your "
                                         "own, then drop them again");
    EXPECT_EQ(outcome.exit_code, 5) << outcome.errors;
    EXPECT_EQ(outcome.output, c.output);
    EXPECT_EQ(outcome.errors, with_host_reasons(errors, outcome.errors));
    EXPECT_FALSE(file_exists(inputs + "/" + c.written));
}

INSTANTIATE_TEST_SUITE_P(Programs, ReadOnlyFolder,
                         testing::Values(FolderCase{"unmint", false, "rom.bin",
                                                    unmint_prompt + unmint_wait +
                                                        runtime_error("005", "0002:0002")},
                                         FolderCase{"remint", true, "updated.sb7",
                                                    text(remint_banner + remint_listing("rom.sb7", "rom.bin")) +
                                                        runtime_error("005", "0003:0002"),
                                                    "; write the copy elsewhere with -o"}),
                         CaseName());

} // namespace
