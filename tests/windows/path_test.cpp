// The Windows path rules: both separators, drive letters, UNC names, and
// what a refused absolute name tells.
#include "host/directory_search.hpp"
#include "host/path.hpp"
#include "tests/support/case_name.hpp"
#include "unmint/image_name.hpp"

#include <gtest/gtest.h>

#include <string>

namespace {

struct PathCase {
    const char *name;
    const char *path;
    std::size_t name_start;
    bool absolute;
    const char *image_name;
};

std::ostream &operator<<(std::ostream &out, const PathCase &c) { return out << c.path; }

class WindowsPath : public testing::TestWithParam<PathCase> {};

TEST_P(WindowsPath, SplitsAndClassifies) {
    const PathCase &c = GetParam();
    EXPECT_EQ(host::file_name_start(c.path), c.name_start);
    EXPECT_EQ(host::is_absolute_path(c.path), c.absolute);
    EXPECT_EQ(unmint::image_name_for(c.path, host::file_name_start(c.path)), c.image_name);
}

INSTANTIATE_TEST_SUITE_P(
    Paths, WindowsPath,
    testing::Values(PathCase{"plain_name", "rom.sb7", 0, false, "rom.bin"},
                    PathCase{"backslash_folder", "dir\\ROM.SB7", 4, false, "dir\\ROM.bin"},
                    PathCase{"slash_folder", "dir/rom.sb7", 4, false, "dir/rom.bin"},
                    PathCase{"mixed_separators", "a/b\\rom.sb7", 4, false, "a/b\\rom.bin"},
                    PathCase{"dot_in_backslash_folder", "v1.2\\rom", 5, false, "v1.2\\rom.bin"},
                    PathCase{"parent_folder", "..\\rom.sb7", 3, false, "..\\rom.bin"},
                    PathCase{"drive_and_folder", "C:\\fw\\rom.sb7", 6, true, "C:\\fw\\rom.bin"},
                    PathCase{"drive_relative", "c:rom.sb7", 2, true, "c:rom.bin"},
                    PathCase{"leading_backslash", "\\fw\\rom.sb7", 4, true, "\\fw\\rom.bin"},
                    PathCase{"leading_slash", "/fw/rom.sb7", 4, true, "/fw/rom.bin"},
                    PathCase{"unc_share", "\\\\server\\share\\rom.sb7", 15, true, "\\\\server\\share\\rom.bin"},
                    PathCase{"unc_with_slashes", "//server/share/rom.sb7", 15, true, "//server/share/rom.bin"},
                    PathCase{"device_prefix", "\\\\?\\C:\\rom.sb7", 7, true, "\\\\?\\C:\\rom.bin"},
                    PathCase{"colon_later_is_no_drive", "ab:rom.sb7", 0, false, "ab:rom.bin"},
                    PathCase{"digit_is_no_drive_letter", "1:rom.sb7", 0, false, "1:rom.bin"}),
    test_support::CaseName());

// What remint's refusal of an absolute name needs to say how to give it
// relative: with a drive, the folder to change to and the name from there.
struct AbsoluteCase {
    const char *name;
    const char *argument;
    bool has_drive;
    const char *folder;
    const char *relative_name;
};

std::ostream &operator<<(std::ostream &out, const AbsoluteCase &c) { return out << c.argument; }

class WindowsAbsoluteName : public testing::TestWithParam<AbsoluteCase> {};

TEST_P(WindowsAbsoluteName, IsRefusedWithTheFolderToChangeTo) {
    const AbsoluteCase &c = GetParam();
    const program::SearchMiss miss = host::why_not_found(c.argument);
    EXPECT_EQ(miss.kind, program::SearchMiss::Kind::absolute_path);
    EXPECT_EQ(miss.has_drive, c.has_drive);
    EXPECT_EQ(miss.folder, c.folder);
    EXPECT_EQ(miss.name, c.relative_name);
}

INSTANTIATE_TEST_SUITE_P(Names, WindowsAbsoluteName,
                         testing::Values(AbsoluteCase{"drive_and_folder", "C:\\My Firmware\\ROM.SB7", true,
                                                      "C:\\My Firmware", "ROM.SB7"},
                                         AbsoluteCase{"slashes", "d:/fw/v2/*.bin", true, "d:/fw/v2", "*.bin"},
                                         AbsoluteCase{"drive_root", "C:\\rom.sb7", true, "C:\\", "rom.sb7"},
                                         AbsoluteCase{"drive_relative", "c:rom.sb7", true, "c:", "rom.sb7"},
                                         // cmd cannot change to these with cd /d.
                                         AbsoluteCase{"leading_backslash", "\\fw\\rom.sb7", false, "", ""},
                                         AbsoluteCase{"unc_share", "\\\\server\\share\\rom.sb7", false, "", ""},
                                         AbsoluteCase{"device_prefix", "\\\\?\\C:\\rom.sb7", false, "", ""},
                                         // No name to give from there.
                                         AbsoluteCase{"drive_and_folder_only", "C:\\fw\\", false, "", ""}),
                         [](const testing::TestParamInfo<AbsoluteCase> &info) {
                             return std::string(info.param.name);
                         });

} // namespace
