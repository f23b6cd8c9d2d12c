// unmint run as a user would: standard output exactly, the exit code, and
// every file in its folder byte for byte afterwards.
#include "tests/support/case_name.hpp"
#include "tests/support/folder_snapshot.hpp"
#include "tests/support/records.hpp"
#include "tests/support/run_program.hpp"
#include "tests/support/screen_text.hpp"
#include "tools/record_generator.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace {

using namespace test_support;
using generator::end_record;
namespace fs = std::filesystem;

const std::string &usage = unmint_usage;
const std::string &prompt = unmint_prompt;
// Expected standard output of a run that gets past the fill question: the prompt, then the text of
// unmint_wait. Rows where the user quits or input ends first expect `prompt` alone, so the choice
// between the two says how far the run got.
const std::string wait = unmint_prompt + unmint_wait;

// Two records, one on the last two addresses, and an end record.
const DataRuns records_data = {{0x100, {0xAA, 0xBB}}, {0x1FFFE, {0x11, 0x22}}};
// The second record ends exactly on 0x1FFFF, the highest image address, so the ordinary rows also
// exercise the upper bound. The rows give records_data to image_with as well, so file and expected
// image come from the same runs.
const Bytes records = joined({data_records(records_data), end_record()});

// Nine bytes, far shorter than an image, so a row whose run must leave rom.bin alone fails visibly
// if the run rewrites or truncates it.
const Bytes old_image = {'o', 'l', 'd', ' ', 'i', 'm', 'a', 'g', 'e'};

// What lies in the folder before a run.
struct Entry {
    // Decides which of the fields below counts: make() reads bytes for a file, target for a link
    // and neither for a folder.
    enum Kind { file, folder, link } kind;
    std::string path;
    Bytes bytes;        // of a file
    std::string target; // of a link
};

Entry file(std::string path, Bytes bytes) { return {Entry::file, std::move(path), std::move(bytes), {}}; }
Entry folder(std::string path) { return {Entry::folder, std::move(path), {}, {}}; }
Entry link(std::string path, std::string target) { return {Entry::link, std::move(path), {}, std::move(target)}; }

// Creates the entries in the order given, parent folders first, so a row can name "sub/ROM.SB7"
// without listing "sub". The filesystem calls are the throwing forms: a setup that fails ends the
// test with an exception instead of running the program in a half-built folder.
void make(const TempFolder &root, const std::vector<Entry> &entries) {
    for (const Entry &entry : entries) {
        const fs::path path = root / entry.path;
        // No error if the folder is already there, which is the usual case for entries directly
        // under the root.
        fs::create_directories(path.parent_path());
        switch (entry.kind) {
        case Entry::file: write_file(path.string(), entry.bytes); break;
        case Entry::folder: fs::create_directories(path); break;
        // The target is stored as written and resolved from the link's own folder: x.bin pointing
        // to "x.sb7" finds the file beside it. The target need not exist yet, so the order of the
        // entries does not matter here.
        case Entry::link: fs::create_symlink(entry.target, path); break;
        }
    }
}

// Everything under `root`: files by their bytes, links by their targets.
using Listing = std::map<std::string, std::string>;

// The test looks up image_path, a path relative to the root, in the listing, so the keys must have
// that same form.
Listing list(const TempFolder &root) {
    return folder_listing(root.path(), [](const std::string &path) -> std::string {
        // Asked before the other two, because is_directory and read_file follow links. A link
        // would otherwise be listed as the contents of its target, and a run that replaced the
        // link by an equal file would go unnoticed.
        if (fs::is_symlink(path)) return "link to " + fs::read_symlink(path).string();
        if (fs::is_directory(path)) return "folder";
        return text_of(read_file(path));
    });
}

// Keeps failure messages readable: up to 40 bytes are quoted whole, while a full image shows as
// "131072 bytes".
std::string summary(const std::string &contents) {
    return contents.size() <= 40 ? "\"" + contents + "\"" : std::to_string(contents.size()) + " bytes";
}

// Compares in two passes and gathers all differences into one message: the first pass finds
// missing and changed entries, the second finds entries nobody expected. Either pass alone would
// miss what the other reports.
testing::AssertionResult same_listing(const Listing &found, const Listing &expected) {
    std::string differences;
    for (const auto &[name, contents] : expected) {
        const auto it = found.find(name);
        if (it == found.end()) {
            differences += "\n  " + name + " is missing";
        } else if (it->second != contents) {
            // Stops at the end of the shorter text, so if one is the beginning of the other the
            // offset is the shorter length: "old" against "old image" gives 3.
            std::size_t at = 0;
            while (at < contents.size() && at < it->second.size() && contents[at] == it->second[at]) ++at;
            differences += "\n  " + name + " holds " + summary(it->second) + ", expected " + summary(contents) +
                           ", first difference at offset " + std::to_string(at);
        }
    }
    // Names alone are enough here; entries present on both sides had their contents compared
    // above.
    for (const auto &[name, contents] : found)
        if (!expected.count(name)) differences += "\n  " + name + " should not be there: " + summary(contents);
    if (differences.empty()) return testing::AssertionSuccess();
    return testing::AssertionFailure() << "folder differs:" << differences;
}

// One run of the built program in a folder of its own. A row reads as
// `case_of(name, what the folder holds).runs(arguments, keys typed)
// .prints(standard output, exit code)`, then the image it writes and what
// it says on standard error; what a row leaves out is the usual: every
// file stays as it was, no standard error, the run starts at the root.
struct RunCase {
    // Shown by operator<< below when gtest prints the case.
    const char *name = "";
    std::vector<Entry> before;
    std::vector<std::string> arguments;
    // Fed to the program as its standard input. An empty string is a run whose input ends at once,
    // not one that waits for a key.
    std::string keys;
    std::string output; // standard output, exactly
    // Where the output ends in a runtime_error, the rows expect its number as the exit code too: 2
    // for "002", 100 for "100". Usage errors and rejected records give 1.
    int exit_code = 0;
    // Relative to the root, even when run_in starts the program elsewhere.
    std::string image_path = ""; // written by the run; empty: every file stays as it was
    Bytes image = {};
    std::string errors = ""; // standard error, exactly
    std::string run_in = ""; // folder under the root to start in

    // The setters are &&-qualified, so they can be chained on the temporary from case_of but not
    // called on a named RunCase without std::move. Each moves the case out and returns it by
    // value, so no link of the chain refers to a temporary that is gone.
    RunCase runs(std::vector<std::string> given, std::string typed) && {
        arguments = std::move(given);
        keys = std::move(typed);
        return std::move(*this);
    }
    // The output is the whole text expected, not a part to search for: a row that runs into an
    // error has to add that text to `wait` itself.
    RunCase prints(std::string standard_output, int code) && {
        output = std::move(standard_output);
        exit_code = code;
        return std::move(*this);
    }
    // Takes the complete contents of the file after the run. It goes with failing exit codes as
    // well: a rejected or cut record file still leaves an image of what came before.
    RunCase writes(std::string path, Bytes bytes) && {
        image_path = std::move(path);
        image = std::move(bytes);
        return std::move(*this);
    }
    // Replaces the text rather than adding to it, so a row that expects several messages joins
    // them with + in one call, in the order they are printed.
    RunCase complains(std::string standard_error) && {
        errors = std::move(standard_error);
        return std::move(*this);
    }
    // Affects how the program resolves its arguments, nothing else. Started in "work", the program
    // is given "../rom.sb7" and reports "../rom.bin", while the row still calls the image
    // "rom.bin" from the root.
    RunCase started_in(std::string folder) && {
        run_in = std::move(folder);
        return std::move(*this);
    }
};

// Whatever the chained calls do not set keeps its default, so a row without prints() would expect
// empty output and exit code 0.
RunCase case_of(const char *name, std::vector<Entry> before) {
    RunCase c;
    c.name = name;
    c.before = std::move(before);
    return c;
}

// gtest finds this by argument-dependent lookup when it prints a parameter; without it, a failure
// would show the raw bytes of the struct.
std::ostream &operator<<(std::ostream &out, const RunCase &c) { return out << c.name; }

class Unmint : public testing::TestWithParam<RunCase> {};

// Builds the folder, records what it holds, runs the program once and compares. The checks are
// EXPECT, so one failing run reports output, exit code, messages and folder together.
TEST_P(Unmint, Run) {
    const RunCase &c = GetParam();
    TempFolder root;
    make(root, c.before);
    // Must come before the run: this listing is what "every file stays as it was" is measured
    // against. Reading it from the folder rather than from c.before also takes in parent folders
    // that make() added.
    Listing expected = list(root);
    // Adds the image if the folder had none, or replaces the old contents in the expectation; all
    // other entries stay as listed.
    if (!c.image_path.empty()) expected[c.image_path] = text_of(c.image);

    const Outcome outcome = run_program(unmint_path(), c.arguments, root / c.run_in, c.keys);
    EXPECT_EQ(outcome.output, c.output);
    EXPECT_EQ(outcome.exit_code, c.exit_code);
    EXPECT_EQ(outcome.errors, with_host_reasons(c.errors, outcome.errors));
    // The folder is listed again here, so stray files, such as a leftover temporary or backup,
    // fail the row too.
    EXPECT_TRUE(same_listing(list(root), expected));
}

const Entry record_file = file("rom.sb7", records);
// Shared by two rows that differ in whether rom.bin existed before: in neither may the run create
// or change it.
const std::string missing = complaint("unmint", "rom.sb7: " + host_reason("No such file or directory"));
// What the image holds after a record the walk rejects or the file cuts.
const std::string before_offset_9 = complaint("unmint", "rom.bin: holds only the records before offset 0x000009");
// Two messages, the one about the image first. Offset 9 is the length of `lead`, so the cut record
// has to follow it directly.
const std::string cut_at_offset_9 =
    complaint("unmint",
              "rom.bin: holds the records before offset 0x000009 and the data of the one there up to the cut") +
    complaint("unmint", "rom.sb7: the file ends inside the record at offset 0x000009");

// A valid record at 0x10 (9 bytes) ahead of the one that stops the walk.
const Bytes lead = data_record(0x10, {0x01});
// The same record as `lead`, in the form image_with takes. Change both together; another data
// length would also move the offset 0x000009 named in the messages above.
const DataRun lead_data = {0x10, {0x01}};

// Built at start-up from `wait`, `records`, `lead` and the other constants above, which are
// initialised in the order they stand here, so none of them may move below this array. In the cut
// rows, a record is two mark bytes, a count, four address bytes, data and a checksum: the first 9
// bytes of a record with data C1 C2 C3 end after C2, so C1 and C2 are expected in the image. With
// data C1 C2 alone, 9 bytes lack just the checksum, and the run succeeds.
const RunCase cases[] = {
    // Started by a click on its icon: how to name the file or drop it.
    case_of("usage_without_argument", {record_file})
        .runs({}, "2")
        .prints(usage, 1)
        .complains(complaint("unmint", "no record file given: name it (unmint ROM.SB7), or drop the record file on "
                                       "the program's icon; the image is written beside it")),
    case_of("usage_with_two_arguments", {record_file})
        .runs({"rom.sb7", "rom.sb7"}, "2")
        .prints(usage, 1)
        .complains(complaint("unmint",
                             "got 2 names, but takes one record file; a name with blanks needs quotes around it")),
    case_of("quit_with_q", {record_file}).runs({"rom.sb7"}, "q").prints(prompt, 0),
    case_of("quit_with_capital_q_without_record_file", {}).runs({"rom.sb7"}, "Q").prints(prompt, 0),
    case_of("quit_after_ignored_keys", {record_file}).runs({"rom.sb7"}, "x3\nQ2").prints(prompt, 0),
    case_of("fill_00", {record_file})
        .runs({"rom.sb7"}, "1")
        .prints(wait, 0)
        .writes("rom.bin", image_with(0x00, records_data))
        .complains(unmint_written("rom.bin", 2, 0x00)),
    case_of("fill_ff", {record_file})
        .runs({"rom.sb7"}, "2")
        .prints(wait, 0)
        .writes("rom.bin", image_with(0xFF, records_data))
        .complains(unmint_written("rom.bin", 2, 0xFF)),
    case_of("fill_00_after_ignored_keys", {record_file})
        .runs({"rom.sb7"}, "x3\n\x1b[A 0\r1")
        .prints(wait, 0)
        .writes("rom.bin", image_with(0x00, records_data))
        .complains(unmint_written("rom.bin", 2, 0x00)),
    case_of("fill_ff_after_ignored_keys", {record_file})
        .runs({"rom.sb7"}, "x3\n2")
        .prints(wait, 0)
        .writes("rom.bin", image_with(0xFF, records_data))
        .complains(unmint_written("rom.bin", 2, 0xFF)),
    case_of("keys_after_the_deciding_key_unused", {record_file})
        .runs({"rom.sb7"}, "2q1")
        .prints(wait, 0)
        .writes("rom.bin", image_with(0xFF, records_data))
        .complains(unmint_written("rom.bin", 2, 0xFF)),
    case_of("end_of_input_before_a_key", {record_file})
        .runs({"rom.sb7"}, "x3\n")
        .prints(prompt, 1)
        .complains(complaint("unmint", "no fill byte chosen before the end of input")),
    case_of("no_input_at_all", {record_file})
        .runs({"rom.sb7"}, "")
        .prints(prompt, 1)
        .complains(complaint("unmint", "no fill byte chosen before the end of input")),
    case_of("missing_record_file_leaves_image_as_it_was", {file("rom.bin", old_image)})
        .runs({"rom.sb7"}, "2")
        .prints(wait + runtime_error("002", "0001:0001"), 2)
        .complains(missing),
    case_of("missing_record_file_creates_no_image", {})
        .runs({"rom.sb7"}, "1")
        .prints(wait + runtime_error("002", "0001:0001"), 2)
        .complains(missing),
    case_of("missing_folder_of_record_file", {file("rom.bin", old_image)})
        .runs({"none/rom.sb7"}, "2")
        .prints(wait + runtime_error("003", "0001:0001"), 3)
        .complains(complaint("unmint", "none/rom.sb7: " + host_reason("No such file or directory"))),
    case_of("record_file_is_a_folder", {folder("rom.sb7"), file("rom.bin", old_image)})
        .runs({"rom.sb7"}, "2")
        .prints(wait + runtime_error("005", "0001:0001"), 5)
        .complains(complaint("unmint", "rom.sb7: " + host_reason("Is a directory"))),
    // The record file gives it again, with the other fill: no backup.
    case_of("existing_image_replaced", {record_file, file("rom.bin", image_with(0xFF, records_data))})
        .runs({"rom.sb7"}, "1")
        .prints(wait, 0)
        .writes("rom.bin", image_with(0x00, records_data))
        .complains(unmint_written("rom.bin", 2, 0x00)),
    case_of("empty_record_file", {file("rom.sb7", {})})
        .runs({"rom.sb7"}, "2")
        .prints(wait, 0)
        .writes("rom.bin", image_with(0xFF))
        .complains(complaint("unmint", "rom.sb7: holds no data record; the image is fill only") +
                   unmint_written("rom.bin", 0, 0xFF)),
    case_of("end_record_only", {file("rom.sb7", end_record())})
        .runs({"rom.sb7"}, "1")
        .prints(wait, 0)
        .writes("rom.bin", image_with(0x00))
        .complains(complaint("unmint", "rom.sb7: holds no data record; the image is fill only") +
                   unmint_written("rom.bin", 0, 0x00)),
    case_of("bytes_after_end_record_unused",
            {file("rom.sb7", joined({lead, end_record(), data_record(0x20, {0x77}), {'x'}}))})
        .runs({"rom.sb7"}, "2")
        .prints(wait, 0)
        .writes("rom.bin", image_with(0xFF, {lead_data}))
        .complains(unmint_written("rom.bin", 1, 0xFF)),
    case_of("rejected_mark", {file("rom.sb7", joined({lead, {'s', 'B', 6, 0, 0, 0, 0x20, 0x55, 0}}))})
        .runs({"rom.sb7"}, "2")
        .prints(wait + unmint_rejected, 1)
        .writes("rom.bin", image_with(0xFF, {lead_data}))
        .complains(complaint("unmint", "rom.sb7: no valid record at offset 0x000009") + before_offset_9),
    // The refusal names where the data lie, and the options that take them.
    case_of("rejected_data_past_last_address",
            {file("rom.sb7", joined({lead, data_record(0x1FFFF, {1, 2}), end_record()}))})
        .runs({"rom.sb7"}, "1")
        .prints(wait + unmint_rejected, 1)
        .writes("rom.bin", image_with(0x00, {lead_data}))
        .complains(
            complaint("unmint", "rom.sb7: no valid record at offset 0x000009") +
            complaint("unmint",
                      "rom.sb7: its data lie at 0x00000010-0x00020000: --base 0x00000000 --size 192K takes them") +
            before_offset_9),
    case_of("rejected_count_below_5",
            {file("rom.sb7", joined({lead, {'S', 'B', 4, 0, 0, 0, 0x20, 0xDB}, end_record()}))})
        .runs({"rom.sb7"}, "2")
        .prints(wait + unmint_rejected, 1)
        .writes("rom.bin", image_with(0xFF, {lead_data}))
        .complains(complaint("unmint", "rom.sb7: no valid record at offset 0x000009") + before_offset_9),
    case_of("cut_inside_data",
            {file("rom.sb7", joined({lead, first_bytes(data_record(0x400, {0xC1, 0xC2, 0xC3}), 9)}))})
        .runs({"rom.sb7"}, "2")
        .prints(wait + runtime_error("100", "0001:0003"), 100)
        .writes("rom.bin", image_with(0xFF, {lead_data, {0x400, {0xC1, 0xC2}}}))
        .complains(cut_at_offset_9),
    case_of("cut_inside_address", {file("rom.sb7", joined({lead, first_bytes(data_record(0x400, {0xC1}), 5)}))})
        .runs({"rom.sb7"}, "1")
        .prints(wait + runtime_error("100", "0001:0003"), 100)
        .writes("rom.bin", image_with(0x00, {lead_data}))
        .complains(cut_at_offset_9),
    case_of("missing_only_last_checksum",
            {file("rom.sb7", joined({lead, first_bytes(data_record(0x400, {0xC1, 0xC2}), 9)}))})
        .runs({"rom.sb7"}, "2")
        .prints(wait, 0)
        .writes("rom.bin", image_with(0xFF, {lead_data, {0x400, {0xC1, 0xC2}}}))
        .complains(unmint_written("rom.bin", 2, 0xFF)),
    // The image name is the record file's own.
    // Refused before the fill is asked, which could change nothing; an
    // image named as the argument, as an image is, is meant for remint.
    case_of("record_file_named_as_its_image", {file("rom.bin", records)})
        .runs({"rom.bin"}, "2")
        .prints(unmint_banner + unmint_same_file("rom.bin"), 1)
        .complains(complaint("unmint", "rom.bin: unmint would write its image over this file; to write an edited "
                                       "image back, drop it together with its record file on remint")),
    case_of("image_name_a_link_to_the_record_file", {file("x.sb7", records), link("x.bin", "x.sb7")})
        .runs({"x.sb7"}, "2")
        .prints(unmint_banner + unmint_same_file("x.bin"), 1),
    // Where the image lands.
    case_of("record_file_in_a_subfolder", {file("sub/ROM.SB7", records)})
        .runs({"sub/ROM.SB7"}, "2")
        .prints(wait, 0)
        .writes("sub/ROM.bin", image_with(0xFF, records_data))
        .complains(unmint_written("sub/ROM.bin", 2, 0xFF)),
    case_of("record_file_in_the_parent_folder", {file("rom.sb7", records), folder("work")})
        .runs({"../rom.sb7"}, "1")
        .prints(wait, 0)
        .writes("rom.bin", image_with(0x00, records_data))
        .complains(unmint_written("../rom.bin", 2, 0x00))
        .started_in("work"),
    case_of("record_file_in_the_current_folder", {record_file})
        .runs({"./rom.sb7"}, "2")
        .prints(wait, 0)
        .writes("rom.bin", image_with(0xFF, records_data))
        .complains(unmint_written("./rom.bin", 2, 0xFF)),
    case_of("record_file_name_without_dot", {file("rom", records)})
        .runs({"rom"}, "2")
        .prints(wait, 0)
        .writes("rom.bin", image_with(0xFF, records_data))
        .complains(unmint_written("rom.bin", 2, 0xFF)),
    case_of("dot_only_in_the_folder_name", {file("v1.2/rom", records)})
        .runs({"v1.2/rom"}, "1")
        .prints(wait, 0)
        .writes("v1.2/rom.bin", image_with(0x00, records_data))
        .complains(unmint_written("v1.2/rom.bin", 2, 0x00)),
    // A name of more than one "." is said, so that rom.new.sb7 is not
    // taken for another image than this one.
    case_of("first_dot_of_the_file_name", {file("rom.old.sb7", records)})
        .runs({"rom.old.sb7"}, "2")
        .prints(wait, 0)
        .writes("rom.bin", image_with(0xFF, records_data))
        .complains(complaint("unmint", "rom.old.sb7: the image is rom.bin, named up to the first \".\"") +
                   unmint_written("rom.bin", 2, 0xFF)),
    case_of("first_dot_of_the_file_name_in_a_folder_with_dots", {file("v1.2/Firmware v1.2.sb7", records)})
        .runs({"-q", "v1.2/Firmware v1.2.sb7"}, "2")
        .prints(text({"Input : 1 - 00", "        2 - FF", "        Q - Quit"}), 0)
        .writes("v1.2/Firmware v1.bin", image_with(0xFF, records_data))
        .complains(complaint("unmint",
                             "v1.2/Firmware v1.2.sb7: the image is Firmware v1.bin, named up to the first \".\"") +
                   unmint_written("v1.2/Firmware v1.bin", 2, 0xFF)),
    // One "." only, in the folder's name: nothing to say.
    case_of("dot_only_in_the_folder", {file("v1.2/rom", records)})
        .runs({"v1.2/rom"}, "2")
        .prints(wait, 0)
        .writes("v1.2/rom.bin", image_with(0xFF, records_data))
        .complains(unmint_written("v1.2/rom.bin", 2, 0xFF)),
};

// Each row becomes a test of its own, so adding one to `cases` is enough to have it run.
INSTANTIATE_TEST_SUITE_P(Cases, Unmint, testing::ValuesIn(cases), test_support::CaseName());

// A file longer than the program's read block, with records across the
// block border: three passes over the whole image, the last one staying.
TEST(UnmintRecordFile, FileLongerThanOneReadBlock) {
    Bytes input;
    // Ends up as the expected image: each pass covers all addresses and overwrites the one before,
    // so no fill byte should remain either.
    Bytes last(image_bytes);
    // The pass adds 0, 85 or 170 to each byte, so a byte left from an earlier pass never equals
    // the final one at its address.
    for (std::uint8_t pass = 0; pass < 3; ++pass) {
        // 250 data bytes are the most a record can carry: with four address bytes and the checksum
        // the count is 255, the limit of its single byte.
        for (std::uint32_t address = 0; address < image_bytes; address += 250) {
            // The last record is shorter: 131072 is not a multiple of 250, so the one at 131000
            // holds 72 bytes. Without the min it would run past the last address, and the copy
            // below past the end of `last`.
            Bytes data(std::min<std::size_t>(250, image_bytes - address));
            // Multiplying by 7 alone would repeat every 256 addresses; the division by 251 shifts
            // the pattern, so data landing 256 bytes off would show.
            for (std::size_t i = 0; i < data.size(); ++i)
                data[i] = static_cast<std::uint8_t>((address + i) * 7 + (address + i) / 251 + pass * 85);
            generator::append_data_record(input, address, data);
            std::copy(data.begin(), data.end(), last.begin() + address);
        }
    }
    // Added once after all passes, since the program does not use what follows an end record.
    generator::append_end_record(input);
    // Guards the premise of the test. Three passes of 525 records, each with 8 bytes around its
    // data, make 405816 bytes before the end record; a change that shrinks the file to 262144 or
    // less stops here instead of passing without testing the block border.
    ASSERT_GT(input.size(), std::size_t{1} << 18);

    TempFolder root;
    make(root, {file("big.sb7", input)});
    const Outcome outcome = run_program(unmint_path(), {"big.sb7"}, root.path(), "1");
    EXPECT_EQ(outcome.output, wait);
    EXPECT_EQ(outcome.exit_code, 0);
    // Rounds up to count the short last record: (131072 + 249) / 250 is 525, so 1575 records in
    // all. Overwritten records count as well.
    EXPECT_EQ(outcome.errors, unmint_written("big.bin", 3 * ((image_bytes + 249) / 250), 0x00));
    // Compares length and bytes at once, and as a plain bool, so a failure does not print image
    // contents.
    EXPECT_TRUE(read_file(root / "big.bin") == last);
}

} // namespace
