// Each program of the zip carries what Explorer's Properties show: read
// back with the calls Explorer uses, against the version the build calls
// itself, and the manifest that keeps it from asking for elevation and
// lets it take long paths.
#include "program/version.hpp"
#include "tests/windows/file_properties.hpp"
#include "tests/windows/run_windows.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

namespace {

using namespace windows_test;

struct Program {
    const char *name;
    std::string (*path)();
    const char *description_start;
};

std::ostream &operator<<(std::ostream &out, const Program &p) { return out << p.name; }

// "1.0.0" as the fixed part's four numbers.
std::string four_part_version() {
    std::string version = UNMINT_REMINT_VERSION;
    for (int dots = static_cast<int>(std::count(version.begin(), version.end(), '.')); dots < 3; ++dots)
        version += ".0";
    return version;
}

class VersionResource : public testing::TestWithParam<Program> {};

TEST_P(VersionResource, ShowsTheBuildsVersionAndNames) {
    const Program &program = GetParam();
    const std::optional<FileProperties> found = read_file_properties(program.path());
    ASSERT_TRUE(found) << program.path() << " holds no version resource";
    EXPECT_EQ(found->file_version, four_part_version());
    EXPECT_EQ(found->file_version_text, UNMINT_REMINT_VERSION);
    EXPECT_EQ(found->product_version, UNMINT_REMINT_VERSION);
    EXPECT_EQ(found->product_name, "unmint and remint");
    EXPECT_EQ(found->original_filename, std::string(program.name) + ".exe");
    EXPECT_EQ(found->file_description.rfind(program.description_start, 0), 0u) << found->file_description;
    EXPECT_EQ(found->copyright, "Copyright (c) 2026 The unmint and remint developers");
    EXPECT_EQ(found->language_id, 0x0409u);
    EXPECT_EQ(found->code_page, 1200u);
}

TEST_P(VersionResource, HasAManifestThatRunsAsInvokerAndTakesLongPaths) {
    const std::optional<FileProperties> found = read_file_properties(GetParam().path());
    ASSERT_TRUE(found);
    EXPECT_NE(found->manifest.find("<requestedExecutionLevel level=\"asInvoker\""), std::string::npos)
        << found->manifest;
    EXPECT_NE(found->manifest.find(">true</longPathAware>"), std::string::npos) << found->manifest;
}

// The icon Explorer shows: the one drawn for the program (its .ico in
// packaging/windows/icons), each size an image Windows makes an icon of,
// from 16 pixels to the 256 of large icons and high DPI, that one a PNG.
TEST_P(VersionResource, CarriesItsOwnIcon) {
    const Program &program = GetParam();
    const std::optional<FileProperties> found = read_file_properties(program.path());
    ASSERT_TRUE(found);
    const Bytes ico = read_file(icons_folder() + "\\" + program.name + ".ico");
    ASSERT_GE(ico.size(), 6u);
    const auto u32 = [&](std::size_t at) {
        return static_cast<std::uint32_t>(ico[at] | ico[at + 1] << 8 | ico[at + 2] << 16 | ico[at + 3] << 24);
    };
    const std::size_t count = ico[4] | ico[5] << 8;
    ASSERT_EQ(found->icon.size(), count);
    for (std::size_t i = 0; i < count; ++i) {
        const std::size_t entry = 6 + 16 * i;
        const IconImage &image = found->icon[i];
        EXPECT_EQ(image.width, ico[entry] == 0 ? 256u : ico[entry]);
        EXPECT_EQ(image.height, ico[entry + 1] == 0 ? 256u : ico[entry + 1]);
        EXPECT_TRUE(image.bytes ==
                    std::string(ico.begin() + u32(entry + 12), ico.begin() + u32(entry + 12) + u32(entry + 8)))
            << program.name << ": the " << image.width << " pixel image is not the drawn one";
        EXPECT_TRUE(image.loads) << image.width;
    }
    ASSERT_EQ(found->icon.size(), 4u);
    EXPECT_EQ(found->icon.back().width, 256u);
    EXPECT_EQ(found->icon.back().bytes.rfind("\x89PNG\r\n\x1A\n", 0), 0u);
}

INSTANTIATE_TEST_SUITE_P(Programs, VersionResource,
                         testing::Values(Program{"unmint", unmint_path, "unmint - "},
                                         Program{"remint", remint_path, "remint - "},
                                         Program{"sb7_to_srec", sb7_to_srec_path, "sb7_to_srec - "},
                                         Program{"srec_to_sb7", srec_to_sb7_path, "srec_to_sb7 - "}),
                         [](const testing::TestParamInfo<Program> &info) { return std::string(info.param.name); });

// What --version prints and what Properties show are the same version.
TEST(VersionResource, AgreesWithWhatTheProgramsPrint) {
    TempFolder folder;
    for (const Program &program : {Program{"unmint", unmint_path, ""}, Program{"remint", remint_path, ""}}) {
        const Outcome outcome = run(program.path(), {"--version"}, folder.path());
        EXPECT_EQ(outcome.output,
                  std::string(program.name) + " " + read_file_properties(program.path())->product_version + "\r\n");
    }
}

} // namespace
