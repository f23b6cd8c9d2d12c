// Both programs run in memory, one row per situation the user is told of
// on standard error: the exit code, the last lines of standard output
// (which users and scripts match) and every standard-error line.
#include "host/memory_host.hpp"
#include "program/error_stop.hpp"
#include "program/names.hpp"
#include "program/version.hpp"
#include "remint/run_remint.hpp"
#include "report/json_run.hpp"
#include "report/search_miss.hpp"
#include "tests/support/bytes.hpp"
#include "tests/support/case_name.hpp"
#include "tests/support/record_model.hpp"
#include "tests/support/records.hpp"
#include "tests/support/run_program.hpp"
#include "tests/support/screen_text.hpp"
#include "tests/support/scripted_source.hpp"
#include "tools/record_generator.hpp"
#include "unmint/run_unmint.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <optional>
#include <regex>
#include <set>
#include <string>
#include <vector>

namespace {

using generator::data_record;
using generator::end_record;
using host::MemoryFileSystem;
using test_support::Bytes;
using test_support::counting;
using test_support::joined;

// Two records: 0x100-0x101 at offset 0, 0x7FF8-0x8007 at offset 10; the
// end record at offset 34.
const Bytes record_a = data_record(0x100, {0xAA, 0xBB});
// Sixteen bytes counting up from 0x00, so 0x7FF8 holds 0x00, 0x8000 holds 0x08 and 0x8007 holds
// 0x0F. The distinct values let a moved byte be told from the one that belongs there, which the
// short-image cases rely on, and the run crosses 0x8000 so that edits on the far side still fall
// in this one record.
const Bytes record_b = data_record(0x7FF8, counting(16));
// The plain record file of most rows. A record takes 8 bytes besides its data, so the first is 10
// bytes long and the second 24. Together they cover 2 + 16 = 18 addresses, which leaves 131054 of
// the image's 131072 bytes where no record reaches; expected lines that count uncovered bytes rest
// on that number.
const Bytes two_records = joined({record_a, record_b, end_record()});

// Takes the bytes by value, so the shared constants passed in stay as they are. `at` checks the
// offset, so a wrong one throws instead of writing outside the vector.
Bytes with_byte(Bytes bytes, std::size_t at, std::uint8_t value) {
    bytes.at(at) = value;
    return bytes;
}

// Starts from the image the records give with fill 0xFF and then applies the edits in the order
// listed, so a later edit of the same address wins. The address serves directly as the index,
// which holds because these images begin at address 0; one past the end throws.
Bytes image_with(const Bytes &records, std::initializer_list<std::pair<std::uint32_t, std::uint8_t>> edits) {
    Bytes image = test_support::image_of(records, 0xFF);
    for (const auto &[address, value] : edits) image.at(address) = value;
    return image;
}

// Gives rows a short way to spell whole lines of standard output, line ends included, so that an
// expected ending cannot match in the middle of a line's end.
std::string lines(std::initializer_list<std::string> texts) { return test_support::text(texts); }

// Picks the entry point that `run` calls and, in the checks, what may be expected of the output.
enum class Program { unmint, remint };

// What is left of a run once its screen is gone. `run` copies the text out, because the screen it
// writes to lives no longer than the call.
struct RunResult {
    int exit_code = -1; // or the error stop's code
    // Empty when the run ended by itself, and also when a --json run has already told of its stop.
    // A test that finds a stop here therefore knows that its reason is not yet among the notes.
    std::optional<program::ErrorStop> stop;
    std::string output;
    // The lines the run itself put on standard error, in order. The reason of an error stop is not
    // one of them, so a test that compares the full standard error appends it.
    std::vector<std::string> notes;
};

// Runs one program in memory. The caller owns the folder, so files can be put in before the call
// and looked at after it, while the screen and the break source are new for each call and nothing
// carries over from an earlier run. Only unmint is handed keys, through a function that makes the
// key source when the program calls it; for remint `keys` has no effect.
RunResult run(Program program, const std::vector<std::string> &arguments, MemoryFileSystem &folder,
              const std::string &keys, program::HostSpellings host = {}) {
    // Collects standard output as one string and standard error as separate notes, which is why
    // rows give the first as text and the second as a list.
    host::MemoryScreen screen;
    host::MemoryBreaks breaks;
    RunResult result;
    // The key function captures `keys` by reference. That is sound here because `keys` outlives
    // the call, and the outcome is all that is kept of the run.
    const program::RunOutcome outcome =
        program == Program::remint ? remint::run_remint(arguments, folder, screen, breaks, host)
                                   : unmint::run_unmint(
                                         arguments, folder, screen, breaks,
                                         [&] { return std::make_unique<test_support::ScriptedKeys>(keys); }, host);
    // Taken whether or not there was a stop, since the outcome carries the stop's code as its exit
    // code too. A row can thus expect program::code::short_read in the same place as a plain 0 or
    // 1.
    result.exit_code = outcome.exit_code;
    // A stop the run told in its --json object is no stop left to main.
    if (!outcome.stop_told) result.stop = outcome.stop;
    result.output = screen.output;
    result.notes = screen.notes;
    return result;
}

using Files = std::vector<std::pair<std::string, Bytes>>;

// One situation: a run over files in memory and what it must give. A row
// reads as `remint_case(name, arguments, files).ends(exit code, how
// standard output ends)`, then what it tells on standard error and
// whatever else it needs; what a row leaves out is the usual: the key 2,
// nothing prepared, a POSIX host, no standard error.
struct ReportCase {
    // Names the test and is what a failure prints. `again_cases` puts an option's name and an
    // underscore in front of it. GoogleTest wants parameter names that are unique and made of
    // letters, digits and underscores, so keep to those.
    const char *name = "";
    // Decides which `run_` function gets the arguments. `run_case` sets it for each row, so the
    // default serves only an otherwise empty row.
    Program program = Program::remint;
    // As typed after the program's name, which is not part of the list. Options may stand before,
    // between or after the file names.
    std::vector<std::string> arguments;
    // Put into the empty folder before the run. Those with ".sb7" in their name are also compared
    // after it, apart from updated.sb7, since a run must leave its record file alone.
    Files files;
    // The value of a plain end, 0 or 1, or a program::code value where an error stop ends the run,
    // such as short_read for an image of 100 bytes.
    int exit_code = 0;
    // Matched against the end of standard output, so a row need not repeat the banner or the list
    // of files found. An empty string matches whatever was written; the --map row uses that, as
    // the view it prints is not its subject.
    std::string output_end;
    // Compared as a whole list, so a missing line, an additional one or a changed order fails the
    // row. The stop's reason is given without the subject in front: the short image row expects
    // "holds only 100 bytes, ..." and not "rom.bin: holds only ...".
    std::vector<std::string> notes; // then the error stop's own reason, if any
    // Answers unmint's question for the fill. Rows with "2" get 0xFF where no record reaches, and
    // the row that types "1" gets 0x00, as their expected images show.
    std::string keys = "2";
    // Runs after the files are in place and before the program, for what a name and its bytes
    // cannot express, such as a lock held by another run or a name that is a device. It runs once
    // per folder, so twice for a rerun, and must therefore depend on nothing but the folder it is
    // given.
    std::function<void(MemoryFileSystem &)> prepare = nullptr;
    // Files the run must leave as given here; others that must not exist.
    Files left = {};
    // Looked up after the run. This is how a row shows that a refused run did not create its copy
    // or image, or that -o sent the result elsewhere and the usual name stayed unused.
    std::vector<std::string> absent = {};
    // The host's rules; a POSIX host's where not given.
    program::HostSpellings host = {};

    // Like the other steps of the chain, it can be called on a temporary only and hands the row on
    // by moving it. Returning a value and not a reference means the finished row in the table
    // never refers to a temporary that has ended.
    ReportCase ends(int code, std::string output) && {
        exit_code = code;
        output_end = std::move(output);
        return std::move(*this);
    }
    // Replaces the whole list, so a row calls it once with its lines in the order they appear, the
    // error stop's reason last. A row that leaves it out claims that standard error stays empty.
    ReportCase tells(std::vector<std::string> lines) && {
        notes = std::move(lines);
        return std::move(*this);
    }
    // Replaces the usual key "2". Rows that claim a run asks nothing pass an empty string, so that
    // no scripted key could answer a question by accident.
    ReportCase typing(std::string typed) && {
        keys = std::move(typed);
        return std::move(*this);
    }
    // Keeps a function and runs nothing yet, since the folder it works on exists only once the
    // test runs.
    ReportCase prepared(std::function<void(MemoryFileSystem &)> step) && {
        prepare = std::move(step);
        return std::move(*this);
    }
    // Checks full contents, for results as well as for files that must survive. A refused run
    // lists the old bytes of its copy here, such as {1, 2, 3}, to show that they were not touched.
    ReportCase leaves(Files kept) && {
        left = std::move(kept);
        return std::move(*this);
    }
    // May be combined with `leaves`, because the two fill different lists: a run with -o new.sb7
    // leaves new.sb7 and must leave no updated.sb7.
    ReportCase leaves_no(std::vector<std::string> names) && {
        absent = std::move(names);
        return std::move(*this);
    }
    // Gives the row another host's spelling rules, so that the behaviour for names that ignore
    // case can be tested on whatever system runs the tests.
    ReportCase on(program::HostSpellings spellings) && {
        host = spellings;
        return std::move(*this);
    }
};

// Sets the four things a row must have and keeps the defaults for the rest: exit code 0, an empty
// output end, no notes, the key "2". The steps chained behind it then overwrite what the situation
// needs.
ReportCase run_case(const char *name, Program program, std::vector<std::string> arguments, Files files) {
    ReportCase c;
    c.name = name;
    c.program = program;
    c.arguments = std::move(arguments);
    c.files = std::move(files);
    return c;
}
// Returns a temporary, which is what allows `.ends(...)` and the other steps to be chained
// directly behind the call.
ReportCase remint_case(const char *name, std::vector<std::string> arguments, Files files) {
    return run_case(name, Program::remint, std::move(arguments), std::move(files));
}
// A row made here is prompted for its fill unless its arguments hold --fill, so it either relies
// on the key "2", types another one or gives the option.
ReportCase unmint_case(const char *name, std::vector<std::string> arguments, Files files) {
    return run_case(name, Program::unmint, std::move(arguments), std::move(files));
}

// A host whose file names ignore case, as Windows's do.
const program::HostSpellings names_in_any_case = {"", false, program::NameCase::ignored};

// GoogleTest finds this by the argument's type and calls it when it shows a parameter. Without it
// a failure would dump the row's raw bytes.
void PrintTo(const ReportCase &c, std::ostream *out) { *out << c.name; }

// The lines users know, written out here: an oracle independent of the
// programs' own screen texts.
const std::string complete = test_support::text(test_support::remint_complete);
// Ends standard output when the walk through the records was stopped by one it rejects. The copy
// exists by then, patched up to that record, and the exit code is 1.
const std::string aborted = test_support::text(test_support::remint_internal_error);
// The last line when a remint run got past its arguments but has no result to announce: a short
// image, a refusal by --strict or --set, or a record file without any data record. The exit code
// differs among these, so it does not follow from this text.
const std::string initiated = test_support::line("Update process initiated ...... wait");
// Ends standard output when the arguments themselves are refused, before any update starts: a
// missing name, a wrong extension, swapped files or an option value that is not taken.
const std::string abort_notice = test_support::text(test_support::remint_abort);
// Where unmint's output stops when no record was rejected. It says nothing of success: the run
// that ends inside a cut record and the one that finds no file end with it too, and only their
// exit codes and notes tell them apart.
const std::string waited = test_support::unmint_wait;
// The waiting line followed directly by the rejection, so a row with this ending also checks that
// nothing came between the two.
const std::string rejected = test_support::unmint_wait + test_support::unmint_rejected;

// The first four characters of a text S-record and nothing behind them. The line is too short to
// be a text record, so the file is read as binary and rejected at offset 0, as the
// remint_text_form row spells out.
const Bytes text_form_records = {'S', '3', '1', '5'};
// Offset 9 is the last byte of the first record: two for the mark, one count, four address bytes
// and two data bytes come before it. The right value is 0x92, because 0x07 + 0x01 + 0xAA + 0xBB =
// 0x16D, whose low byte 0x6D taken from 0xFF leaves 0x92.
const Bytes bad_checksum = joined({with_byte(record_a, 9, 0x00), record_b, end_record()});
// 0x100 again, with 0xAB where record_a has 0xAA and the same 0xBB.
const Bytes contradicting = joined({record_a, record_b, data_record(0xFF, {0x01, 0xAB, 0xBB}), end_record()});
// record_b behind a record the walk rejects.
const Bytes rejected_between = joined({record_a, Bytes{'S', 'X'}, record_b, end_record()});
// What unmint writes with fill 0xFF and what remint gets when the user edited nothing. Given to
// remint it changes no data byte, so the run ends well but asks whether it is the right image.
const Bytes unchanged_image = image_with(two_records, {});
// One edit in the first record and two in the second, whose data run on past 0x8000. That makes
// the "3 data bytes in 2 records changed" of many rows; each new value differs from the old one
// (0xAA, 0x08 and 0x09), as an equal one would not be counted.
const Bytes edited_data = image_with(two_records, {{0x100, 0x01}, {0x8000, 0x02}, {0x8001, 0x03}});

// Records of 10 bytes each, 18 bytes apart in the file; 0xFF - (0x0F +
// 0x10 + 45) = 0xB3 is the first one's checksum, which data_records makes
// wrong in every other record by 0x5A.
test_support::DataRuns runs_of(std::size_t count) {
    // Makes `count` runs that neither touch nor overlap, so no address gets two values and the
    // wrong checksums are the one thing for remint to tell of.
    test_support::DataRuns runs;
    // The starts are 0x100 apart with ten bytes at each: 0x1000-0x1009, then 0x1100-0x1109 and so
    // on. Twenty runs end at 0x2309, well inside the image.
    for (std::uint32_t i = 0; i < count; ++i) runs.push_back({0x1000 + 0x100 * i, test_support::counting(10)});
    return runs;
}
// With every other record made wrong, five checksums are: those at offsets 0, 36, 72, 108 and 144,
// or 0x90 for the last. That is fewer than the eight a line lists, so all of them are named. The
// first one reads 0xB3 ^ 0x5A = 0xE9.
const test_support::DataRuns ten_runs = runs_of(10);
// Ten wrong checksums, two more than a line lists. The eighth stands at 7 * 36 = 252, or 0x0000FC,
// and the other two are summed up as "and 2 more".
const test_support::DataRuns twenty_runs = runs_of(20);

// Records over every address but the last three, and an image of them
// made with fill 0x00 in which the user set the last two to 0x41: the
// commonest byte where no record reaches is then 0x41.
const Bytes all_but_three = test_support::records_of_all_but(3);
// Leaves 0x00 at 0x1FFFD alone and 0x41 at the two addresses behind it. Without --fill no fill can
// be guessed and the two bytes that are neither 0x00 nor 0xFF are told of; with --fill FF all
// three differ from the fill, so the same image counts 3 changed bytes.
Bytes two_of_three_edited() {
    Bytes image = test_support::image_of(all_but_three, 0x00);
    image[0x1FFFE] = image[0x1FFFF] = 0x41;
    return image;
}

// Records over every address but the last twenty, and an image of them
// made with fill 0x00 in which the last `ff_bytes` hold 0xFF: with --fill
// FF, the share of the uncovered bytes that hold 0x00 is (20 - ff_bytes)
// in 20.
const Bytes all_but_twenty = test_support::records_of_all_but(20);
// The two calls sit on either side of a limit. With 2 the share of 0x00 is 18 in 20, just nine in
// ten, and the line names no other fill; with 1 it is 19 in 20 and the line suggests --fill 00.
// `ff_bytes` must not exceed 20, or the fill would run into bytes that records cover.
Bytes zero_filled_with_ff_at_the_end(std::size_t ff_bytes) {
    Bytes image = test_support::image_of(all_but_twenty, 0x00);
    // The cast makes the distance signed, as iterator arithmetic takes it, so the subtraction does
    // not mix signed and unsigned values.
    std::fill(image.end() - static_cast<std::ptrdiff_t>(ff_bytes), image.end(), 0xFF);
    return image;
}

// Ten separate edits where no record reaches.
Bytes scattered_edits() {
    // The image is otherwise unedited, so 0xFF stays by far the commonest uncovered byte and is
    // guessed as the fill, and the data the records cover do not change.
    Bytes image = unchanged_image;
    // A step of 4 leaves unchanged bytes between the edits, so each is a range of its own:
    // 0x10000, 0x10004 and on to 0x10024. Closer edits would merge and the list would not reach
    // its limit of eight.
    for (std::uint32_t i = 0; i < 10; ++i) image[0x10000 + 4 * i] = 0x00;
    // Makes 11 changed bytes but still ten ranges. The expected line thus shows that bytes are
    // counted while ranges are listed: eight of them, from 0x10000-0x10001 to 0x1001C, and 2 more.
    image[0x10001] = 0x00; // joins the first into a range
    return image;
}

// ------------------------------------------------ images at any base

Bytes text_bytes(const std::string &text) { return Bytes(text.begin(), text.end()); }

// Two S3 lines in a microcontroller's flash, 0x08000000-0x08000003 and
// 0x08001F00-0x08001F03, the second at offset 23, and an S7 end line.
const std::string flash_lines = "S309080000001122334444\nS30908001F004D80BCCE78\n";
// The lines end in a plain line feed, and a data line here is 22 characters long, so the second
// one starts at 23, the 0x000017 that --changes prints. The end line's checksum is 0xFF - (0x05 +
// 0x08) = 0xF2.
const Bytes flash_file = text_bytes(flash_lines + "S70508000000F2\n");
// Its image of 64 KiB from 0x08000000, made with fill 0xFF.
Bytes flash_image(std::size_t size = 0x10000) {
    // Here an index is the address less 0x08000000. `size` must be at least 0x1F04, or the second
    // copy below would write past the end of the vector.
    Bytes image(size, 0xFF);
    const Bytes first = {0x11, 0x22, 0x33, 0x44}, second = {0x4D, 0x80, 0xBC, 0xCE};
    std::copy(first.begin(), first.end(), image.begin());
    // The data of the line at 0x08001F00, at their distance from the base.
    std::copy(second.begin(), second.end(), image.begin() + 0x1F00);
    return image;
}
// Changes the first two of the four bytes at 0x08001F00, from 0x4D to 0x4A and from 0x80 to 0x5A.
// The line's sum falls by 3 + 0x26 = 0x29, so its checksum rises by as much, from 0x78 to 0xA1.
// The --set rows write the same bytes and must end at the same copy.
Bytes edited_flash_image() {
    Bytes image = flash_image();
    image[0x1F00] = 0x4A;
    image[0x1F01] = 0x5A;
    return image;
}
// The same file with those two bytes 0x4A 0x5A, as the copy must hold it.
const Bytes flash_file_edited = text_bytes("S309080000001122334444\nS30908001F004A5ABCCEA1\nS70508000000F2\n");
// 65538 data lines without data, then a count line that says 3: a 16-bit
// count holds 65538 as 2.
Bytes many_lines_counted_as_three() {
    // Holds one very long text, built in memory for the single row that needs a count past 16
    // bits.
    std::string text;
    for (int i = 0; i < 65538; ++i) text += "S1030000FC\n";
    return text_bytes(text + "S5030003F9\n");
}
// The options that flash_file needs, spelled as the hint in unmint's notes spells them, so the
// rows that use them also show that following the hint works.
const std::vector<std::string> base_64k = {"--base", "0x08000000", "--size", "64K"};
// Puts the window in front of the arguments and leaves base_64k itself as it is, so a row lists
// only what is particular to it.
std::vector<std::string> with_window(std::vector<std::string> arguments) {
    arguments.insert(arguments.begin(), base_64k.begin(), base_64k.end());
    return arguments;
}

// The rows are built from the constants above, which is safe because constants of one source file
// are initialized in the order they are defined; a new constant must stand before this table. Each
// row runs by itself in Reports and once more for each option in option_reruns that takes it, so a
// new row must also hold with --json and -q. The reruns keep pointers into this array. Addresses,
// offsets and counts are written out as literals, so a change to a shared record file can alter
// many expected lines at once.
const ReportCase report_cases[] = {
    remint_case("remint_edit_where_no_record_reaches", {"rom.sb7", "rom.bin"},
                {{"rom.sb7", two_records}, {"rom.bin", image_with(two_records, {{0x1F800, 0x12}})}})
        .ends(0, complete)
        .tells({"rom.bin: 1 changed byte lies where no record reaches and is not written: 0x1F800 (fill guessed as "
                "0xFF, the commonest byte there; --fill 00 or --fill FF makes this exact)",
                "rom.bin: changes no data byte of rom.sb7; is it the right image?"}),
    remint_case("remint_many_lost_edits_list_eight_ranges", {"rom.sb7", "rom.bin"},
                {{"rom.sb7", two_records}, {"rom.bin", scattered_edits()}})
        .ends(0, complete)
        .tells({"rom.bin: 11 changed bytes lie where no record reaches and are not written: 0x10000-0x10001, "
                "0x10004, 0x10008, 0x1000C, 0x10010, 0x10014, 0x10018, 0x1001C and 2 more (fill guessed as 0xFF, "
                "the commonest byte there; --fill 00 or --fill FF makes this exact)",
                "rom.bin: changes no data byte of rom.sb7; is it the right image?"}),
    // Where another value is commoner than both fills unmint writes, no
    // fill is guessed, and the bytes that are neither are listed.
    remint_case("remint_uncovered_bytes_commonly_neither_fill", {"rom.sb7", "rom.bin"},
                {{"rom.sb7", all_but_three}, {"rom.bin", two_of_three_edited()}})
        .ends(0, complete)
        .tells({"rom.bin: 2 changed bytes lie where no record reaches and are not written: 0x1FFFE-0x1FFFF (no "
                "fill guessed: the commonest byte there is neither 0x00 nor 0xFF, so only the bytes that are "
                "neither are counted; --fill 00 or --fill FF makes this exact)",
                "rom.bin: changes no data byte of rom.sb7; is it the right image?"}),
    remint_case("remint_uncovered_bytes_commonly_neither_fill_with_the_fill_given",
                {"--fill", "FF", "rom.sb7", "rom.bin"},
                {{"rom.sb7", all_but_three}, {"rom.bin", two_of_three_edited()}})
        .ends(0, complete)
        .tells({"rom.bin: 3 changed bytes lie where no record reaches and are not written: 0x1FFFD-0x1FFFF (fill "
                "0xFF, as --fill says)",
                "rom.bin: changes no data byte of rom.sb7; is it the right image?"}),
    // An unedited image made with fill 0x00, given as made with 0xFF: every
    // uncovered byte counts as an edit, and the line says which fill the
    // image looks made with.
    remint_case("remint_fill_given_is_not_the_images", {"--fill", "FF", "rom.sb7", "rom.bin"},
                {{"rom.sb7", two_records}, {"rom.bin", test_support::image_of(two_records, 0x00)}})
        .ends(0, complete)
        .tells({"rom.bin: 131054 changed bytes lie where no record reaches and are not written: 0x00000-0x000FF, "
                "0x00102-0x07FF7, 0x08008-0x1FFFF (fill 0xFF, as --fill says; but 131054 of the 131054 bytes there "
                "hold 0x00: the image looks made with fill 0x00, so --fill 00 may be meant)",
                "rom.bin: changes no data byte of rom.sb7; is it the right image?"}),
    // Nine in ten of the uncovered bytes hold the other fill: not more, so
    // the line says nothing of it; one byte more, and it does.
    remint_case("remint_nine_in_ten_hold_the_other_fill", {"--fill", "FF", "rom.sb7", "rom.bin"},
                {{"rom.sb7", all_but_twenty}, {"rom.bin", zero_filled_with_ff_at_the_end(2)}})
        .ends(0, complete)
        .tells({"rom.bin: 18 changed bytes lie where no record reaches and are not written: 0x1FFEC-0x1FFFD (fill "
                "0xFF, as --fill says)",
                "rom.bin: changes no data byte of rom.sb7; is it the right image?"}),
    remint_case("remint_more_than_nine_in_ten_hold_the_other_fill", {"--fill", "FF", "rom.sb7", "rom.bin"},
                {{"rom.sb7", all_but_twenty}, {"rom.bin", zero_filled_with_ff_at_the_end(1)}})
        .ends(0, complete)
        .tells({"rom.bin: 19 changed bytes lie where no record reaches and are not written: 0x1FFEC-0x1FFFE (fill "
                "0xFF, as --fill says; but 19 of the 20 bytes there hold 0x00: the image looks made with fill "
                "0x00, so --fill 00 may be meant)",
                "rom.bin: changes no data byte of rom.sb7; is it the right image?"}),
    // 0x00, 0x41 and 0xFF once each: 0x00 is among the commonest, and guessed.
    remint_case("remint_fill_ties_with_another_value", {"rom.sb7", "rom.bin"},
                {{"rom.sb7", all_but_three}, {"rom.bin", with_byte(two_of_three_edited(), 0x1FFFF, 0xFF)}})
        .ends(0, complete)
        .tells({"rom.bin: 2 changed bytes lie where no record reaches and are not written: 0x1FFFE-0x1FFFF (fill "
                "guessed as 0x00, the commonest byte there; --fill 00 or --fill FF makes this exact)",
                "rom.bin: changes no data byte of rom.sb7; is it the right image?"}),
    remint_case("remint_long_image", {"rom.sb7", "rom.bin"},
                {{"rom.sb7", two_records}, {"rom.bin", joined({edited_data, Bytes(8, 0x5A)})}})
        .ends(0, complete)
        .tells({"rom.bin: holds 131080 bytes; only the first 131072 are read, the other 8 are ignored",
                "updated.sb7: 3 data bytes in 2 records changed, 0 checksums corrected"}),
    remint_case("remint_short_image", {"rom.sb7", "rom.bin"},
                {{"rom.sb7", two_records}, {"rom.bin", Bytes(100, 0xFF)}})
        .ends(program::code::short_read, initiated)
        .tells({"holds only 100 bytes, 130972 fewer than 131072"})
        .leaves_no({"updated.sb7"}),
    remint_case("remint_wrong_source_checksum", {"rom.sb7", "rom.bin"},
                {{"rom.sb7", bad_checksum}, {"rom.bin", unchanged_image}})
        .ends(0, complete)
        .tells({"rom.sb7: 1 data record has a wrong checksum, the first at offset 0x000000 (found 0x00, expected "
                "0x92); corrected in updated.sb7",
                "rom.bin: changes no data byte of rom.sb7; is it the right image?"})
        .leaves({{"updated.sb7", two_records}}),
    remint_case("remint_contradicting_records", {"rom.sb7", "rom.bin"},
                {{"rom.sb7", contradicting}, {"rom.bin", test_support::image_of(contradicting, 0xFF)}})
        .ends(0, complete)
        .tells({"rom.sb7: 1 address gets different values from two records, the first 0x00100, given its second "
                "value by the record at offset 0x000022; every record there now holds the image's byte",
                "updated.sb7: 1 data byte in 1 record changed, 0 checksums corrected"}),
    remint_case("remint_changes_summed_up", {"rom.sb7", "rom.bin"},
                {{"rom.sb7", two_records}, {"rom.bin", edited_data}})
        .ends(0, complete)
        .tells({"updated.sb7: 3 data bytes in 2 records changed, 0 checksums corrected"})
        .leaves({{"updated.sb7", test_support::patched_records(two_records, edited_data)}}),
    remint_case("remint_empty_record_file", {"rom.sb7", "rom.bin"},
                {{"rom.sb7", {}}, {"rom.bin", Bytes(test_support::image_bytes, 0xFF)}})
        .ends(0, initiated)
        .tells({"rom.sb7: holds no data record; nothing to patch"}),
    remint_case("remint_no_record_extension", {"rom.sb", "rom.bin"},
                {{"rom.sb", two_records}, {"rom.bin", unchanged_image}})
        .ends(1, abort_notice)
        .tells({"rom.sb: holds neither \".sb7\" nor \".SB7\"",
                "rom.sb: nor, for a text record file, \".s19\", \".s28\", \".s37\", \".srec\", \".mot\" or "
                "\".hex\", all in lower or all in upper case"})
        .leaves_no({"updated.sb7"}),
    // A host that tells the cases apart refuses an extension in another
    // case, and says what to rename the file to; the last such spelling
    // counts, wherever it lies.
    remint_case("remint_record_extension_in_mixed_case", {"Rom.Sb7", "rom.bin"},
                {{"Rom.Sb7", two_records}, {"rom.bin", unchanged_image}})
        .ends(1, abort_notice)
        .tells({"Rom.Sb7: holds neither \".sb7\" nor \".SB7\"",
                "Rom.Sb7: nor, for a text record file, \".s19\", \".s28\", \".s37\", \".srec\", \".mot\" or "
                "\".hex\", all in lower or all in upper case",
                "rename Rom.Sb7 to Rom.sb7 or Rom.SB7"})
        .leaves_no({"updated.sb7"}),
    remint_case("remint_text_extension_in_mixed_case", {"fw.v2/FW.Sb7.Hex", "rom.bin"},
                {{"fw.v2/FW.Sb7.Hex", two_records}, {"rom.bin", unchanged_image}})
        .ends(1, abort_notice)
        .tells({"fw.v2/FW.Sb7.Hex: holds neither \".sb7\" nor \".SB7\"",
                "fw.v2/FW.Sb7.Hex: nor, for a text record file, \".s19\", \".s28\", \".s37\", \".srec\", \".mot\" "
                "or \".hex\", all in lower or all in upper case",
                "rename fw.v2/FW.Sb7.Hex to fw.v2/FW.Sb7.hex or fw.v2/FW.Sb7.HEX"}),
    // Names that hold control bytes are quoted wherever the words name them.
    remint_case("remint_record_extension_in_mixed_case_of_a_name_with_control_bytes", {"R\x1B[2Jm.Sb7", "rom.bin"},
                {{"R\x1B[2Jm.Sb7", two_records}, {"rom.bin", unchanged_image}})
        .ends(1, abort_notice)
        .tells({"$'R\\x1B[2Jm.Sb7': holds neither \".sb7\" nor \".SB7\"",
                "$'R\\x1B[2Jm.Sb7': nor, for a text record file, \".s19\", \".s28\", \".s37\", \".srec\", \".mot\" "
                "or \".hex\", all in lower or all in upper case",
                "rename $'R\\x1B[2Jm.Sb7' to $'R\\x1B[2Jm.sb7' or $'R\\x1B[2Jm.SB7'"}),
    remint_case("remint_arguments_swapped_with_control_bytes", {"m\r.bin", "o\n.sb7"}, {})
        .ends(1, abort_notice)
        .tells({"the record file comes first, then the image: $'o\\n.sb7' $'m\\r.bin'"}),
    remint_case("remint_image_extension_in_mixed_case", {"rom.sb7", "fw/ROM.Bin"},
                {{"rom.sb7", two_records}, {"fw/ROM.Bin", unchanged_image}})
        .ends(1, abort_notice)
        .tells(
            {"fw/ROM.Bin: holds neither \".bin\" nor \".BIN\"", "rename fw/ROM.Bin to fw/ROM.bin or fw/ROM.BIN"}),
    // Where the host ignores case, as Windows does, so does the test of
    // the extensions; a name that holds none in any case is refused as
    // before, with no name to rename it to.
    remint_case("remint_extensions_in_any_case_where_the_host_ignores_case", {"Rom.Sb7", "ROM.Bin"},
                {{"Rom.Sb7", two_records}, {"ROM.Bin", edited_data}})
        .ends(0, complete)
        .tells({"updated.sb7: 3 data bytes in 2 records changed, 0 checksums corrected"})
        .leaves({{"updated.sb7", test_support::patched_records(two_records, edited_data)}})
        .on(names_in_any_case),
    remint_case("remint_no_extension_in_any_case_where_the_host_ignores_case", {"rom.sb", "rom.bin"},
                {{"rom.sb", two_records}, {"rom.bin", unchanged_image}})
        .ends(1, abort_notice)
        .tells({"rom.sb: holds neither \".sb7\" nor \".SB7\"",
                "rom.sb: nor, for a text record file, \".s19\", \".s28\", \".s37\", \".srec\", \".mot\" or "
                "\".hex\", in any case"})
        .leaves_no({"updated.sb7"})
        .on(names_in_any_case),
    remint_case("remint_no_arguments", {}, {{"rom.sb7", two_records}})
        .ends(1, abort_notice)
        .tells({"no record file given",
                "name the record file and the image (remint ROM.SB7 ROM.BIN), or drop both "
                "together on the program's icon; the copy is written beside the record file"}),
    remint_case("remint_no_image_argument", {"rom.sb7"}, {{"rom.sb7", two_records}})
        .ends(1, abort_notice)
        .tells( // One file dropped on the program: how to give both.
            {"no image file given", "name the record file and the image (remint ROM.SB7 ROM.BIN), or drop both "
                                    "together on the program's icon; the copy is written beside the record file"}),
    remint_case("remint_nothing_matches", {"rom.sb7", "*.BIN"},
                {{"rom.sb7", two_records}, {"rom.bin", unchanged_image}})
        .ends(1, abort_notice)
        .tells({"*.BIN: nothing matches in the current folder"})
        .leaves_no({"updated.sb7"}),
    remint_case("remint_extra_arguments", {"rom.sb7", "rom.bin", "old.bin", "x"},
                {{"rom.sb7", two_records}, {"rom.bin", edited_data}})
        .ends(0, complete)
        .tells({"ignoring the arguments after the image: old.bin x",
                "updated.sb7: 3 data bytes in 2 records changed, 0 checksums corrected"}),
    remint_case("remint_extra_arguments_with_control_bytes", {"rom.sb7", "rom.bin", "a\x1B]0;t\x07", "b\nc"},
                {{"rom.sb7", two_records}, {"rom.bin", edited_data}})
        .ends(0, complete)
        .tells({"ignoring the arguments after the image: $'a\\x1B]0;t\\x07' $'b\\nc'",
                "updated.sb7: 3 data bytes in 2 records changed, 0 checksums corrected"}),
    remint_case("remint_rejected_record", {"rom.sb7", "rom.bin"},
                {{"rom.sb7", joined({record_a, Bytes{'S', 'X'}})}, {"rom.bin", edited_data}})
        .ends(1, aborted)
        .tells({"rom.sb7: no valid record at offset 0x00000A",
                "updated.sb7: incomplete: the records from offset 0x00000A on are not patched"})
        .leaves({{"updated.sb7", test_support::patched_records(joined({record_a, Bytes{'S', 'X'}}), edited_data)}}),
    remint_case(
        "remint_cut_record", {"rom.sb7", "rom.bin"},
        {{"rom.sb7", joined({record_a, test_support::first_bytes(record_b, 12)})}, {"rom.bin", edited_data}})
        .ends(program::code::short_read, initiated)
        .tells({"updated.sb7: incomplete: the record at offset 0x00000A ends with the file, so it has no checksum",
                "the file ends inside the record at offset 0x00000A"}),
    remint_case("remint_text_form", {"rom.sb7", "rom.bin"},
                {{"rom.sb7", Bytes{'S', '3', '1', '5'}}, {"rom.bin", unchanged_image}})
        .ends(1, aborted)
        .tells({"rom.sb7: no valid record at offset 0x000000",
                "rom.sb7: starts with \"S3\" as a text S-record file does, but its line 1 is no record: its count "
                "says 21 bytes follow, but 0 do; so it is read as a binary record file",
                "updated.sb7: incomplete: the records from offset 0x000000 on are not patched"}),
    remint_case("remint_strict_refuses_a_lost_edit", {"--strict", "rom.sb7", "rom.bin"},
                {{"rom.sb7", two_records}, {"rom.bin", image_with(two_records, {{0x1F800, 0x12}})}})
        .ends(1, initiated)
        .tells({"rom.bin: 1 changed byte lies where no record reaches and is not written: 0x1F800 (fill guessed as "
                "0xFF, the commonest byte there; --fill 00 or --fill FF makes this exact)",
                "nothing written, as --strict asks"})
        .leaves_no({"updated.sb7"}),
    remint_case("remint_strict_passes_a_clean_edit", {"rom.sb7", "--strict", "rom.bin"},
                {{"rom.sb7", two_records}, {"rom.bin", edited_data}})
        .ends(0, complete)
        .tells({"updated.sb7: 3 data bytes in 2 records changed, 0 checksums corrected"}),
    // After a rejected record nothing is known of the records beyond it,
    // so no edit there is called lost, with --strict neither.
    remint_case("remint_strict_stops_at_a_rejected_record", {"--strict", "rom.sb7", "rom.bin"},
                {{"rom.sb7", rejected_between}, {"rom.bin", edited_data}})
        .ends(1, aborted)
        .tells({"rom.sb7: no valid record at offset 0x00000A",
                "updated.sb7: incomplete: the records from offset 0x00000A on are not patched"})
        .leaves({{"updated.sb7", test_support::patched_records(rejected_between, edited_data)}}),
    remint_case("remint_output_named", {"-o", "new.sb7", "rom.sb7", "rom.bin"},
                {{"rom.sb7", two_records}, {"rom.bin", edited_data}})
        .ends(0, complete)
        .tells({"new.sb7: 3 data bytes in 2 records changed, 0 checksums corrected"})
        .leaves({{"new.sb7", test_support::patched_records(two_records, edited_data)}})
        .leaves_no({"updated.sb7"}),
    remint_case("remint_output_is_an_input", {"rom.sb7", "rom.bin", "-o", "rom.bin"},
                {{"rom.sb7", two_records}, {"rom.bin", edited_data}})
        .ends(1, lines({"rom.bin is one of the input files! Nothing written."}))
        .tells({"rom.bin: name another file for the copy with -o"})
        .leaves({{"rom.bin", edited_data}})
        .leaves_no({"updated.sb7"}),
    remint_case("remint_working_copy_locked", {"rom.sb7", "rom.bin"},
                {{"rom.sb7", two_records}, {"rom.bin", edited_data}, {"updated.sb7", Bytes{1, 2, 3}}})
        .ends(1, lines({"updated.sb7 is in use by another run! Nothing written."}))
        .tells({"updated.sb7: another run holds its lock; wait for it, or write elsewhere with -o"})
        .prepared([](MemoryFileSystem &folder) { folder.locked_elsewhere.insert("updated.sb7"); })
        .leaves({{"updated.sb7", Bytes{1, 2, 3}}}),
    // The copy's name, refused, quoted on both streams where it holds a
    // control byte.
    remint_case("remint_output_with_an_escape_sequence_is_an_input",
                {"rom.sb7", "m\x1B[0m.bin", "-o", "m\x1B[0m.bin"},
                {{"rom.sb7", two_records}, {"m\x1B[0m.bin", edited_data}})
        .ends(1, lines({"$'m\\x1B[0m.bin' is one of the input files! Nothing written."}))
        .tells({"$'m\\x1B[0m.bin': name another file for the copy with -o"})
        .leaves({{"m\x1B[0m.bin", edited_data}})
        .leaves_no({"updated.sb7"}),
    remint_case("remint_output_with_a_carriage_return_locked", {"-o", "new\r.sb7", "rom.sb7", "rom.bin"},
                {{"rom.sb7", two_records}, {"rom.bin", edited_data}, {"new\r.sb7", Bytes{1, 2, 3}}})
        .ends(1, lines({"$'new\\r.sb7' is in use by another run! Nothing written."}))
        .tells({"$'new\\r.sb7': another run holds its lock; wait for it, or write elsewhere with -o"})
        .prepared([](MemoryFileSystem &folder) { folder.locked_elsewhere.insert("new\r.sb7"); })
        .leaves({{"new\r.sb7", Bytes{1, 2, 3}}}),
    remint_case("remint_backup_of_an_output_with_a_line_feed_is_an_input",
                {"-o", "n\nx.sb7", "n\nx.sb7~", "rom.bin"},
                {{"n\nx.sb7~", two_records}, {"rom.bin", edited_data}, {"n\nx.sb7", Bytes{1, 2, 3}}})
        .ends(1, lines({"$'n\\nx.sb7~' is one of the input files! Nothing written."}))
        .tells({"$'n\\nx.sb7': its backup would go to $'n\\nx.sb7~', which is one of the input files; name another "
                "file for the copy with -o"})
        .leaves({{"n\nx.sb7~", two_records}, {"n\nx.sb7", Bytes{1, 2, 3}}}),
    remint_case("remint_dashes_end_the_options", {"--", "--strict.sb7", "rom.bin"},
                {{"--strict.sb7", two_records}, {"rom.bin", edited_data}})
        .ends(0, complete)
        .tells({"updated.sb7: 3 data bytes in 2 records changed, 0 checksums corrected"}),
    unmint_case("unmint_wrong_source_checksum", {"rom.sb7"}, {{"rom.sb7", bad_checksum}})
        .ends(0, waited)
        .tells({"rom.sb7: 1 data record has a wrong checksum, the first at offset 0x000000 (found 0x00, expected "
                "0x92); the image holds the record's bytes as they stand",
                "rom.bin: written: the data of 2 data records, 0xFF wherever none reaches"})
        .leaves({{"rom.bin", unchanged_image}}),
    // Told by remint, where the records meet the image; the image just
    // holds the later record's value.
    unmint_case("unmint_contradicting_records", {"rom.sb7"}, {{"rom.sb7", contradicting}})
        .ends(0, waited)
        .tells({"rom.bin: written: the data of 3 data records, 0xFF wherever none reaches"})
        .leaves({{"rom.bin", test_support::image_of(contradicting, 0xFF)}}),
    // A map has unmint look for contradictions, and it tells of them; they
    // are no fault of the image, which holds a value of the file's, so
    // --strict writes it all the same.
    unmint_case("unmint_map_tells_of_contradictions", {"--strict", "--map", "rom.sb7"},
                {{"rom.sb7", contradicting}})
        .ends(0, "")
        .tells({"rom.sb7: 1 address gets different values from two records, the first 0x00100, given its second "
                "value by the record at offset 0x000022; the image holds the later record's value",
                "rom.bin: written: the data of 3 data records, 0xFF wherever none reaches"})
        .leaves({{"rom.bin", test_support::image_of(contradicting, 0xFF)}}),
    unmint_case("unmint_empty_record_file", {"rom.sb7"}, {{"rom.sb7", {}}})
        .ends(0, waited)
        .tells({"rom.sb7: holds no data record; the image is fill only",
                "rom.bin: written: the data of 0 data records, 0x00 wherever none reaches"})
        .typing("1")
        .leaves({{"rom.bin", Bytes(test_support::image_bytes, 0x00)}}),
    unmint_case("unmint_rejected_record", {"rom.sb7"}, {{"rom.sb7", joined({record_a, Bytes{'S', 'b'}})}})
        .ends(1, rejected)
        .tells({"rom.sb7: no valid record at offset 0x00000A",
                "rom.bin: holds only the records before offset 0x00000A"}),
    unmint_case("unmint_cut_record", {"rom.sb7"},
                {{"rom.sb7", joined({record_a, test_support::first_bytes(record_b, 5)})}})
        .ends(program::code::short_read, waited)
        .tells({"rom.bin: holds the records before offset 0x00000A and the data of the one there up to the cut",
                "the file ends inside the record at offset 0x00000A"}),
    unmint_case("unmint_text_form", {"rom.sb7"}, {{"rom.sb7", Bytes{'S', '0', '0', '6'}}})
        .ends(1, rejected)
        .tells({"rom.sb7: no valid record at offset 0x000000",
                "rom.sb7: starts with \"S0\" as a text S-record file does, but its line 1 is no record: its count "
                "says 6 bytes follow, but 0 do; so it is read as a binary record file",
                "rom.bin: holds only the records before offset 0x000000"}),
    unmint_case("unmint_text_form_of_the_last_type", {"rom.sb7"}, {{"rom.sb7", Bytes{'S', '9', '0', '3'}}})
        .ends(1, rejected)
        .tells({"rom.sb7: no valid record at offset 0x000000",
                "rom.sb7: starts with \"S9\" as a text S-record file does, but its line 1 is no record: its count "
                "says 3 bytes follow, but 0 do; so it is read as a binary record file",
                "rom.bin: holds only the records before offset 0x000000"}),
    unmint_case("unmint_fill_without_prompt", {"--fill", "0xff", "rom.sb7"}, {{"rom.sb7", two_records}})
        .ends(0, test_support::line("The Best Convertional Program *.sb7 to *.bin") + test_support::unmint_wait)
        .tells({"rom.bin: written: the data of 2 data records, 0xFF wherever none reaches"})
        .typing("")
        .leaves({{"rom.bin", unchanged_image}}),
    unmint_case("unmint_fill_spelled_wrong", {"--fill", "7", "rom.sb7"}, {{"rom.sb7", two_records}})
        .ends(1, test_support::line("Usage: unmint.exe <*.sb7 file>"))
        .tells({"--fill takes 00 or FF, not 7"})
        .leaves_no({"rom.bin"}),
    unmint_case("unmint_fill_value_with_an_escape_sequence", {"--fill", "\x1B[31m", "rom.sb7"},
                {{"rom.sb7", two_records}})
        .ends(1, test_support::line("Usage: unmint.exe <*.sb7 file>"))
        .tells({"--fill takes 00 or FF, not $'\\x1B[31m'"})
        .leaves_no({"rom.bin"}),
    unmint_case("unmint_output_named", {"rom.sb7", "-o", "out.img"}, {{"rom.sb7", two_records}})
        .ends(0, waited)
        .tells({"out.img: written: the data of 2 data records, 0xFF wherever none reaches"})
        .leaves({{"out.img", unchanged_image}})
        .leaves_no({"rom.bin"}),
    unmint_case("unmint_dry_run_leaves_a_device_alone", {"-n", "--fill", "FF", "-o", "null.bin", "rom.sb7"},
                {{"rom.sb7", two_records}})
        .ends(0, lines({"Dry run: nothing was written; a real run would write null.bin."}))
        .tells({"null.bin: exists and is left as it was; it is not this run's result"})
        .typing("")
        .prepared([](MemoryFileSystem &folder) { folder.devices.insert("null.bin"); })
        .leaves_no({"null.bin"}),
    unmint_case("unmint_output_is_the_record_file", {"-o", "rom.sb7", "rom.sb7"}, {{"rom.sb7", two_records}})
        .ends(1, lines({"The image name rom.sb7 is the record file itself! Nothing written."}))
        .leaves({{"rom.sb7", two_records}}),
    unmint_case("unmint_strict_refuses_a_wrong_checksum", {"--strict", "rom.sb7"}, {{"rom.sb7", bad_checksum}})
        .ends(1, waited)
        .tells({"rom.sb7: 1 data record has a wrong checksum, the first at offset 0x000000 (found 0x00, expected "
                "0x92); the image holds the record's bytes as they stand",
                "nothing written, as --strict asks"})
        .leaves_no({"rom.bin"}),
    remint_case("remint_many_wrong_checksums_list_eight_offsets", {"rom.sb7", "rom.bin"},
                {{"rom.sb7", joined({test_support::data_records(ten_runs, true), end_record()})},
                 {"rom.bin", test_support::image_with(0xFF, ten_runs)}})
        .ends(0, complete)
        .tells({"rom.sb7: 5 data records have a wrong checksum, the first at offset 0x000000 (found 0xE9, expected "
                "0xB3), then at offsets 0x000024, 0x000048, 0x00006C, 0x000090; corrected in updated.sb7",
                "rom.bin: changes no data byte of rom.sb7; is it the right image?"}),
    remint_case("remint_more_wrong_checksums_than_listed", {"rom.sb7", "rom.bin"},
                {{"rom.sb7", joined({test_support::data_records(twenty_runs, true), end_record()})},
                 {"rom.bin", test_support::image_with(0xFF, twenty_runs)}})
        .ends(0, complete)
        .tells({"rom.sb7: 10 data records have a wrong checksum, the first at offset 0x000000 (found 0xE9, "
                "expected 0xB3), then at offsets 0x000024, 0x000048, 0x00006C, 0x000090, 0x0000B4, 0x0000D8, "
                "0x0000FC and 2 more; corrected in updated.sb7",
                "rom.bin: changes no data byte of rom.sb7; is it the right image?"}),
    // Only an image named first is told as a swap.
    remint_case("remint_record_file_misnamed_before_the_record_file", {"rom.txt", "rom.sb7"},
                {{"rom.txt", two_records}, {"rom.sb7", two_records}})
        .ends(1, abort_notice)
        .tells({"rom.txt: holds neither \".sb7\" nor \".SB7\"",
                "rom.txt: nor, for a text record file, \".s19\", \".s28\", \".s37\", \".srec\", \".mot\" or "
                "\".hex\", all in lower or all in upper case"}),
    remint_case("remint_image_named_first", {"HC11.bin", "HC11.SB7"},
                {{"HC11.SB7", two_records}, {"HC11.bin", unchanged_image}})
        .ends(1, abort_notice)
        .tells({"the record file comes first, then the image: HC11.SB7 HC11.bin"}),
    remint_case("remint_pattern_matches_several_files", {"rom.sb7", "c*.bin"},
                {{"rom.sb7", two_records},
                 {"check.bin", edited_data},
                 {"c1.bin", unchanged_image},
                 {"c2.bin", unchanged_image},
                 {"c3.bin", unchanged_image},
                 {"c4.bin", unchanged_image},
                 {"c5.bin", unchanged_image},
                 {"clean.bin", unchanged_image}})
        .ends(0, complete)
        .tells({"c*.bin: took c1.bin; also matches c2.bin, c3.bin, c4.bin, c5.bin and 2 more",
                "c1.bin: changes no data byte of rom.sb7; is it the right image?"}),
    remint_case("remint_pattern_matches_two_files", {"r*.sb7", "c*.bin"},
                {{"rom.sb7", two_records}, {"rum.sb7", two_records}, {"check.bin", edited_data}})
        .ends(0, complete)
        .tells({"r*.sb7: took rom.sb7; also matches rum.sb7",
                "updated.sb7: 3 data bytes in 2 records changed, 0 checksums corrected"}),
    unmint_case("unmint_two_names", {"a.sb7", "b.sb7"}, {{"a.sb7", two_records}})
        .ends(1, test_support::line("Usage: unmint.exe <*.sb7 file>"))
        .tells({"got 2 names, but takes one record file; a name with blanks needs quotes around it"})
        .leaves_no({"a.bin"}),
    unmint_case("unmint_dashes_end_the_options", {"--", "--help"}, {})
        .ends(program::code::file_not_found, waited)
        .tells({"No such file"}),
    // Firmware that lies elsewhere is refused as data outside the image,
    // with where its data lie and the options that take them.
    unmint_case("unmint_data_outside_the_image_named_with_its_options", {"--fill", "FF", "fw.s37"},
                {{"fw.s37", flash_file}})
        .ends(1, rejected)
        .tells({"fw.s37: no valid record at line 1: its data at 0x8000000 reach past 0x1FFFF, the image's last "
                "address",
                "fw.s37: its data lie at 0x08000000-0x08001F03: --base 0x08000000 --size 64K takes them",
                "fw.bin: holds only the records before line 1"}),
    // A data line without data lies nowhere, wherever its address says.
    unmint_case("unmint_data_outside_the_image_after_an_empty_data_line", {"--fill", "FF", "fw.s37"},
                {{"fw.s37", text_bytes("S305FFFFFFFFFE\n" + flash_lines + "S70508000000F2\n")}})
        .ends(1, rejected)
        .tells({"fw.s37: no valid record at line 2: its data at 0x8000000 reach past 0x1FFFF, the image's last "
                "address",
                "fw.s37: its data lie at 0x08000000-0x08001F03: --base 0x08000000 --size 64K takes them",
                "fw.bin: holds only the records before line 2"}),
    unmint_case(
        "unmint_binary_records_outside_the_image", {"--fill", "FF", "rom.sb7"},
        {{"rom.sb7", joined({data_record(0x08000000, {1, 2, 3, 4}), data_record(0x0802FFFF, {5}), end_record()})}})
        .ends(1, rejected)
        .tells({"rom.sb7: no valid record at offset 0x000000",
                "rom.sb7: its data lie at 0x08000000-0x0802FFFF: --base 0x08000000 --size 192K takes them",
                "rom.bin: holds only the records before offset 0x000000"}),
    unmint_case("unmint_data_too_far_apart_for_any_image", {"--fill", "FF", "fw.s37"},
                {{"fw.s37", text_bytes("S3060000000001F8\nS306800000000178\n")}})
        .ends(1, rejected)
        .tells({"fw.s37: no valid record at line 2: its data at 0x80000000 reach past 0x1FFFF, the image's last "
                "address",
                "fw.s37: its data lie at 0x00000000-0x80000000, more than the 64M an image holds, so no --base and "
                "--size take them all",
                "fw.bin: holds only the records before line 2"}),
    // Where another fault stops the reading, the hint names what came before it.
    unmint_case("unmint_data_outside_the_image_before_another_fault", {"--fill", "FF", "fw.s37"},
                {{"fw.s37", text_bytes(flash_lines + "hello\n")}})
        .ends(1, rejected)
        .tells({"fw.s37: no valid record at line 1: its data at 0x8000000 reach past 0x1FFFF, the image's last "
                "address",
                "fw.s37: its data before line 3 lie at 0x08000000-0x08001F03: --base 0x08000000 --size 64K takes "
                "those",
                "fw.bin: holds only the records before line 1"}),
    unmint_case("unmint_at_the_base_the_file_needs", with_window({"--fill", "FF", "fw.s37"}),
                {{"fw.s37", flash_file}})
        .ends(0, waited)
        .tells({"fw.bin: written: the data of 2 data records, 0xFF wherever none reaches"})
        .leaves({{"fw.bin", flash_image()}}),
    remint_case("remint_data_below_the_base", with_window({"fw.s37", "fw.bin"}),
                {{"fw.s37", text_bytes("S30607FFFF00AA4A\n" + flash_lines)}, {"fw.bin", flash_image()}})
        .ends(1, aborted)
        .tells({"fw.s37: no valid record at line 1: its data at 0x7FFFF00 lie below 0x8000000, the image's first "
                "address",
                "fw.s37: its data lie at 0x07FFFF00-0x08001F03: --base 0x07FF0000 --size 128K takes them",
                "updated.s37: incomplete: the records from line 1 on are not patched"}),
    remint_case("remint_at_a_base_names_eight_digit_addresses", with_window({"--changes", "fw.s37", "fw.bin"}),
                {{"fw.s37", flash_file}, {"fw.bin", edited_flash_image()}})
        .ends(0, complete + test_support::line(
                                "0x000017 2 0x08001F00-0x08001F03 2 0x08001F00:4D>4A 0x08001F01:80>5A ck:78>A1"))
        .tells({"updated.s37: 2 data bytes in 1 record changed, 0 checksums corrected"})
        .leaves({{"updated.s37", flash_file_edited}}),
    remint_case("remint_image_longer_than_its_size", with_window({"fw.s37", "fw.bin"}),
                {{"fw.s37", flash_file}, {"fw.bin", joined({edited_flash_image(), Bytes(8, 0x5A)})}})
        .ends(0, complete)
        .tells({"fw.bin: holds 65544 bytes; only the first 65536 are read, the other 8 are ignored",
                "updated.s37: 2 data bytes in 1 record changed, 0 checksums corrected"}),
    remint_case("remint_image_shorter_than_its_size", with_window({"fw.s37", "fw.bin"}),
                {{"fw.s37", flash_file}, {"fw.bin", Bytes(100, 0xFF)}})
        .ends(program::code::short_read, initiated)
        .tells({"holds only 100 bytes, 65436 fewer than 65536"})
        .leaves_no({"updated.s37"}),
    remint_case("remint_lost_edit_at_a_base", with_window({"fw.s37", "fw.bin"}),
                {{"fw.s37", flash_file}, {"fw.bin", with_byte(flash_image(), 0xFFFF, 0x00)}})
        .ends(0, complete)
        .tells({"fw.bin: 1 changed byte lies where no record reaches and is not written: 0x0800FFFF (fill guessed "
                "as 0xFF, the commonest byte there; --fill 00 or --fill FF makes this exact)",
                "fw.bin: changes no data byte of fw.s37; is it the right image?"}),
    // --set: the record file alone, and the copy an edited image would give.
    remint_case("remint_set_writes_the_bytes", {"--set", "0x08001F00=4A5A", "--base", "0x08000000", "fw.s37"},
                {{"fw.s37", flash_file}})
        .ends(0, test_support::text({"All files found:", " fw.s37", "", "Update process initiated ...... wait"}) +
                     complete)
        .tells({"updated.s37: 2 data bytes in 1 record changed, 0 checksums corrected"})
        .leaves({{"updated.s37", flash_file_edited}}),
    remint_case("remint_set_tried_first",
                {"-n", "--changes", "--set", "0x08001F00=4A5A", "--base", "0x08000000", "fw.s37"},
                {{"fw.s37", flash_file}})
        .ends(0,
              test_support::text({"", "Dry run: nothing was written; a real run would write updated.s37.",
                                  "0x000017 2 0x08001F00-0x08001F03 2 0x08001F00:4D>4A 0x08001F01:80>5A ck:78>A1"}))
        .tells({"updated.s37: a real run would change 2 data bytes in 1 record and correct 0 checksums"})
        .leaves_no({"updated.s37"}),
    remint_case("remint_set_where_no_record_reaches",
                {"--set", "0x08001F04=01", "--set", "0x09000000=02", "--base", "0x08000000", "fw.s37"},
                {{"fw.s37", flash_file}})
        .ends(1, initiated)
        .tells({"fw.s37: --set names 0x08001F04, which no record holds (and 1 more such address); nothing written"})
        .leaves_no({"updated.s37"}),
    // Whatever order they come in, the lowest address is named.
    remint_case("remint_set_where_no_record_reaches_lower_address_last",
                {"--set", "0x09000000=02", "--set", "0x08001F08=0102", "--base", "0x08000000", "fw.s37"},
                {{"fw.s37", flash_file}})
        .ends(1, initiated)
        .tells(
            {"fw.s37: --set names 0x08001F08, which no record holds (and 2 more such addresses); nothing written"})
        .leaves_no({"updated.s37"}),
    remint_case("remint_set_outside_the_image", {"--set", "0x09000000=02", "--base", "0x08000000", "fw.s37"},
                {{"fw.s37", flash_file}})
        .ends(1, initiated)
        .tells({"fw.s37: --set names 0x09000000, outside the image's 0x08000000-0x0801FFFF; nothing written"})
        .leaves_no({"updated.s37"}),
    remint_case("remint_set_with_an_image_too",
                {"--set", "0x08001F00=4A", "--base", "0x08000000", "fw.s37", "fw.bin"},
                {{"fw.s37", flash_file}, {"fw.bin", flash_image()}})
        .ends(1, abort_notice)
        .tells({"--set takes the record file alone, the bytes to write coming from the command line; fw.bin names "
                "an image too"})
        .leaves_no({"updated.s37"}),
    // Values the options do not take.
    remint_case("remint_base_not_an_address", {"--base", "0x8000000G", "fw.s37", "fw.bin"}, {})
        .ends(1, abort_notice)
        .tells({"--base takes an address, decimal or 0x and hex digits (0x08000000), not 0x8000000G"}),
    unmint_case("unmint_size_not_a_length", {"--size", "2G", "--fill", "FF", "fw.s37"}, {})
        .ends(1, test_support::line("Usage: unmint.exe <*.sb7 file>"))
        .tells({"--size takes a length such as 128K, 2M, 0x40000 or 262144, not 2G"}),
    unmint_case("unmint_size_past_64m", {"--size", "65M", "--fill", "FF", "fw.s37"}, {})
        .ends(1, test_support::line("Usage: unmint.exe <*.sb7 file>"))
        .tells({"--size takes a length from 1 byte to 64M, not 65M"}),
    remint_case("remint_image_past_the_last_address", {"--base", "0xFFFF0000", "fw.s37", "fw.bin"}, {})
        .ends(1, abort_notice)
        .tells({"an image of 131072 bytes from 0xFFFF0000 would reach past 0xFFFFFFFF, the last 32-bit address; "
                "give a lower --base or a smaller --size"}),
    remint_case("remint_set_not_understood", {"--set", "0x100=4A5", "fw.s37"}, {})
        .ends(1, abort_notice)
        .tells({"--set takes ADDRESS=HEX pairs, such as 0x08001F00=4A5A, joined by \",\"; not 0x100=4A5"}),
    remint_case("remint_set_gives_an_address_two_values", {"--set", "0x100=0102,0x101=03", "fw.s37"}, {})
        .ends(1, abort_notice)
        .tells({"--set gives 0x00000101 a second value in 0x101=03"}),
    // A text file's first line that nearly starts as a record does: the
    // note says what keeps it from being one.
    unmint_case("unmint_lower_case_s_records", {"--fill", "FF", "fw.s19"},
                {{"fw.s19", text_bytes("s1050100aabb94\n")}})
        .ends(1, rejected)
        .tells({"fw.s19: no valid record at offset 0x000000",
                "fw.s19: starts with \"s1\" as a text S-record file does, but its line 1 is no record: its mark is "
                "a lower-case \"s\", where an S-record has \"S\"; so it is read as a binary record file",
                "fw.bin: holds only the records before offset 0x000000"}),
    unmint_case("unmint_intel_hex_after_a_byte_order_mark", {"--fill", "FF", "fw.hex"},
                {{"fw.hex", text_bytes("\xEF\xBB\xBF:020000040800F2\n:00000001FF\n")}})
        .ends(1, rejected)
        .tells({"fw.hex: no valid record at offset 0x000000",
                "fw.hex: starts with a UTF-8 byte-order mark, then \":\" as a text Intel HEX file does, but its "
                "line 1 is no record: the byte-order mark before it is no part of a record; so it is read as a "
                "binary record file",
                "fw.bin: holds only the records before offset 0x000000"}),
    unmint_case("unmint_first_line_longer_than_any_record", {"--fill", "FF", "fw.s19"},
                {{"fw.s19", text_bytes("S1" + std::string(522, '0') + "\nS9030000FC\n")}})
        .ends(1, rejected)
        .tells({"fw.s19: no valid record at offset 0x000000",
                "fw.s19: starts with \"S1\" as a text S-record file does, but its line 1 is no record: longer than "
                "any record; so it is read as a binary record file",
                "fw.bin: holds only the records before offset 0x000000"}),
    unmint_case("unmint_count_line_held_modulo_65536", {"--fill", "FF", "fw.s19"},
                {{"fw.s19", many_lines_counted_as_three()}})
        .ends(1, rejected)
        .tells({"fw.s19: no valid record at line 65539: it counts 3 data lines before it, but 65538 come, which "
                "its 4 digits count as 2: lines are missing or added",
                "fw.bin: holds only the records before line 65539"}),
};

// Has no state of its own: folder, screen and result are made anew inside each test, so rows can
// run in any order or alone.
class Reports : public testing::TestWithParam<ReportCase> {};

// Sets up the row's folder, runs the program once and compares first what it said and then what it
// left. Most checks go on after a failure, so one run shows both a wrong note and a wrong file.
TEST_P(Reports, TellWhatHappened) {
    const ReportCase &c = GetParam();
    MemoryFileSystem folder;
    // The files have to be in before `prepare` runs, since that step may mark one of them as
    // locked.
    for (const auto &[name, bytes] : c.files) folder.put(name, bytes);
    // Calling an empty std::function throws, and most rows leave this one empty.
    if (c.prepare) c.prepare(folder);

    // The folder goes in by reference, so the lookups further down see what the run wrote, kept or
    // removed.
    const RunResult result = run(c.program, c.arguments, folder, c.keys, c.host);

    EXPECT_EQ(result.exit_code, c.exit_code);
    // Prints the whole output on failure, because a mismatch at the end is often explained by what
    // came before it.
    EXPECT_TRUE(test_support::ends_with(result.output, c.output_end)) << result.output;
    // A copy, so that the stop's reason can be added without changing the result.
    std::vector<std::string> notes = result.notes;
    // The run hands its stop back instead of writing it, so the reason is appended here to make
    // one list. It goes last because the stop is what ended the run, after the notes already
    // given.
    if (result.stop) notes.push_back(result.stop->reason);
    EXPECT_EQ(notes, c.notes);
    // Guards the record files in every row without the row asking for it. updated.sb7 is left out
    // because a remint run may rightly replace it. Files of other names, such as fw.s37 or an
    // image, are compared where a row names them in `leaves`.
    for (const auto &[name, bytes] : c.files) {
        // Looks for ".sb7" anywhere in the name and not just at its end, so a backup name such as
        // "n\nx.sb7~" given as the record file is guarded as well.
        if (name.find(".sb7") != std::string::npos && name != "updated.sb7") {
            EXPECT_EQ(*folder.find(name), bytes) << name << " is an input";
        }
    }
    for (const auto &[name, bytes] : c.left) {
        // Must end the test when the file is missing, because the next line reads through the
        // pointer that was looked up.
        ASSERT_NE(folder.find(name), nullptr) << name;
        EXPECT_EQ(*folder.find(name), bytes) << name;
    }
    // A null result is how the folder says that it holds no file of that name.
    for (const std::string &name : c.absent) EXPECT_EQ(folder.find(name), nullptr) << name;
}

// Makes one test per row, named by CaseName, so a single situation can be run with a filter. The
// parameters are copies of the rows.
INSTANTIATE_TEST_SUITE_P(Situations, Reports, testing::ValuesIn(report_cases), test_support::CaseName());

// What -q leaves out of standard output, written out here: the banner, the
// files found, the progress and closing lines, a dry run's closing line.
std::string without_chatter(std::string output) {
    // Accepts a line feed with or without a carriage return, so the patterns do not depend on
    // which of the two line ends the programs write.
    const std::string end = "\\r?\\n";
    // Each pattern spans whole lines with their ends, so that cutting one out leaves no empty line
    // behind. Dots, stars and brackets of the texts are escaped, as they would otherwise match
    // other characters. The second file line is optional, since a --set run finds the record file
    // alone, and names are matched as anything up to the line's end. A change to one of these
    // texts in the programs needs the same change here.
    const std::regex chatter[] = {
        std::regex("^unmint - record file to image extractor" + end +
                   "The Best Convertional Program \\*\\.sb7 to "
                   "\\*\\.bin" +
                   end),
        std::regex("^This program is remint updater\\." + end + end +
                   "Writes an edited 128 KiB image back into a copy of its record file," + end +
                   "updated\\.sb7, changing only data bytes and checksums\\." + end +
                   "See remint --help for the options, such as -n to try a run first\\." + end +
                   "Teamwork\\.\\.\\. zizadi! ;-\\)" + end),
        std::regex("All files found:" + end + " [^\\r\\n]*" + end + "( [^\\r\\n]*" + end + ")?" + end +
                   "Update process initiated \\.\\.\\.\\.\\.\\. wait" + end),
        std::regex(end + "Update process complete!" + end),
        std::regex("Please wait !!! " + end),
        std::regex("(" + end + ")?Dry run: nothing was written; a real run would write [^\\r\\n]*\\." + end),
    };
    // Applied one after the other, each to what the one before left, and to every place where it
    // matches. What remains is what -q must still show: prompts, views, refusals and error texts.
    for (const std::regex &lines : chatter) output = std::regex_replace(output, lines, "");
    return output;
}

// Compares whole arguments wherever they stand, including behind "--" or as the value of another
// option. "--fill" is found in {"--fill", "FF"}, while a spelling joined to its value would not
// be.
bool given(const ReportCase &c, const char *option) {
    return std::find(c.arguments.begin(), c.arguments.end(), option) != c.arguments.end();
}
// A run that shows its help or version prints nothing of the usual course, so the comparisons made
// for ordinary runs do not apply to it.
bool asks_help_or_version(const ReportCase &c) {
    return given(c, "-h") || given(c, "--help") || given(c, "-V") || given(c, "--version");
}

// A situation run as its row gives it and again with an option in front.
struct Rerun {
    // References to things the calling test owns. They are good for the length of one `holds` call
    // and must not be kept beyond it.
    const ReportCase &c;
    // The run without the option, and the standard that the other one is measured by. The row's
    // own expectations are not used again here; Reports checks those.
    const RunResult &plain;
    // The same situation in a folder of its own, with the option added. Were the folder shared,
    // this run would find the copy the first had written.
    const RunResult &again;
};

// An option that every situation runs again with, and what it must keep
// and change of each run. Beyond what `holds` checks, the exit code and
// every file the run leaves are those of the run without it. A new option
// that changes what a run shows is a row here.
struct OptionRerun {
    // Starts the names of the reruns, as in json_remint_short_image. It is written without dashes,
    // because GoogleTest does not take them in a parameter's name.
    const char *name;
    // As typed on the command line. It has to be an option that takes no value, since it is put in
    // as one argument.
    const char *option;
    // The situations it takes; the others are not run again.
    bool (*takes)(const ReportCase &);
    // Uses GoogleTest's own checks and returns nothing, so a failure inside it counts against the
    // test that called it.
    void (*holds)(const Rerun &);
};

// --json, where the run can go without a key: standard error as without
// it, every note in the object under its words, and the object ends with
// the exit code.
void json_holds(const Rerun &r) {
    // The stop is told by the run itself, not left to main.
    std::vector<std::string> notes = r.plain.notes;
    // A --json run writes its stop as a last note, with the subject in front where there is one.
    // The plain run's "holds only 100 bytes, ..." about rom.bin thus becomes "rom.bin: holds only
    // 100 bytes, ..." here, while a stop without a subject keeps its bare reason.
    if (r.plain.stop)
        notes.push_back(r.plain.stop->subject.empty() ? r.plain.stop->reason
                                                      : r.plain.stop->subject + ": " + r.plain.stop->reason);
    // `run` drops a stop that the run has told, so an empty one here means that main would not
    // tell it a second time.
    EXPECT_FALSE(r.again.stop);
    // Compares against the list with the stop added, so both the order and the place of the stop
    // at the end are checked.
    EXPECT_EQ(r.again.notes, notes);
    // Searching backwards from position 0 can match only at the very start, so this fails if a
    // banner or any other line comes before the object.
    EXPECT_EQ(r.again.output.rfind("{\"program\": ", 0), 0u) << r.again.output;
    // The expected code is the plain run's, so --json may not turn a failure into a 0. With the
    // line's end included, nothing may follow the object either.
    EXPECT_TRUE(test_support::ends_with(
        r.again.output, test_support::line("\"exit_code\": " + std::to_string(r.plain.exit_code) + "}")))
        << r.again.output;
    // Stops one short of the end when there was a stop, because that last entry stands in the
    // object as its error stop and not as a note. With two notes and a stop the list has 3 entries
    // and the loop checks 0 and 1. Adding on the left instead of subtracting from the size keeps
    // the unsigned arithmetic from wrapping when the list is empty.
    for (std::size_t i = 0; i + (r.plain.stop ? 1 : 0) < notes.size(); ++i)
        EXPECT_NE(r.again.output.find("\"text\": " + report::json_string(notes[i]) + "}"), std::string::npos)
            << notes[i];
    // The object names its error stop in both cases, with the code or as null, so a script can
    // read the field without first testing whether it is there.
    if (r.plain.stop) {
        // Looks for the start of the stop's entry with its code. The words of the stop were
        // already compared above, as the last line on standard error.
        EXPECT_NE(r.again.output.find("\"error_stop\": {\"code\": " + std::to_string(r.plain.stop->code)),
                  std::string::npos)
            << r.again.output;
    } else {
        // A run can end with exit code 1 and still have no error stop, as after a rejected record,
        // so this follows from the plain run's stop and not from its exit code.
        EXPECT_NE(r.again.output.find("\"error_stop\": null"), std::string::npos) << r.again.output;
    }
}

// -q: standard error as without it, and standard output without the
// chatter, which leaves it empty after a remint run that succeeds and
// shows no views, and holds only the prompt after unmint's.
void quiet_holds(const Rerun &r) {
    // Comes before the early return below, so notes must be the same for help and version runs as
    // well.
    EXPECT_EQ(r.again.notes, r.plain.notes);
    // Output that was asked for is not chatter, and the patterns for an ordinary run would not fit
    // it.
    if (asks_help_or_version(r.c)) return;
    // The expected text is cut from the plain run's own output, so a row needs no second
    // expectation for -q. The message shows the uncut output, in which a text that no pattern
    // matched is easy to spot.
    EXPECT_EQ(r.again.output, without_chatter(r.plain.output)) << r.plain.output;
    // The changes and the map are results the user asked for, so -q keeps them and the output is
    // not empty then.
    const bool views = given(r.c, "--changes") || given(r.c, "--map");
    // A stricter check than the one above: were a new chatty line printed in both runs, the
    // comparison would still pass, but this one would fail. Failed runs are left out because they
    // may print a refusal or an abort text.
    if (r.c.program == Program::remint && r.plain.exit_code == 0 && !views) {
        EXPECT_EQ(r.again.output, "");
    }
}

// To cover another option, add a row with the situations it can run in and a function for what it
// may change. The test compares exit codes and files for all rows itself, so `holds` need not.
const OptionRerun option_reruns[] = {
    {"json", "--json",
     [](const ReportCase &c) {
         // remint asks for no key, so it can run with --json in any situation, while unmint would
         // ask for its fill unless --fill is given. Rows that hold "--" are left out, as are those
         // that ask for help or the version.
         return !asks_help_or_version(c) && !given(c, "--") && (c.program == Program::remint || given(c, "--fill"));
     },
     json_holds},
    {"quiet", "-q", [](const ReportCase &) { return true; }, quiet_holds},
};

// One pairing of an option with a situation, small enough to be copied freely by GoogleTest, since
// it points at the row instead of holding its files.
struct AgainCase {
    // A string of its own, because the name is put together from two parts and stands in neither
    // table.
    std::string name;
    // Points into option_reruns, whose storage lasts as long as the program does.
    const OptionRerun *option;
    // Points into report_cases. The table must stay an array of static storage; a local vector of
    // rows would leave this dangling by the time the test runs.
    const ReportCase *c;
};

// Prints the joined name, so a failure shows both the option and the situation.
void PrintTo(const AgainCase &c, std::ostream *out) { *out << c.name; }

// Pairs each option with the situations it takes. A situation that is not taken gets no test at
// all, instead of one that is skipped.
std::vector<AgainCase> again_cases() {
    std::vector<AgainCase> cases;
    // Both loops must go by reference, since the addresses of the elements are stored; a copy as
    // loop variable would be gone after its turn.
    for (const OptionRerun &option : option_reruns)
        for (const ReportCase &c : report_cases)
            if (option.takes(c)) cases.push_back({std::string(option.name) + "_" + c.name, &option, &c});
    return cases;
}

// Kept apart from Reports because its parameter is a pairing and not a row, and so that either
// group can be run without the other.
class ReportsWithAnOption : public testing::TestWithParam<AgainCase> {};

// Runs the situation twice, without and with the option, and compares the two runs with each
// other. What does not depend on the option is checked here, and the rest by the option's own
// function.
TEST_P(ReportsWithAnOption, KeepWhatTheOptionKeeps) {
    const OptionRerun &option = *GetParam().option;
    const ReportCase &c = *GetParam().c;
    // One folder for each run, since a run may replace its copy, make a backup or write an image,
    // and the second run must start from what the first one started from.
    MemoryFileSystem plain_folder, again_folder;
    // Both folders go through the same steps in the same order, so that any difference between
    // them afterwards comes from the runs.
    for (MemoryFileSystem *folder : {&plain_folder, &again_folder}) {
        for (const auto &[name, bytes] : c.files) folder->put(name, bytes);
        // The second call of the same function, now on the other folder. A step that kept state
        // between calls would make the two runs start differently.
        if (c.prepare) c.prepare(*folder);
    }
    // The option goes first, so that it also works where the row ends its options with "--";
    // behind that it would be read as a file name.
    std::vector<std::string> again_arguments = {option.option};
    again_arguments.insert(again_arguments.end(), c.arguments.begin(), c.arguments.end());
    // Uses the same keys and host as the second run, so the option is the one thing that differs
    // between them.
    const RunResult plain = run(c.program, c.arguments, plain_folder, c.keys, c.host);
    const RunResult again = run(c.program, again_arguments, again_folder, c.keys, c.host);

    EXPECT_EQ(again.exit_code, plain.exit_code);
    // Together with the loop below this shows that both folders hold the same names: an additional
    // file left by the second run fails here, a missing one there.
    EXPECT_EQ(again_folder.files.size(), plain_folder.files.size());
    // Goes through everything in the folder, inputs, results and backups alike, and not just
    // through what the row lists.
    for (const auto &[name, bytes] : plain_folder.files) {
        ASSERT_NE(again_folder.find(name), nullptr) << name;
        // Compares the contents on both sides, as either side is reached through a pointer and the
        // two folders hold separate files.
        EXPECT_EQ(*again_folder.find(name), *bytes) << name;
    }
    // Bundles references to the locals above, which live until the check returns.
    option.holds({c, plain, again});
}

// The list is computed when the tests are set up, so a row added to either table gets its reruns
// without any change here.
INSTANTIATE_TEST_SUITE_P(Situations, ReportsWithAnOption, testing::ValuesIn(again_cases()),
                         test_support::CaseName());

// ---------------------------------------------------------------- short images

// `count` bytes deleted at `at`, as a hex editor's delete leaves them.
Bytes without(Bytes image, std::uint32_t at, std::size_t count) {
    // Bytes behind the gap move down by `count` and the image gets shorter by as much, unlike an
    // edit, which keeps the length. `at + count` must not go past the end. With 4 bytes gone at
    // 0x4000, what stood at 0x7FF8 is found at 0x7FF4.
    image.erase(image.begin() + at, image.begin() + at + static_cast<std::ptrdiff_t>(count));
    return image;
}

// Records for the cases that expect a deletion to be placed at one exact address. With two_records
// alone most deletions fall into a gap, where the place can be told only as a range.
const Bytes full_records = generator::full_records(3);
// The complete image that the cases cut from. Its definition must follow that of full_records,
// which it reads when it is initialized.
const Bytes full_image = test_support::image_of(full_records, 0xFF);
// At namespace scope, so that the cases' lambdas can use it without a capture; one with a capture
// could not be turned into the plain function pointer the table holds.
const Bytes two_records_image = test_support::image_of(two_records, 0xFF);

// A record file, an image that is too short for it and the reason the run must stop with. Code,
// role, subject and the rest of the stop are the same for all cases, so the test holds them and
// not the table.
struct ShortImageCase {
    const char *name;
    // A reference, so it must name a constant that lasts as long as the tests. The copies
    // GoogleTest makes of a case refer to that same constant.
    const Bytes &records;
    // Called when the test runs, so the table holds a function and not an image of about 128 KiB
    // for each case.
    Bytes (*image)();
    // The full text and not a part of it, so a case without a hint also checks that no deletion is
    // suggested.
    std::string reason; // the error stop's, after "rom.bin: "
};

// Needed here as well, since a case holds a reference and a function pointer, which would say
// nothing in a failure.
void PrintTo(const ShortImageCase &c, std::ostream *out) { *out << c.name; }

// Each reason starts from the missing length, as in 131072 - 131000 = 72. A place is added only
// where the record bytes are found lower down by that same number. With 12 bytes gone at 0x7FF9,
// the record at 0x7FF8-0x8007 keeps its first byte, and the three from 0x8005 to 0x8007 now stand
// at 0x7FF9, which is enough to tell. With 4 gone at 0x4000, the first moved byte that a record
// knows is at 0x7FF8 and the last one in place is at 0x101, so the reason names the gap from
// 0x00102 to 0x07FF8.
const ShortImageCase short_image_cases[] = {
    {"cut_at_the_end", two_records, [] { return test_support::first_bytes(two_records_image, 131000); },
     "holds only 131000 bytes, 72 fewer than 131072"},
    {"empty", two_records, [] { return Bytes{}; }, "holds only 0 bytes, 131072 fewer than 131072"},
    // Edits are no deletion.
    {"edited_and_cut", two_records,
     [] {
         return test_support::first_bytes(image_with(two_records, {{0x100, 0x01}, {0x7FF9, 0x02}}), 131060);
     },
     "holds only 131060 bytes, 12 fewer than 131072"},
    {"twelve_deleted_where_three_covered_bytes_follow", two_records,
     [] { return without(two_records_image, 0x7FF9, 12); },
     "holds only 131060 bytes, 12 fewer than 131072, and from 0x07FF9 on the bytes of rom.sb7 moved down by 12 "
     "places; were 12 bytes deleted at 0x07FF9?"},
    {"one_deleted", full_records, [] { return without(full_image, 0x10, 1); },
     "holds only 131071 bytes, 1 fewer than 131072, and from 0x00010 on the bytes of rom.sb7 moved down by 1 "
     "place; were 1 byte deleted at 0x00010?"},
    {"many_deleted", full_records, [] { return without(full_image, 0x8010, 1000); },
     "holds only 130072 bytes, 1000 fewer than 131072, and from 0x08010 on the bytes of rom.sb7 moved down by "
     "1000 places; were 1000 bytes deleted at 0x08010?"},
    // No covered byte between tells where in the gap they went.
    {"deleted_between_two_records", two_records, [] { return without(two_records_image, 0x4000, 4); },
     "holds only 131068 bytes, 4 fewer than 131072, and from 0x07FF8 on the bytes of rom.sb7 moved down by 4 "
     "places; were 4 bytes deleted between 0x00102 and 0x07FF8?"},
    // A record file rejected at its first record gives nothing to compare.
    {"record_file_rejected", text_form_records, [] { return without(two_records_image, 0x7FF9, 12); },
     "holds only 131060 bytes, 12 fewer than 131072"},
};

// Serves the cases of the table; the test further down that makes a read fail sets up its own
// folder and needs no parameter.
class ShortImage : public testing::TestWithParam<ShortImageCase> {};

// Looks into the fields of the stop, where Reports compares just its code and reason, and checks
// that a copy from an earlier run survives.
TEST_P(ShortImage, StopsSayingWhatItLacks) {
    const ShortImageCase &c = GetParam();
    MemoryFileSystem folder;
    folder.put("rom.sb7", c.records);
    folder.put("rom.bin", c.image());
    // Stands for the result of an earlier run. Its seven bytes are unlike anything this run could
    // write, so a copy that was replaced or cut down would show.
    folder.put("updated.sb7", counting(7));

    // The key string is empty because remint is handed no keys.
    const RunResult result = run(Program::remint, {"rom.sb7", "rom.bin"}, folder, "");

    // Ends the test when the run did not stop, as the lines below read the stop's fields.
    ASSERT_TRUE(result.stop.has_value());
    EXPECT_EQ(result.stop->code, program::code::short_read);
    // Together with the operation and the subject this shows that the image is blamed and not the
    // record file, although that may be read too in order to find the place of a deletion.
    EXPECT_EQ(result.stop->role, program::Role::image_file);
    EXPECT_EQ(result.stop->operation, program::Operation::read);
    EXPECT_EQ(result.stop->subject, "rom.bin");
    // Holds no file name in front, since the subject carries it separately.
    EXPECT_EQ(result.stop->reason, c.reason);
    // The stop comes after the update was announced, so this line is already out, and neither the
    // closing line nor an abort text may follow it.
    EXPECT_TRUE(test_support::ends_with(result.output, initiated)) << result.output;
    // The suggestion of a deletion is part of the stop's reason. A note beside it would tell the
    // user the same thing twice.
    EXPECT_TRUE(result.notes.empty());
    // The image's length must be known to be wrong before the copy is opened for writing;
    // otherwise the earlier result would be lost to a run that failed.
    EXPECT_EQ(*folder.find("updated.sb7"), counting(7));
}

// Puts "Images" in front of the suite's name, which keeps these tests apart from the plain test of
// the same suite name below.
INSTANTIATE_TEST_SUITE_P(Images, ShortImage, testing::ValuesIn(short_image_cases), test_support::CaseName());

// Telling where bytes were deleted reads the record file; when that read
// fails, the stop is still the short image's, with the plain reason.
TEST(ShortImage, KeepsItsOwnStopWhenTheRecordFileCannotBeRead) {
    // Filled by hand, because the table of short images has no field for a read that fails.
    MemoryFileSystem folder;
    folder.put("rom.sb7", two_records);
    // The same image as in the case twelve_deleted_where_three_covered_bytes_follow, which names
    // the place when the records can be read. Whatever is missing from the reason here is
    // therefore due to the failing read.
    folder.put("rom.bin", without(two_records_image, 0x7FF9, 12));
    // The file is there and can be found by name; it is reading it that fails. Leaving it out of
    // the folder would end the run earlier, for another reason.
    folder.failing_reads.insert("rom.sb7");
    host::MemoryScreen screen;
    host::MemoryBreaks breaks;
    // Calls the program directly and looks at the outcome itself, with the host's rules left at
    // their default.
    const program::RunOutcome outcome = remint::run_remint({"rom.sb7", "rom.bin"}, folder, screen, breaks);
    ASSERT_TRUE(outcome.stop) << "the run went on";
    const program::ErrorStop &stop = *outcome.stop;
    EXPECT_EQ(stop.code, program::code::short_read);
    // A stop about the record file would blame a file that was read merely to give a better hint,
    // and would hide from the user that the image is short.
    EXPECT_EQ(stop.role, program::Role::image_file);
    EXPECT_EQ(stop.operation, program::Operation::read);
    // Ends after the two lengths. The part about moved bytes is left out because there is nothing
    // to compare with.
    EXPECT_EQ(stop.reason, "holds only 131060 bytes, 12 fewer than 131072");
    // No earlier copy was put in here, so this shows that the run did not create one either.
    EXPECT_EQ(folder.find("updated.sb7"), nullptr);
}

// Each option is given together with a file name that does not exist. Exit code 0 thus shows that
// the option was acted on before the name was looked up, and the empty key string that nothing had
// to be answered.
TEST(Options, HelpAndVersionComeAloneAndBeforeAnyPrompt) {
    for (const Program program : {Program::unmint, Program::remint}) {
        for (const char *option : {"-h", "--help", "-V", "--version"}) {
            // Left empty on purpose, so that any file found in it afterwards was made by the run.
            MemoryFileSystem folder;
            const RunResult result = run(program, {option, "rom.sb7"}, folder, "");
            EXPECT_EQ(result.exit_code, 0) << option;
            // Tells the help options from the version ones by a letter: "-h" has its h at index 1
            // and "--help" at index 2. For "-V" index 2 is the string's closing zero, which may be
            // read and is no h, and "--version" has a v there.
            const bool help = option[1] == 'h' || option[2] == 'h';
            const std::string name = program == Program::unmint ? "unmint" : "remint";
            if (help) {
                // Compares the start alone, so the list of options may grow without a change here.
                // No banner may come before it.
                EXPECT_EQ(result.output.rfind("Usage: " + name + " [options]", 0), 0u) << result.output;
            } else {
                // Compares the whole output, as scripts may read the version from this single
                // line. The number comes from the same macro the programs are built with, so a new
                // version needs no change here.
                EXPECT_EQ(result.output, lines({name + " " + UNMINT_REMINT_VERSION})) << option;
            }
            EXPECT_TRUE(folder.files.empty()) << option;
        }
    }
}

// Each program's help lists the forms it reads by their extensions, every
// one of the table remint judges names by and no other, and remint's the
// names its copy gets, as the run names it.
TEST(Help, ListsTheExtensionsAndCopyNamesOfTheRuns) {
    // A set, so neither the order of the table nor that of the help text matters, nor does an
    // extension the help names twice.
    const std::set<std::string> table(std::begin(program::record_extensions), std::end(program::record_extensions));
    // The first pattern finds a list in round brackets, such as "(.s19, .s28)", and its group 1 is
    // the list without them. A dot must follow the opening bracket, so a bracket around a file
    // name or a remark is not taken for a list. The second pattern picks the single extensions out
    // of that group.
    const std::regex list(R"(\((\.[a-z0-9]+(, \.[a-z0-9]+)*)\))"), extension(R"(\.[a-z0-9]+)");
    for (const Program program : {Program::unmint, Program::remint}) {
        MemoryFileSystem folder;
        // Not constant, because its line ends are changed before the search.
        std::string help = run(program, {"--help"}, folder, "").output;
        // The help text may break a list at the end of a line. With blanks in place of the breaks
        // the pattern's ", " matches there too.
        std::replace(help.begin(), help.end(), '\n', ' ');
        std::set<std::string> listed;
        // Gathers the extensions from all the lists in the help into one set, since the forms are
        // listed separately. A default-made iterator marks the end for this loop and for the one
        // inside it.
        for (std::sregex_iterator it(help.begin(), help.end(), list), end; it != end; ++it) {
            // Needs a name of its own: the inner iterators point into this string, and a temporary
            // would be gone while they are still in use.
            const std::string group = (*it)[1].str();
            for (std::sregex_iterator at(group.begin(), group.end(), extension); at != end; ++at)
                listed.insert(at->str());
        }
        // Equality works both ways. An extension added to the table but not to the help fails, and
        // so does one that the help names but the program would refuse.
        EXPECT_EQ(listed, table) << help;
        if (program == Program::remint) {
            // The name is worked out by the function the help is checked against, not written out
            // here. The blank before it and the comma behind it make sure that it stands as a word
            // of its own and is not part of a longer name.
            EXPECT_NE(help.find(" " +
                                program::copy_name_for("ROM.SB7", format::RecordForm::binary,
                                                       program::NameCase::told_apart) +
                                ","),
                      std::string::npos)
                << help;
            // The same check for a text form, which the help gives in brackets. The record file's
            // name is in upper case here too, so the help must show the copy's name as it comes
            // out for such a name.
            EXPECT_NE(help.find("(" +
                                program::copy_name_for("FW.HEX", format::RecordForm::intel_hex,
                                                       program::NameCase::told_apart) +
                                ")"),
                      std::string::npos)
                << help;
        }
    }
}

// Why a search found nothing: a folder named in full is named as given,
// the current folder in words.
TEST(SearchMissReport, NamesTheFolderAsGiven) {
    using Kind = program::SearchMiss::Kind;
    // Holds both POSIX and Windows spellings of a folder. The text is made from the strings alone,
    // so both can be checked on any host.
    const struct {
        // The kind first, then the folder as the user gave it, then a detail whose meaning depends
        // on the kind: the system's own words for a folder that cannot be searched, or the
        // device's name for a reserved one.
        program::SearchMiss miss;
        // The whole sentence without a file name in front. A folder keeps its closing separator,
        // and "c:" is left without one, because nothing may be added to what the user typed.
        const char *report;
    } rows[] = {
        {{Kind::no_name, "", ""}, "no name given"},
        {{Kind::nothing_matches, "", ""}, "nothing matches in the current folder"},
        {{Kind::nothing_matches, "C:\\My Firmware\\", ""}, "nothing matches in the folder C:\\My Firmware\\"},
        {{Kind::nothing_of_that_name, "/home/fw/", ""}, "nothing of that name in the folder /home/fw/"},
        {{Kind::nothing_of_that_name, "c:", ""}, "nothing of that name in the folder c:"},
        {{Kind::folder_unsearchable, "\\\\server\\share\\", "Access is denied."},
         "the folder \\\\server\\share\\ cannot be searched: Access is denied."},
        {{Kind::reserved_for_device, "fw\\", "AUX"},
         "Windows keeps this name for the device AUX, so it names no file; rename the file"},
    };
    // Prints the expected sentence on failure, which tells the rows apart, as they have no names.
    for (const auto &row : rows) EXPECT_EQ(report::why_not_found(row.miss), row.report) << row.report;
    // Stands outside the table because it sets one more field than the rows do.
    program::SearchMiss in_other_case{Kind::nothing_of_that_name, "fw/", ""};
    // A file that is there under another spelling. It adds a question behind the usual sentence
    // and does not replace it, so the folder is still named as given.
    in_other_case.differs_in_case = "fw/ROM.sb7";
    EXPECT_EQ(report::why_not_found(in_other_case),
              "nothing of that name in the folder fw/; did you mean fw/ROM.sb7?");
}

} // namespace
