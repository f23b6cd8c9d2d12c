// How each run ends, as the typed outcome that the page and main read:
// which refusal and about which name, where the walk ended, what was put
// in place, and the error stop, left to the caller or told in the --json
// object. The expected ends are written out by hand, one row a situation.
#include "format/record_format.hpp"
#include "host/memory_host.hpp"
#include "program/run_outcome.hpp"
#include "remint/run_remint.hpp"
#include "tests/support/bytes.hpp"
#include "tests/support/case_name.hpp"
#include "tests/support/record_model.hpp"
#include "tests/support/records.hpp"
#include "tests/support/scripted_source.hpp"
#include "tools/record_generator.hpp"
#include "unmint/run_unmint.hpp"

#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace {

using format::WalkEnd;
using host::MemoryFileSystem;
using program::Refusal;
using test_support::Bytes;
using Mistake = program::ArgumentMistake::Kind;

// Chooses which program the shared test body calls. The two calls differ in one way: only
// run_unmint() is also given a source of keys, so a row's keys mean nothing to a remint row.
enum class Program { unmint, remint };

// Two data records, the second with a wrong checksum, and the end record.
const Bytes records =
    test_support::joined({test_support::data_record(0x0100, {0x11, 0x22, 0x33}),
                          test_support::data_record(0x0200, {0x44}, 0x00), generator::end_record()});
// The same record file with a byte that starts no record after its first.
const Bytes rejected = test_support::joined(
    {test_support::data_record(0x0100, {0x11, 0x22, 0x33}), Bytes{0x00}, generator::end_record()});
// Its first record cut in its data.
const Bytes cut = test_support::first_bytes(records, 9);

// An edit at an address a record holds, and one where none reaches.
Bytes edited() {
    // The image starts as what the records give over a background of 0xFF, so the byte set next is
    // its only difference from them.
    Bytes image = test_support::image_of(records, 0xFF);
    // The first record puts 0x11, 0x22, 0x33 at 0x0100 to 0x0102, so this turns its 0x22 into
    // 0x99.
    image[0x0101] = 0x99;
    return image;
}
Bytes with_lost_edit() {
    Bytes image = edited();
    // The records reach only 0x0100 to 0x0102 and 0x0200, so this address held the fill. The value
    // must differ from 0xFF, or there would be no edit to lose and the strict row would have
    // nothing to refuse.
    image[0x1F000] = 0x00;
    return image;
}

// The rows fill this by position, so the order of the fields is part of the table. A row that
// needs a late field spells out every one before it, as remint_copy_in_use does to reach prepare.
// Several neighbours share a type, so a value put one string too early or late can still compile.
struct OutcomeCase {
    const char *name;
    Program program;
    // Without the program's own name: the first entry is already an option or a file name, and an
    // empty list is a run started with no arguments.
    std::vector<std::string> arguments;
    std::vector<std::pair<std::string, Bytes>> files;
    // The end expected.
    int exit_code;
    // A value of none does not mean success: a run over a rejected record exits with 1, and one
    // ended by an error stop exits with the stop's code, both with none here.
    Refusal refusal = Refusal::none;
    // Empty where the refusal carries no name, as with not_found and strict. A name at fault in
    // the arguments is expected in mistaken_name instead.
    std::string refused_name = "";
    // Differs from none only in rows whose refusal is arguments.
    Mistake mistake = Mistake::none;
    // For swapped names this is the first of the two, rom.bin. It stays empty when a name is
    // absent or an option is at fault.
    std::string mistaken_name = "";
    // Empty when the outcome carries no walk. The programs differ here: with the output name
    // locked elsewhere, remint is expected to refuse without a walk, but unmint to report
    // end_record and refuse all the same.
    std::optional<WalkEnd> walk = std::nullopt;
    // Empty means nothing was put in place, which a finished walk does not rule out: the dry run
    // reaches end_record and writes nothing.
    std::string written = "";
    // The error stop's code, equal to exit_code in each row that has one. It can stand beside a
    // written file: a cut record file still leaves updated.sb7 or rom.bin, while a short image
    // leaves nothing.
    std::optional<int> stop = std::nullopt;
    bool stop_told = false;
    // What the user types at unmint's prompt. "q" ends the run with exit code 0, while an empty
    // string is input that ends before a choice and gives no_fill_chosen with exit code 1.
    std::string keys = "2";
    // Marks names in the folder as locked, devices or standard streams before the run. Left null,
    // it is skipped.
    std::function<void(MemoryFileSystem &)> prepare = nullptr;
};

// googletest finds this through the type's namespace, so it must stay beside OutcomeCase; without
// it a failing row would be shown as raw bytes.
void PrintTo(const OutcomeCase &c, std::ostream *out) { *out << c.name; }

// Objects at namespace scope in one file are initialised from top to bottom, so these lists must
// stay below the records they copy and above the table that copies them.
const std::vector<std::pair<std::string, Bytes>> remint_files = {{"rom.sb7", records}, {"rom.bin", edited()}};
// No rom.bin stands here beforehand, so an image written under that name is a new file, as the
// test body demands.
const std::vector<std::pair<std::string, Bytes>> unmint_files = {{"rom.sb7", records}};

const OutcomeCase outcome_cases[] = {
    // remint
    {"remint_written",
     Program::remint,
     {"rom.sb7", "rom.bin"},
     remint_files,
     0,
     Refusal::none,
     "",
     Mistake::none,
     "",
     WalkEnd::end_record,
     "updated.sb7"},
    {"remint_dry_run_writes_nothing",
     Program::remint,
     {"-n", "rom.sb7", "rom.bin"},
     remint_files,
     0,
     Refusal::none,
     "",
     Mistake::none,
     "",
     WalkEnd::end_record},
    {"remint_help", Program::remint, {"--help"}, {}, 0},
    {"remint_no_names", Program::remint, {}, {}, 1, Refusal::arguments, "", Mistake::no_record_file},
    {"remint_no_image",
     Program::remint,
     {"rom.sb7"},
     remint_files,
     1,
     Refusal::arguments,
     "",
     Mistake::no_image_file},
    {"remint_option_mistake",
     Program::remint,
     {"--fill", "7", "rom.sb7", "rom.bin"},
     remint_files,
     1,
     Refusal::arguments,
     "",
     Mistake::option},
    {"remint_record_file_name",
     Program::remint,
     {"rom.txt", "rom.bin"},
     remint_files,
     1,
     Refusal::arguments,
     "",
     Mistake::record_file_name,
     "rom.txt"},
    {"remint_record_file_name_in_mixed_case",
     Program::remint,
     {"rom.Sb7", "rom.bin"},
     remint_files,
     1,
     Refusal::arguments,
     "",
     Mistake::record_file_name,
     "rom.Sb7"},
    {"remint_swapped",
     Program::remint,
     {"rom.bin", "rom.sb7"},
     remint_files,
     1,
     Refusal::arguments,
     "",
     Mistake::swapped,
     "rom.bin"},
    {"remint_image_name",
     Program::remint,
     {"rom.sb7", "rom.img"},
     remint_files,
     1,
     Refusal::arguments,
     "",
     Mistake::image_name,
     "rom.img"},
    {"remint_set_takes_no_image",
     Program::remint,
     {"--set", "0x100=01", "rom.sb7", "rom.bin"},
     remint_files,
     1,
     Refusal::arguments,
     "",
     Mistake::set_takes_no_image,
     "rom.bin"},
    {"remint_not_found", Program::remint, {"rom.sb7", "none.bin"}, remint_files, 1, Refusal::not_found},
    {"remint_set_not_held",
     Program::remint,
     {"--set", "0x5000=01", "rom.sb7"},
     remint_files,
     1,
     Refusal::set_not_held,
     "rom.sb7"},
    {"remint_strict",
     Program::remint,
     {"--strict", "rom.sb7", "rom.bin"},
     {{"rom.sb7", records}, {"rom.bin", with_lost_edit()}},
     1,
     Refusal::strict},
    {"remint_copy_is_an_input",
     Program::remint,
     {"updated.sb7", "rom.bin"},
     {{"updated.sb7", records}, {"rom.bin", edited()}},
     1,
     Refusal::copy_is_an_input,
     "updated.sb7"},
    {"remint_copy_in_use",
     Program::remint,
     {"rom.sb7", "rom.bin"},
     remint_files,
     1,
     Refusal::lock_held_elsewhere,
     "updated.sb7",
     Mistake::none,
     "",
     std::nullopt,
     "",
     std::nullopt,
     false,
     "2",
     [](MemoryFileSystem &folder) { folder.locked_elsewhere.insert("updated.sb7"); }},
    {"remint_copy_named_a_device",
     Program::remint,
     {"-o", "dev", "rom.sb7", "rom.bin"},
     remint_files,
     1,
     Refusal::not_a_file,
     "dev",
     Mistake::none,
     "",
     std::nullopt,
     "",
     std::nullopt,
     false,
     "2",
     [](MemoryFileSystem &folder) { folder.devices.insert("dev"); }},
    {"remint_rejected_record_written_incomplete",
     Program::remint,
     {"rom.sb7", "rom.bin"},
     {{"rom.sb7", rejected}, {"rom.bin", edited()}},
     1,
     Refusal::none,
     "",
     Mistake::none,
     "",
     WalkEnd::rejected,
     "updated.sb7"},
    {"remint_cut_record_file",
     Program::remint,
     {"rom.sb7", "rom.bin"},
     {{"rom.sb7", cut}, {"rom.bin", edited()}},
     program::code::short_read,
     Refusal::none,
     "",
     Mistake::none,
     "",
     WalkEnd::cut,
     "updated.sb7",
     program::code::short_read},
    {"remint_short_image",
     Program::remint,
     {"rom.sb7", "rom.bin"},
     {{"rom.sb7", records}, {"rom.bin", Bytes(10)}},
     program::code::short_read,
     Refusal::none,
     "",
     Mistake::none,
     "",
     std::nullopt,
     "",
     program::code::short_read},
    {"remint_json_tells_its_stop",
     Program::remint,
     {"--json", "rom.sb7", "rom.bin"},
     {{"rom.sb7", records}, {"rom.bin", Bytes(10)}},
     program::code::short_read,
     Refusal::none,
     "",
     Mistake::none,
     "",
     std::nullopt,
     "",
     program::code::short_read,
     true},
    // unmint
    {"unmint_written",
     Program::unmint,
     {"--fill", "FF", "rom.sb7"},
     unmint_files,
     0,
     Refusal::none,
     "",
     Mistake::none,
     "",
     WalkEnd::end_record,
     "rom.bin"},
    {"unmint_version", Program::unmint, {"--version"}, {}, 0},
    {"unmint_usage", Program::unmint, {}, {}, 1, Refusal::usage},
    {"unmint_quit_at_the_prompt",
     Program::unmint,
     {"rom.sb7"},
     unmint_files,
     0,
     Refusal::none,
     "",
     Mistake::none,
     "",
     std::nullopt,
     "",
     std::nullopt,
     false,
     "q"},
    {"unmint_input_ends_at_the_prompt",
     Program::unmint,
     {"rom.sb7"},
     unmint_files,
     1,
     Refusal::no_fill_chosen,
     "",
     Mistake::none,
     "",
     std::nullopt,
     "",
     std::nullopt,
     false,
     ""},
    {"unmint_image_is_the_record_file",
     Program::unmint,
     {"--fill", "FF", "rom.bin"},
     {{"rom.bin", records}},
     1,
     Refusal::image_is_record_file,
     "rom.bin"},
    {"unmint_image_named_a_standard_stream",
     Program::unmint,
     {"--fill", "FF", "-o", "out", "rom.sb7"},
     unmint_files,
     1,
     Refusal::standard_stream,
     "out",
     Mistake::none,
     "",
     std::nullopt,
     "",
     std::nullopt,
     false,
     "2",
     [](MemoryFileSystem &folder) { folder.standard_streams.insert("out"); }},
    {"unmint_strict",
     Program::unmint,
     {"--strict", "--fill", "FF", "rom.sb7"},
     unmint_files,
     1,
     Refusal::strict,
     "",
     Mistake::none,
     "",
     WalkEnd::end_record},
    {"unmint_image_in_use",
     Program::unmint,
     {"--fill", "FF", "rom.sb7"},
     unmint_files,
     1,
     Refusal::lock_held_elsewhere,
     "rom.bin",
     Mistake::none,
     "",
     WalkEnd::end_record,
     "",
     std::nullopt,
     false,
     "2",
     [](MemoryFileSystem &folder) { folder.locked_elsewhere.insert("rom.bin"); }},
    {"unmint_rejected_record_written",
     Program::unmint,
     {"--fill", "FF", "rom.sb7"},
     {{"rom.sb7", rejected}},
     1,
     Refusal::none,
     "",
     Mistake::none,
     "",
     WalkEnd::rejected,
     "rom.bin"},
    {"unmint_cut_record_file",
     Program::unmint,
     {"--fill", "FF", "rom.sb7"},
     {{"rom.sb7", cut}},
     program::code::short_read,
     Refusal::none,
     "",
     Mistake::none,
     "",
     WalkEnd::cut,
     "rom.bin",
     program::code::short_read},
    {"unmint_missing_record_file",
     Program::unmint,
     {"--fill", "FF", "none.sb7"},
     unmint_files,
     program::code::file_not_found,
     Refusal::none,
     "",
     Mistake::none,
     "",
     std::nullopt,
     "",
     program::code::file_not_found},
};

// Holds no state: each row gets its own folder, screen and breaks in the test body, so the rows
// can run in any order.
class RunOutcome : public testing::TestWithParam<OutcomeCase> {};

// Runs the row once and compares the outcome field by field. The checks are EXPECT, not ASSERT, so
// one wrong field does not hide the others.
TEST_P(RunOutcome, TellsHowTheRunEnded) {
    const OutcomeCase &c = GetParam();
    MemoryFileSystem folder;
    for (const auto &[name, bytes] : c.files) folder.put(name, bytes);
    // Comes after the files are in the folder, so a step may count on them.
    if (c.prepare) c.prepare(folder);
    host::MemoryScreen screen;
    host::MemoryBreaks breaks;
    // There is no try here: an error stop is expected back inside the outcome, and an exception
    // that left the run would fail the test.
    const program::RunOutcome outcome = c.program == Program::remint
                                            ? remint::run_remint(c.arguments, folder, screen, breaks)
                                            : unmint::run_unmint(c.arguments, folder, screen, breaks, [&] {
                                                  // The run gets a maker of keys, not the keys.
                                                  // Capturing by reference is enough, since the row
                                                  // outlives the call.
                                                  return std::make_unique<test_support::ScriptedKeys>(c.keys);
                                              });

    EXPECT_EQ(outcome.exit_code, c.exit_code);
    EXPECT_EQ(outcome.refusal, c.refusal);
    EXPECT_EQ(outcome.refused_name, c.refused_name);
    EXPECT_EQ(outcome.arguments.kind, c.mistake);
    EXPECT_EQ(outcome.arguments.name, c.mistaken_name);
    EXPECT_EQ(outcome.walk.has_value(), c.walk.has_value());
    // Reading an empty optional is undefined, so the ends are compared only when both are there;
    // if just one is, the check above has already failed.
    if (outcome.walk && c.walk) {
        EXPECT_EQ(outcome.walk->end, *c.walk);
    }
    EXPECT_EQ(outcome.written ? outcome.written->name : "", c.written);
    if (outcome.written) {
        // Holds for every row that writes, because none puts a file at the output name first. A
        // row with an earlier copy there would need an expected value of its own.
        EXPECT_EQ(outcome.written->placed.name, program::NameHolds::new_file);
        // Looks in the folder itself, so a run that reports a file it never placed fails.
        EXPECT_NE(folder.find(c.written), nullptr) << c.written;
    }
    // Only the code is compared; the stop's reason is not checked here.
    EXPECT_EQ(outcome.stop ? std::optional<int>(outcome.stop->code) : std::nullopt, c.stop);
    EXPECT_EQ(outcome.stop_told, c.stop_told);
    // A stop left to the caller is not told by the run; one in the object is.
    if (c.stop) {
        // Room for any int: 14 characters before the number, at most 11 for it, 4 after and the
        // closing null make 30.
        char line[32];
        // The code is padded to three digits, so 7 would read "Runtime error 007 at ". The text
        // stops before whatever follows "at", which is left unchecked.
        std::snprintf(line, sizeof line, "Runtime error %03d at ", *c.stop);
        // Compares two truths, so it works both ways: the line must be in standard output when
        // stop_told is true and absent when it is false.
        EXPECT_EQ(screen.output.find(line) != std::string::npos, c.stop_told) << screen.output;
    }
}

// googletest needs the generated names to be unique within the suite and made of letters, digits
// and underscores, so new rows should be named like the present ones.
INSTANTIATE_TEST_SUITE_P(Ends, RunOutcome, testing::ValuesIn(outcome_cases), test_support::CaseName());

} // namespace
