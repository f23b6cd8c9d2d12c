/*
 * Checks how the name of an image is built from the name of a record file: the folder part and the
 * letter case stay, and whatever follows the first dot of the file name gives way to "bin".
 */
#include "host/path.hpp"
#include "program/names.hpp"
#include "tests/support/case_name.hpp"

#include <gtest/gtest.h>

#include <string>

namespace {

struct NameCase {
    const char *name;
    const char *record_name;
    const char *image_name;
};

// GoogleTest prints a failing parameter through this operator; without it the report would show
// the struct's raw bytes.
std::ostream &operator<<(std::ostream &out, const NameCase &c) { return out << c.record_name; }

class ImageNameFor : public testing::TestWithParam<NameCase> {};

TEST_P(ImageNameFor, BuildsNameFromFileName) {
    const NameCase &c = GetParam();
    // The start of the file name is worked out first and passed along, so that a dot in a folder's
    // name does not count: "v1.2/rom" must give "v1.2/rom.bin", not "v1.bin".
    EXPECT_EQ(program::image_name_for(c.record_name, host::file_name_start(c.record_name)), c.image_name);
}

// With two dots the first one decides, so "rom.old.sb7" loses ".old" too. The last case shows that
// the result can equal the input, so a caller cannot take the two names to differ.
INSTANTIATE_TEST_SUITE_P(Names, ImageNameFor,
                         testing::Values(NameCase{"lower_case", "rom.sb7", "rom.bin"},
                                         NameCase{"upper_case_kept", "ROM.SB7", "ROM.bin"},
                                         NameCase{"in_a_folder", "dir/ROM.SB7", "dir/ROM.bin"},
                                         NameCase{"first_dot_of_file_name", "rom.old.sb7", "rom.bin"},
                                         NameCase{"parent_folder", "../rom.sb7", "../rom.bin"},
                                         NameCase{"current_folder", "./rom.sb7", "./rom.bin"},
                                         NameCase{"no_dot", "rom", "rom.bin"},
                                         NameCase{"dot_only_in_folder_name", "v1.2/rom", "v1.2/rom.bin"},
                                         NameCase{"dot_in_folder_and_file_name", "v1.2/rom.sb7", "v1.2/rom.bin"},
                                         NameCase{"no_dot_under_parent_folder", "../rom", "../rom.bin"},
                                         NameCase{"absolute_path", "/tmp/a.b/ROM.SB7", "/tmp/a.b/ROM.bin"},
                                         NameCase{"name_ending_in_dot", "rom.", "rom.bin"},
                                         NameCase{"name_that_is_its_image_name", "rom.bin", "rom.bin"}),
                         test_support::CaseName());

} // namespace
