// unmint's argument as a pattern, over the host in memory: where the host
// leaves patterns to the program (Windows' cmd passes them on as typed),
// the first match in the folder's order is taken, the others named and the
// image named after it; elsewhere the shell has matched already, and the
// argument is one name, "*" and all.
#include "host/memory_host.hpp"
#include "program/error_stop.hpp"
#include "tests/support/bytes.hpp"
#include "tests/support/records.hpp"
#include "tools/record_generator.hpp"
#include "unmint/run_unmint.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace {

using test_support::Bytes;

class NoKeys final : public program::KeySource {
  public:
    bool next_key(std::uint8_t &) override { return false; }
};

struct PatternCase {
    const char *name;
    bool host_matches;
    std::string argument;
    int exit_code;
    std::string image;                   // the image written; empty for none
    std::vector<std::string> notes = {}; // the first notes, before the image's own
};

void PrintTo(const PatternCase &c, std::ostream *out) { *out << c.name; }

const Bytes records = test_support::joined({test_support::data_record(0x100, {0xAA}), generator::end_record()});

class UnmintPattern : public testing::TestWithParam<PatternCase> {};

TEST_P(UnmintPattern, TakesTheFirstMatchWhereTheHostLeavesPatternsToIt) {
    const PatternCase &c = GetParam();
    host::MemoryFileSystem folder;
    folder.put("b.sb7", records);
    folder.put("a.sb7", records);
    folder.put("c.sb7.old", records);
    host::MemoryScreen screen;
    host::MemoryBreaks breaks;
    const program::RunOutcome outcome =
        unmint::run_unmint({"--fill", "FF", c.argument}, folder, screen, breaks,
                           [] { return std::make_unique<NoKeys>(); }, {"/?", c.host_matches});
    const int exit_code = outcome.exit_code;
    if (outcome.stop) screen.notes.push_back(outcome.stop->subject + ": " + outcome.stop->reason);
    EXPECT_EQ(exit_code, c.exit_code);
    ASSERT_GE(screen.notes.size(), c.notes.size());
    EXPECT_EQ(std::vector<std::string>(screen.notes.begin(), screen.notes.begin() + c.notes.size()), c.notes);
    const std::size_t images = folder.files.size() - 3;
    EXPECT_EQ(images, c.image.empty() ? 0u : 1u);
    if (!c.image.empty()) {
        EXPECT_NE(folder.find(c.image), nullptr) << c.image;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Hosts, UnmintPattern,
    testing::Values(
        PatternCase{"star", true, "*.sb7", 0, "a.bin", {"*.sb7: took a.sb7; also matches b.sb7"}},
        PatternCase{"question_mark", true, "b.sb?", 0, "b.bin"},
        PatternCase{"no_match",
                    true,
                    "*.SB7",
                    program::code::file_not_found,
                    "",
                    {"*.SB7: nothing matches in the current folder"}},
        PatternCase{"a_name_without_a_pattern", true, "c.sb7.old", 0, "c.bin"},
        // A shell that matched nothing passes the pattern on: one name.
        PatternCase{
            "left_to_the_shell", false, "*.sb7", program::code::file_not_found, "", {"*.sb7: No such file"}}),
    [](const testing::TestParamInfo<PatternCase> &info) { return std::string(info.param.name); });

} // namespace
