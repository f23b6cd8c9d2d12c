// sb7_to_srec and srec_to_sb7 started as Explorer starts a program for a
// double click or a file dropped on it: alone on a console of its own whose
// keys are its standard input (under Wine, a terminal), given the file's
// full path, in the program's own folder or in System32. A Windows program
// then writes its output beside the file, says so, and waits for a key
// before its window closes; a POSIX host gives no program a console of its
// own, so the same start writes to standard output as from a prompt.
// Without a file, either refuses a standard input at the keyboard instead
// of waiting on it.
#include "tests/support/bytes.hpp"
#include "tests/support/case_name.hpp"
#include "tests/support/host_rules.hpp"
#include "tests/support/records.hpp"
#include "tests/support/run_program.hpp"
#include "tests/support/screen_text.hpp"
#include "tools/record_generator.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace {

using namespace test_support;
namespace fs = std::filesystem;

// Two data bytes at 0x100 and the end record, and their text form, written
// out by hand: the header, the S3 line (count 7, checksum 0xFF - 0x6D) and
// the S7 line of start address 0.
const Bytes records = joined({data_record(0x100, {0xAA, 0xBB}), generator::end_record()});
const std::string text_form = "S0030000FC\nS30700000100AABB92\nS70500000000FA\n";
const Bytes text_bytes(text_form.begin(), text_form.end());
const Bytes edited_text = Bytes{'S', '0', '3'};

const std::string pause_line = "press any key to close this window";

// A folder named as users name theirs: a blank and Cyrillic letters.
const std::string firmware_folder = "\xD0\x9F\xD1\x80\xD0\xBE\xD1\x88\xD0\xB8\xD0\xB2\xD0\xBA\xD0\xB0 v1";

enum class Start { programs_folder, system_folder };

// Where Explorer starts the program: its own folder, or the system's
// (Wine's System32 in the prefix it runs in). A POSIX program, which has
// neither in its way, starts in the test's folder.
std::string start_folder(Start start, const std::string &program, const TempFolder &folder) {
    if (!config::windows_programs) return folder.path();
    if (start == Start::programs_folder) return fs::path(program).parent_path().string();
    const char *prefix = std::getenv("WINEPREFIX");
    return prefix ? std::string(prefix) + "/drive_c/windows/system32" : folder.path();
}

struct DropCase {
    const char *name;
    bool to_text; // sb7_to_srec; else srec_to_sb7
    std::string dropped;
    Bytes dropped_bytes;
    std::string written; // beside it, by a Windows program
    Bytes result;
    Start start;
    std::optional<Bytes> earlier = std::nullopt; // at the written name before the run
    std::string backup = "";                     // where the earlier file is kept
};

void PrintTo(const DropCase &c, std::ostream *out) { *out << c.name; }

class ConverterDrops : public testing::TestWithParam<DropCase> {};

TEST_P(ConverterDrops, WriteBesideTheFileOnWindowsAndToStandardOutputElsewhere) {
    const DropCase &c = GetParam();
    const std::string program_name = c.to_text ? "sb7_to_srec" : "srec_to_sb7";
    const std::string program = c.to_text ? sb7_to_srec_path() : srec_to_sb7_path();
    TempFolder folder;
    fs::create_directory(folder / firmware_folder);
    const std::string inputs = folder / firmware_folder;
    write_file(inputs + "/" + c.dropped, c.dropped_bytes);
    if (c.earlier) write_file(inputs + "/" + c.written, *c.earlier);
    const std::string started_in = start_folder(c.start, program, folder);
    const bool written_there_before = file_exists(started_in + "/" + c.written);

    RunOptions options;
    options.terminal_input = true;
    options.hang_up_after = pause_line;
    const Outcome outcome = run_program(program, {as_dropped(inputs + "/" + c.dropped)}, started_in, options);

    EXPECT_EQ(outcome.exit_code, 0) << outcome.errors;
    EXPECT_EQ(read_file(inputs + "/" + c.dropped), c.dropped_bytes);
    EXPECT_EQ(file_exists(started_in + "/" + c.written), written_there_before);
    std::vector<std::string> expected_names = {c.dropped};
    if (!config::windows_programs) {
        EXPECT_EQ(outcome.output, text_of(c.result));
        EXPECT_EQ(outcome.errors, "");
        if (c.earlier) {
            expected_names.push_back(c.written);
            EXPECT_EQ(read_file(inputs + "/" + c.written), *c.earlier);
        }
    } else {
        const std::string written = as_dropped(inputs + "/" + c.written);
        std::string errors;
        if (!c.backup.empty())
            errors += complaint(program_name, written + ": the earlier file, which holds other bytes, is kept as " +
                                                  as_dropped(inputs + "/" + c.backup));
        errors += complaint(program_name,
                            written + ": written: " + (c.to_text ? "the text S3/S7 form" : "the binary form") +
                                " of " + as_dropped(inputs + "/" + c.dropped));
        EXPECT_EQ(outcome.errors, errors + complaint(program_name, pause_line));
        EXPECT_EQ(outcome.output, "");
        EXPECT_EQ(read_file(inputs + "/" + c.written), c.result);
        expected_names.push_back(c.written);
        if (!c.backup.empty()) {
            EXPECT_EQ(read_file(inputs + "/" + c.backup), *c.earlier);
            expected_names.push_back(c.backup);
        }
    }
    std::vector<std::string> names;
    for (const auto &entry : fs::directory_iterator(inputs)) names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    std::sort(expected_names.begin(), expected_names.end());
    EXPECT_EQ(names, expected_names);
}

INSTANTIATE_TEST_SUITE_P(Explorer, ConverterDrops,
                         testing::Values(DropCase{"record_file_from_the_programs_folder", true, "ROM.SB7", records,
                                                  "ROM.s37", text_bytes, Start::programs_folder},
                                         DropCase{"text_file_from_system32", false, "FW.S19", text_bytes, "FW.sb7",
                                                  records, Start::system_folder},
                                         // Named up to the last ".", so that v1.2 and v1.3 stay apart.
                                         DropCase{"name_with_two_dots", true, "Firmware v1.2.sb7", records,
                                                  "Firmware v1.2.s37", text_bytes, Start::system_folder},
                                         DropCase{"earlier_file_with_other_bytes_is_kept", true, "ROM.SB7", records,
                                                  "ROM.s37", text_bytes, Start::programs_folder, edited_text,
                                                  "ROM.s37~"},
                                         DropCase{"earlier_file_with_the_same_bytes_is_replaced", false, "FW.hex",
                                                  text_bytes, "FW.sb7", records, Start::system_folder, records}),
                         CaseName());

// A file the converter refuses, dropped on it: the reason, then the wait
// on Windows, and nothing written anywhere.
TEST(ConverterDrop, RefusedFileWritesNothing) {
    TempFolder folder;
    write_file(folder / "FW.S19", text_bytes);
    RunOptions options;
    options.terminal_input = true;
    options.hang_up_after = pause_line;
    const Outcome outcome =
        run_program(sb7_to_srec_path(), {as_dropped(folder / "FW.S19")}, folder.path(), options);
    EXPECT_EQ(outcome.exit_code, 1);
    EXPECT_EQ(outcome.output, "");
    EXPECT_EQ(outcome.errors,
              complaint("sb7_to_srec", as_dropped(folder / "FW.S19") +
                                           ": starts with \"S0\": it is a text S-record file already") +
                  (config::windows_programs ? complaint("sb7_to_srec", pause_line) : ""));
    EXPECT_EQ(std::distance(fs::directory_iterator(folder.path()), fs::directory_iterator()), 1);
}

// Started with no file and the keyboard as standard input, as a double
// click starts it: how to give a file, and the usage, instead of a wait
// for input that never comes; on every host.
TEST(ConverterDrop, WithoutAFileAtTheKeyboardShowsTheUsage) {
    TempFolder folder;
    const struct {
        std::string program, name, how;
    } converters[] = {
        {sb7_to_srec_path(), "sb7_to_srec",
         "no record file given: name it (sb7_to_srec ROM.SB7 > ROM.s37), or drop the record file on the program's "
         "icon; ROM.s37 is written beside it"},
        {srec_to_sb7_path(), "srec_to_sb7",
         "no text record file given: name it (srec_to_sb7 FW.S19 > FW.sb7), or drop the text file on the program's "
         "icon; FW.sb7 is written beside it"},
    };
    for (const auto &converter : converters) {
        RunOptions options;
        options.terminal_input = true;
        options.hang_up_after = pause_line;
        const Outcome outcome = run_program(converter.program, {}, folder.path(), options);
        EXPECT_EQ(outcome.exit_code, 1) << converter.name;
        EXPECT_EQ(outcome.output, "");
        const std::string usage_start = converter.name + ": usage: " + converter.name + " [-o FILE.s";
        EXPECT_EQ(outcome.errors.rfind(complaint(converter.name, converter.how) + usage_start, 0), 0u)
            << outcome.errors;
        EXPECT_EQ(ends_with(outcome.errors, complaint(converter.name, pause_line)), config::windows_programs)
            << outcome.errors;
        EXPECT_TRUE(fs::is_empty(folder.path()));
    }
}

} // namespace
