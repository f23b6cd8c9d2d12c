// Hostile command lines: names with blanks, line ends, leading dashes,
// bytes that are not UTF-8 and shell metacharacters, names of several KiB,
// empty arguments and names longer than the system takes. Each either
// processes exactly the named files or stops cleanly, and nothing else in
// the folder is touched or run: a name holding "$(touch pwned)" must never
// create "pwned".
#include "tests/support/case_name.hpp"
#include "tests/support/folder_snapshot.hpp"
#include "tests/support/host_rules.hpp"
#include "tests/support/records.hpp"
#include "tests/support/report_lines.hpp"
#include "tests/support/run_program.hpp"
#include "tests/support/screen_text.hpp"
#include "tools/record_generator.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace {

using namespace test_support;

// In which case an extension counts: Windows finds names in any.
const std::string in_the_hosts_case =
    config::windows_programs ? "in any case" : "all in lower or all in upper case";
namespace fs = std::filesystem;

// Fifteen folders of 200-character names: a relative name of about 3 KiB
// that still reaches a file.
std::string deep_folders() {
    std::string path;
    // Folders of the letters "a" to "o": 15 times 201 bytes make 3,015, below the 4,096 a path may
    // have, and each name stays below the 255 bytes a name may have.
    for (char level = 'a'; level < 'a' + 15; ++level) path += std::string(200, level) + "/";
    return path;
}

// More than the 4,096 bytes a path may have.
std::string beyond_path_limit() {
    // The loop ends at 5,002 bytes. The folder names have one letter each, so only the limit on
    // the whole path is passed, not the one on a name.
    std::string path;
    while (path.size() <= 5000) path += "x/";
    return path;
}

// Without a slash rfind gives npos, and npos + 1 wraps to 0: "o.sb7" has the folder part "",
// "a/o.sb7" has "a/".
std::string folder_part(const std::string &path) { return path.substr(0, path.rfind('/') + 1); }

// The same wrap makes a name without a slash come back whole. Only "/" separates, so a backslash
// stays part of the name.
std::string bare_name(const std::string &path) { return path.substr(path.rfind('/') + 1); }

void make_folders_for(const TempFolder &folder, const std::string &path) {
    // A name without a slash lies in the folder itself. Folders that exist already are no error,
    // which the remint test needs where both names share the same ones.
    if (path.find('/') != std::string::npos) fs::create_directories(folder / folder_part(path));
}

Bytes edited_image(const Bytes &records) {
    Bytes image = image_of(records, 0x00);
    // Raises every second byte, from offset 0 on, by 0x11, with the sum cut to eight bits: 0xF8
    // becomes 0x09. No raised byte can keep its value, and the bytes at odd offsets stay as they
    // were.
    for (std::size_t i = 0; i < image.size(); i += 2) image[i] = static_cast<std::uint8_t>(image[i] + 0x11);
    return image;
}

// A record file and an image of hostile names: for unmint the image is
// where it must write, for remint the one it must read. A name that holds
// a control byte or bytes that are not UTF-8 is shown quoted, as written
// out in the last two fields; another is shown as it is.
struct NamedFiles {
    const char *name;
    std::string record_file;
    std::string image_file;
    // Empty means shown as it is, so rows with plain names leave both out. A row for unmint leaves
    // this one empty even for a quoted name, since that test checks only how the image's name is
    // shown.
    std::string shown_record_file = {};
    std::string shown_image_file = {};
};

// Returns a reference to one of its arguments, so both must outlive the result; the tests pass
// fields of their parameter.
const std::string &shown(const std::string &name, const std::string &quoted) {
    return quoted.empty() ? name : quoted;
}

// GoogleTest finds this through the type's namespace and prints the row's name in its messages
// instead of the bytes of the struct.
void PrintTo(const NamedFiles &c, std::ostream *out) { *out << c.name; }

// ---------------------------------------------------------------- unmint

class UnmintNames : public testing::TestWithParam<NamedFiles> {};

// Runs unmint in a folder that holds just the record file and its parent folders, then compares
// the folder with its state before the run plus the image. A command in the name that ran and made
// "pwned" would show up as an extra entry.
TEST_P(UnmintNames, ProcessTheNamedFileAndNothingElse) {
    const NamedFiles &c = GetParam();
    if (config::windows_programs && !why_windows_cannot_name(c.record_file).empty())
        GTEST_SKIP() << why_windows_cannot_name(c.record_file);
    TempFolder folder;
    const Bytes records = generator::sample_records();
    make_folders_for(folder, c.record_file);
    write_file(folder / c.record_file, records);
    auto expected = snapshot(folder.path());

    // The key "2" goes with the fill 0xFF that the expected note and image below are built with.
    const Outcome outcome = run_program(unmint_path(), {c.record_file}, folder.path(), "2");

    EXPECT_EQ(outcome.exit_code, 0) << outcome.errors;
    EXPECT_TRUE(ends_with(outcome.output, unmint_prompt + unmint_wait)) << outcome.output;
    std::size_t data_records = 0;
    for_each_data_record(records, [&](std::size_t, std::uint8_t, std::uint32_t) { ++data_records; });
    EXPECT_EQ(outcome.errors, unmint_written(shown(c.image_file, c.shown_image_file), data_records, 0xFF));
    ASSERT_TRUE(is_regular_file(folder / c.image_file));
    EXPECT_TRUE(read_file(folder / c.image_file) == image_of(records, 0xFF));
    // The entry is described from the image just written, so the snapshot check cannot find fault
    // with its content; the comparison with image_of above does that.
    expected[c.image_file] = describe(folder / c.image_file);
    EXPECT_EQ(snapshot(folder.path()), expected);
}

// Each row gives the name passed and the image name expected. The extension is replaced and the
// rest kept to the byte, as in " my  rom .sb7" to " my  rom .bin"; a name without a dot gets
// ".bin" added, so "-" gives "-.bin". In not_utf8 the byte 0xC3 opens a two-byte sequence, but "("
// cannot continue it.
INSTANTIATE_TEST_SUITE_P(
    Names, UnmintNames,
    testing::Values(
        NamedFiles{"blanks", " my  rom .sb7", " my  rom .bin"},
        NamedFiles{"line_end", "rom\nfile.sb7", "rom\nfile.bin", "", "$'rom\\nfile.bin'"},
        NamedFiles{"tab_and_control_byte", "rom\tfile\x01.sb7", "rom\tfile\x01.bin", "", "$'rom\\tfile\\x01.bin'"},
        NamedFiles{"leading_dash", "-rom.sb7", "-rom.bin"},
        NamedFiles{"option_like_without_dot", "--helpful", "--helpful.bin"}, NamedFiles{"lone_dash", "-", "-.bin"},
        NamedFiles{"not_utf8", "\xff\xfe\xc3(.sb7", "\xff\xfe\xc3(.bin", "", "$'\\xFF\\xFE\\xC3(.bin'"},
        NamedFiles{"semicolons", "a;touch pwned;b.sb7", "a;touch pwned;b.bin"},
        NamedFiles{"ampersands_pipe_redirection", "a&&touch pwned|cat>pwned.sb7", "a&&touch pwned|cat>pwned.bin"},
        NamedFiles{"command_substitution", "$(touch pwned).sb7", "$(touch pwned).bin"},
        NamedFiles{"backquotes", "`touch pwned`.sb7", "`touch pwned`.bin"},
        NamedFiles{"quotes_and_backslash", "it's \"q\"\\.sb7", "it's \"q\"\\.bin"},
        NamedFiles{"several_kib_deep", deep_folders() + "rom.sb7", deep_folders() + "rom.bin"}),
    test_support::CaseName());

// ---------------------------------------------------------------- remint

class RemintNames : public testing::TestWithParam<NamedFiles> {};

// Runs remint on a record file and an image of hostile names. Whatever those are, the patched copy
// is expected as "updated.sb7" in the working folder, even where the inputs lie fifteen folders
// down. The final snapshot also shows that neither input was changed.
TEST_P(RemintNames, ProcessTheNamedFilesAndNothingElse) {
    const NamedFiles &c = GetParam();
    for (const std::string &name : {c.record_file, c.image_file})
        if (config::windows_programs && !why_windows_cannot_name(name).empty())
            GTEST_SKIP() << why_windows_cannot_name(name);
    TempFolder folder;
    const Bytes records = generator::sample_records();
    const Bytes image = edited_image(records);
    make_folders_for(folder, c.record_file);
    make_folders_for(folder, c.image_file);
    write_file(folder / c.record_file, records);
    write_file(folder / c.image_file, image);
    auto expected = snapshot(folder.path());

    const Outcome outcome = run_program(remint_path(), {c.record_file, c.image_file}, folder.path());

    EXPECT_EQ(outcome.exit_code, 0) << outcome.errors;
    const std::string &record_shown = shown(c.record_file, c.shown_record_file);
    const std::string &image_shown = shown(c.image_file, c.shown_image_file);
    // The listing on standard output gives names without their folders, while the report on
    // standard error is expected to give them in full: the deep row is listed as "o.sb7".
    EXPECT_TRUE(ends_with(outcome.output,
                          text(remint_listing(bare_name(record_shown), bare_name(image_shown)) + remint_complete)))
        << outcome.output;
    EXPECT_EQ(report_mismatch(outcome.errors, remint_report_starts(records, image, record_shown, image_shown)), "");
    ASSERT_TRUE(is_regular_file(folder / "updated.sb7"));
    EXPECT_TRUE(read_file(folder / "updated.sb7") == patched_records(records, image));
    expected["updated.sb7"] = describe(folder / "updated.sb7");
    EXPECT_EQ(snapshot(folder.path()), expected);
}

// Both names are told to the user here, so the rows with quoted names fill in all five fields. In
// not_utf8 the image's 0x80 continues a sequence that nothing opened, and 0xC3 is followed by a
// dot instead of a continuing byte.
INSTANTIATE_TEST_SUITE_P(
    Names, RemintNames,
    testing::Values(NamedFiles{"blanks", " o  rec .sb7", " m  img .bin"},
                    NamedFiles{"line_ends", "o\nrec.sb7", "m\nimg.bin", "$'o\\nrec.sb7'", "$'m\\nimg.bin'"},
                    NamedFiles{"leading_dashes", "-o.sb7", "--m.bin"},
                    NamedFiles{"not_utf8", "\xff\xfe.sb7", "\x80\xc3.bin", "$'\\xFF\\xFE.sb7'",
                               "$'\\x80\\xC3.bin'"},
                    NamedFiles{"semicolons", "o;touch pwned;.sb7", "m;touch pwned;.bin"},
                    NamedFiles{"ampersands_pipe_redirection", "o&&touch pwned|x.sb7", "m >pwned&.bin"},
                    NamedFiles{"command_substitution", "$(touch pwned).sb7", "$(touch pwned).bin"},
                    NamedFiles{"backquotes", "`touch pwned`.sb7", "`touch pwned`.bin"},
                    NamedFiles{"quotes", "o'\"q.sb7", "m'\"q.bin"},
                    // Separators and variables of other command interpreters.
                    NamedFiles{"backslash_and_percent", "o\\x%PATH%.sb7", "m\\y%COMSPEC%.bin"},
                    NamedFiles{"several_kib_deep", deep_folders() + "o.sb7", deep_folders() + "m.bin"}),
    test_support::CaseName());

// ---------------------------------------------------------------- refusals

struct BadCommandLine {
    const char *name;
    bool remint; // else unmint, which then gets the key 1
    std::vector<std::string> arguments;
    // In unmint's rows this is also the number in the runtime error line; remint's rows give 1 and
    // expect the abort text instead.
    int exit_code;
    std::string output_end;
    std::string errors;
    // Why the row holds only for POSIX programs; nullptr: for every host.
    const char *posix_only = nullptr;
};

void PrintTo(const BadCommandLine &c, std::ostream *out) { *out << c.name; }

class BadCommandLines : public testing::TestWithParam<BadCommandLine> {};

// Runs one refused command line in a folder that holds a valid pair, rom.sb7 and rom.bin. A
// program that dropped a bad argument and fell back on those files would change the folder, and
// the snapshot taken before the run would no longer match.
TEST_P(BadCommandLines, StopCleanlyAndTouchNothing) {
    const BadCommandLine &c = GetParam();
    if (config::windows_programs && c.posix_only) GTEST_SKIP() << c.posix_only;
    TempFolder folder;
    const Bytes records = generator::sample_records();
    write_file(folder / "rom.sb7", records);
    // For unmint this file stands where the image of rom.sb7 would go. Its content differs from
    // that image, so overwriting it would show.
    write_file(folder / "rom.bin", edited_image(records));
    const auto before = snapshot(folder.path());

    const Outcome outcome = c.remint ? run_program(remint_path(), c.arguments, folder.path())
                                     : run_program(unmint_path(), c.arguments, folder.path(), "1");

    EXPECT_EQ(outcome.exit_code, c.exit_code);
    EXPECT_TRUE(ends_with(outcome.output, c.output_end)) << outcome.output;
    EXPECT_EQ(outcome.errors, with_host_reasons(c.errors, outcome.errors));
    EXPECT_EQ(snapshot(folder.path()), before);
}

const std::string &waited = unmint_wait;
const std::string aborted = text(remint_abort);
// 5,009 bytes in all, past the limit on a path while each part of it is short.
const std::string too_long = beyond_path_limit() + "rom.sb7";
// 304 bytes in one part: past the limit of 255 on a name, while the path as a whole is short.
const std::string name_too_long = std::string(300, 'a') + ".sb7";
const char *const posix_limits = "the limits on a path and a name are the host's: 4,096 and 255 bytes here";

// unmint's rows expect the wait text first and then the runtime error, with exit code 2 for a
// missing file and 3 for a name too long. remint's rows end in its abort text with exit code 1.
// Where both of its names are too long, each gets a complaint; with two empty arguments, or with
// "--verbose" and "-v", only the record file is complained of.
INSTANTIATE_TEST_SUITE_P(
    Refusals, BadCommandLines,
    testing::Values(
        // The empty name reaches no file; the error stop has no name to give.
        BadCommandLine{"unmint_empty_argument",
                       false,
                       {""},
                       2,
                       waited + runtime_error("002", "0001:0001"),
                       complaint("unmint", "No such file or directory"),
                       "what an empty name reaches is the host's: on Windows a path not found (003)"},
        // A dash is a name like any other, not standard input.
        BadCommandLine{"unmint_lone_dash_without_such_file",
                       false,
                       {"-"},
                       2,
                       waited + runtime_error("002", "0001:0001"),
                       complaint("unmint", "-: " + host_reason("No such file or directory"))},
        BadCommandLine{"unmint_option_like_without_such_file",
                       false,
                       {"--verbose"},
                       2,
                       waited + runtime_error("002", "0001:0001"),
                       complaint("unmint", "--verbose: " + host_reason("No such file or directory"))},
        // After "--" an option's spelling is a name.
        BadCommandLine{"unmint_option_after_dashes_without_such_file",
                       false,
                       {"--", "--help"},
                       2,
                       waited + runtime_error("002", "0001:0001"),
                       complaint("unmint", "--help: " + host_reason("No such file or directory"))},
        BadCommandLine{"unmint_name_beyond_the_path_limit",
                       false,
                       {too_long},
                       3,
                       waited + runtime_error("003", "0001:0001"),
                       complaint("unmint", too_long + ": File name too long"),
                       posix_limits},
        BadCommandLine{"unmint_file_name_beyond_the_name_limit",
                       false,
                       {name_too_long},
                       3,
                       waited + runtime_error("003", "0001:0001"),
                       complaint("unmint", name_too_long + ": File name too long"),
                       posix_limits},
        BadCommandLine{
            "remint_empty_arguments", true, {"", ""}, 1, aborted, complaint("remint", "no record file given")},
        BadCommandLine{"remint_empty_record_argument",
                       true,
                       {"", "rom.bin"},
                       1,
                       aborted,
                       complaint("remint", "no record file given")},
        BadCommandLine{"remint_empty_image_argument",
                       true,
                       {"rom.sb7", ""},
                       1,
                       aborted,
                       complaint("remint", "no image file given")},
        BadCommandLine{"remint_option_like_names",
                       true,
                       {"--verbose", "-v"},
                       1,
                       aborted,
                       complaint("remint", "--verbose: holds neither \".sb7\" nor \".SB7\"") +
                           complaint("remint", "--verbose: nor, for a text record file, \".s19\", \".s28\", "
                                               "\".s37\", \".srec\", \".mot\" or \".hex\", " +
                                                   in_the_hosts_case)},
        BadCommandLine{"remint_folder_part_only",
                       true,
                       {"rom.sb7/", "rom.bin"},
                       1,
                       aborted,
                       complaint("remint", "rom.sb7/: names a folder, not a file")},
        BadCommandLine{
            "remint_names_beyond_the_path_limit",
            true,
            {too_long, beyond_path_limit() + "rom.bin"},
            1,
            aborted,
            complaint("remint", too_long + ": cannot be looked up: File name too long") +
                complaint("remint", beyond_path_limit() + "rom.bin: cannot be looked up: File name too long"),
            posix_limits},
        BadCommandLine{
            "remint_file_names_beyond_the_name_limit",
            true,
            {name_too_long, std::string(300, 'a') + ".bin"},
            1,
            aborted,
            complaint("remint", name_too_long + ": cannot be looked up: File name too long") +
                complaint("remint", std::string(300, 'a') + ".bin: cannot be looked up: File name too long"),
            posix_limits}),
    test_support::CaseName());

} // namespace
