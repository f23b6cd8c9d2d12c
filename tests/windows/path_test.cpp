// The Windows path rules: both separators, drive letters, UNC names, and
// the folder a full name is searched in.
#include "host/directory_search.hpp"
#include "host/path.hpp"
#include "host/search_rules.hpp"
#include "program/names.hpp"
#include "tests/support/case_name.hpp"

#include <gtest/gtest.h>

#include <string>

namespace {

// One path with the three answers expected for it, so a new rule needs only a new row in the
// table.
struct PathCase {
    const char *name;
    const char *path;
    // Index of the first character after the last separator or drive colon: 4 for "dir/rom.sb7", 0
    // for a bare name.
    std::size_t name_start;
    // Also true for "c:rom.sb7" and "\fw\rom.sb7", although the first still depends on the drive's
    // current folder and the second on the current drive.
    bool absolute;
    // The folder part stays as written; the name's extension becomes .bin, or .bin is added when
    // the name has none.
    const char *image_name;
};

// GoogleTest finds this by argument lookup and prints the path for a case instead of its raw
// bytes.
std::ostream &operator<<(std::ostream &out, const PathCase &c) { return out << c.path; }

class WindowsPath : public testing::TestWithParam<PathCase> {};

TEST_P(WindowsPath, SplitsAndClassifies) {
    const PathCase &c = GetParam();
    EXPECT_EQ(host::file_name_start(c.path), c.name_start);
    EXPECT_EQ(host::is_absolute_path(c.path), c.absolute);
    // The offset passed on is the computed one, so a wrong split can show up here as well. It is
    // what keeps the dot in "v1.2\rom" from being taken for the start of an extension.
    EXPECT_EQ(program::image_name_for(c.path, host::file_name_start(c.path)), c.image_name);
}

// The last two rows mark the limits of the drive rule: only a single letter before the colon
// counts, so "ab:rom.sb7" and "1:rom.sb7" are bare names starting at 0.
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

// A full name is searched in the folder it names, as given: the drive,
// its current folder, a share; the last part may still be a pattern.
struct FullNameCase {
    const char *name;
    const char *argument;
    // Keeps its final separator, and in each row folder and pattern joined give back the argument.
    // For "c:rom.sb7" it is just "c:", since "c:\" would mean the root rather than the drive's
    // current folder.
    const char *folder;
    const char *pattern;
};

std::ostream &operator<<(std::ostream &out, const FullNameCase &c) { return out << c.argument; }

class WindowsFullName : public testing::TestWithParam<FullNameCase> {};

TEST_P(WindowsFullName, IsSearchedInTheFolderItNames) {
    const FullNameCase &c = GetParam();
    const std::optional<host::SearchTarget> target = host::search_target(c.argument);
    // Must be an ASSERT: it ends the test before an empty optional is dereferenced below.
    ASSERT_TRUE(target.has_value());
    EXPECT_EQ(target->folder, c.folder);
    EXPECT_EQ(target->pattern, c.pattern);
}

// The lambda turns each row's name into part of the test name, so names must be unique and hold
// only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Names, WindowsFullName,
    testing::Values(FullNameCase{"drive_and_folder", "C:\\My Firmware\\ROM.SB7", "C:\\My Firmware\\", "ROM.SB7"},
                    FullNameCase{"slashes", "d:/fw/v2/*.bin", "d:/fw/v2/", "*.bin"},
                    FullNameCase{"drive_root", "C:\\rom.sb7", "C:\\", "rom.sb7"},
                    FullNameCase{"drive_relative", "c:rom.sb7", "c:", "rom.sb7"},
                    FullNameCase{"leading_backslash", "\\fw\\rom.sb7", "\\fw\\", "rom.sb7"},
                    FullNameCase{"unc_share", "\\\\server\\share\\r?m.sb7", "\\\\server\\share\\", "r?m.sb7"}),
    [](const testing::TestParamInfo<FullNameCase> &info) { return std::string(info.param.name); });

} // namespace
