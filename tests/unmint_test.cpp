// unmint run as a user would: standard output exactly, the exit code, and
// every file in its folder byte for byte afterwards.
#include "tests/support/bytes.hpp"
#include "tests/support/run_program.hpp"
#include "tools/record_generator.hpp"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <filesystem>
#include <linux/fs.h>
#include <map>
#include <string>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

using namespace test_support;
using generator::data_record;
using generator::end_record;
namespace fs = std::filesystem;

// Each test builds a temporary folder, runs the unmint program in it as a separate process, and
// compares what came out with texts and images written out here. The table of cases drives one
// shared test: it lists the folder before the run, adds the one image the case expects, and
// compares that with a listing taken afterwards, so a lost, changed or surplus file fails as well.
// The three tests at the end stand alone because a table row cannot express a write-protected
// record file, generated input or a key that arrives late.
const std::string banner = "unmint - record file to image extractor\n"
                           "The Best Convertional Program *.sb7 to *.bin\n";
// Each text from here on extends an earlier one. Constants at namespace scope are initialised in
// the order they are written, so `banner` has to stay above its users.
const std::string usage = banner + "Usage: unmint.exe <*.sb7 file>\n";
const std::string prompt = banner + "Input : 1 - 00\n"
                                    "        2 - FF\n"
                                    "        Q - Quit\n";
// Exact output of a run that got its fill byte and met no error. The blank before the line break
// is compared too.
const std::string wait = prompt + "Please wait !!! \n";

struct Run {
    std::uint32_t address;
    Bytes data;
};

// A whole image: `fill`, with each run of data at its address.
Bytes image_of(std::uint8_t fill, const std::vector<Run> &runs = {}) {
    // 131072 is 0x20000, so the last address is 0x1FFFF.
    Bytes image(131072, fill);
    // Nothing checks the bounds here: a run must end inside the image. Two bytes at 0x1FFFE end at
    // 0x20000 and just fit. Where runs overlap, the later one wins.
    for (const Run &run : runs) std::copy(run.data.begin(), run.data.end(), image.begin() + run.address);
    return image;
}

// Two records, one on the last two addresses, and an end record.
const Bytes records = joined({data_record(0x100, {0xAA, 0xBB}), data_record(0x1FFFE, {0x11, 0x22}), end_record()});
// The same data as in `records`, written out by hand so that the expected image does not depend on
// the generator. Change both together.
const std::vector<Run> records_data = {{0x100, {0xAA, 0xBB}}, {0x1FFFE, {0x11, 0x22}}};

// Tells an untouched image from a replaced one: cases whose record file cannot be opened expect
// these nine bytes to remain, while existing_image_replaced expects a full image in their place.
const Bytes old_image = {'o', 'l', 'd', ' ', 'i', 'm', 'a', 'g', 'e'};

// What lies in the folder before a run.
struct Entry {
    // Decides which of the members below `make` reads; the three helpers leave the others empty.
    enum Kind { file, folder, link } kind;
    std::string path;
    Bytes bytes;        // of a file
    std::string target; // of a link
};

Entry file(std::string path, Bytes bytes) { return {Entry::file, std::move(path), std::move(bytes), {}}; }
Entry folder(std::string path) { return {Entry::folder, std::move(path), {}, {}}; }
Entry link(std::string path, std::string target) { return {Entry::link, std::move(path), {}, std::move(target)}; }

// Entries are made in the order given.
void make(const TempFolder &root, const std::vector<Entry> &entries) {
    for (const Entry &entry : entries) {
        const fs::path path = root / entry.path;
        // Lets a case name sub/ROM.SB7 without an entry for sub; a folder that exists already is
        // no error.
        fs::create_directories(path.parent_path());
        switch (entry.kind) {
        case Entry::file: write_file(path.string(), entry.bytes); break;
        case Entry::folder: fs::create_directories(path); break;
        case Entry::link: fs::create_symlink(entry.target, path); break;
        }
    }
}

// Everything under `root`: files by their bytes, links by their targets.
using Listing = std::map<std::string, std::string>;

Listing list(const TempFolder &root) {
    Listing listing;
    for (const fs::directory_entry &entry : fs::recursive_directory_iterator(root.path())) {
        // Relative to the root, whose own path differs from run to run, so that names can be
        // compared with a case's `image_path`.
        const std::string name = fs::relative(entry.path(), root.path()).string();
        // Asked first because is_directory and reading both follow links: a link to a file would
        // otherwise be listed with that file's bytes, and its replacement by a plain copy would go
        // unseen.
        if (entry.is_symlink())
            listing[name] = "link to " + fs::read_symlink(entry.path()).string();
        else if (entry.is_directory())
            listing[name] = "folder";
        else
            listing[name] = text_of(read_file(entry.path().string()));
    }
    return listing;
}

// Keeps failure messages readable: the nine bytes of `old_image` are shown in full, a whole image
// only as "131072 bytes".
std::string summary(const std::string &contents) {
    return contents.size() <= 40 ? "\"" + contents + "\"" : std::to_string(contents.size()) + " bytes";
}

// Gathers all differences before failing, so that one run shows everything that went wrong in the
// folder. The first loop finds missing and changed names, the second the surplus ones.
testing::AssertionResult same_listing(const Listing &found, const Listing &expected) {
    std::string differences;
    for (const auto &[name, contents] : expected) {
        const auto it = found.find(name);
        if (it == found.end()) {
            differences += "\n  " + name + " is missing";
        } else if (it->second != contents) {
            // Stops at the end of the shorter text if one begins with the other: "old" found for
            // "old image" gives offset 3.
            std::size_t at = 0;
            while (at < contents.size() && at < it->second.size() && contents[at] == it->second[at]) ++at;
            differences += "\n  " + name + " holds " + summary(it->second) + ", expected " + summary(contents) +
                           ", first difference at offset " + std::to_string(at);
        }
    }
    // The loop above walks only expected names, so a file the run added would escape it.
    for (const auto &[name, contents] : found)
        if (!expected.count(name)) differences += "\n  " + name + " should not be there: " + summary(contents);
    if (differences.empty()) return testing::AssertionSuccess();
    return testing::AssertionFailure() << "folder differs:" << differences;
}

// Members with defaults stand last so that simple rows can end early. A row with `errors` but no
// image still has to write "" and {} in between, since the values are matched by position.
struct RunCase {
    const char *name;
    std::vector<Entry> before;
    std::vector<std::string> arguments;
    std::string keys;
    std::string output; // standard output, exactly
    int exit_code;
    std::string image_path = ""; // written by the run; empty: every file stays as it was
    Bytes image = {};
    std::string errors = ""; // standard error, exactly
    std::string run_in = ""; // folder under the root to start in
};

// Used by GoogleTest to print a case in its messages. It has to stay in the namespace of RunCase
// to be found.
std::ostream &operator<<(std::ostream &out, const RunCase &c) { return out << c.name; }

class Unmint : public testing::TestWithParam<RunCase> {};

TEST_P(Unmint, Run) {
    const RunCase &c = GetParam();
    TempFolder root;
    make(root, c.before);
    // Taken from the disk before the run, so the record file itself is among the things that must
    // not change.
    Listing expected = list(root);
    // Adds the name, or replaces the old contents if the image was there before; both kinds of
    // case need only this line.
    if (!c.image_path.empty()) expected[c.image_path] = text_of(c.image);

    // The arguments are relative to the starting folder: ../rom.sb7 from work names the file in
    // the root, and its image is expected there too.
    const Outcome outcome = run_program(unmint_path(), c.arguments, root / c.run_in, c.keys);
    EXPECT_EQ(outcome.output, c.output);
    EXPECT_EQ(outcome.exit_code, c.exit_code);
    EXPECT_EQ(outcome.errors, c.errors);
    EXPECT_TRUE(same_listing(list(root), expected));
}

const Entry record_file = file("rom.sb7", records);
const std::string missing = "unmint: rom.sb7: No such file or directory\n";

// A valid record at 0x10 (9 bytes) ahead of the one that stops the walk.
const Bytes lead = data_record(0x10, {0x01});
// The cases that stop at a second record still expect this byte in the image, so data ahead of the
// fault must be kept. `lead` takes up offsets 0 to 8, hence "offset 9" in their messages.
const Run lead_data = {0x10, {0x01}};

// A record is a two-byte mark, a count, four address bytes, the data and a checksum: eight bytes
// beside the data. Cutting a three-byte record (11 bytes) to 9 leaves two data bytes, which the
// image must hold although the run ends with 100. Cutting a two-byte record (10 bytes) to 9 loses
// only the checksum, and the run must succeed. Data of two bytes at 0x1FFFF would reach 0x20000,
// so the record is rejected whole: not even its first byte may appear in the image.
const RunCase cases[] = {
    {"usage_without_argument", {record_file}, {}, "2", usage, 1},
    {"usage_with_two_arguments", {record_file}, {"rom.sb7", "rom.sb7"}, "2", usage, 1},
    {"quit_with_q", {record_file}, {"rom.sb7"}, "q", prompt, 0},
    {"quit_with_capital_q_without_record_file", {}, {"rom.sb7"}, "Q", prompt, 0},
    {"quit_after_ignored_keys", {record_file}, {"rom.sb7"}, "x3\nQ2", prompt, 0},
    {"fill_00", {record_file}, {"rom.sb7"}, "1", wait, 0, "rom.bin", image_of(0x00, records_data)},
    {"fill_ff", {record_file}, {"rom.sb7"}, "2", wait, 0, "rom.bin", image_of(0xFF, records_data)},
    {"fill_00_after_ignored_keys",
     {record_file},
     {"rom.sb7"},
     "x3\n\x1b[A 0\r1",
     wait,
     0,
     "rom.bin",
     image_of(0x00, records_data)},
    {"fill_ff_after_ignored_keys",
     {record_file},
     {"rom.sb7"},
     "x3\n2",
     wait,
     0,
     "rom.bin",
     image_of(0xFF, records_data)},
    {"keys_after_the_deciding_key_unused",
     {record_file},
     {"rom.sb7"},
     "2q1",
     wait,
     0,
     "rom.bin",
     image_of(0xFF, records_data)},
    {"end_of_input_before_a_key",
     {record_file},
     {"rom.sb7"},
     "x3\n",
     prompt,
     1,
     "",
     {},
     "unmint: no fill byte chosen before the end of input\n"},
    {"no_input_at_all",
     {record_file},
     {"rom.sb7"},
     "",
     prompt,
     1,
     "",
     {},
     "unmint: no fill byte chosen before the end of input\n"},
    {"missing_record_file_leaves_image_as_it_was",
     {file("rom.bin", old_image)},
     {"rom.sb7"},
     "2",
     wait + "Runtime error 002 at 0001:0001.\n",
     2,
     "",
     {},
     missing},
    {"missing_record_file_creates_no_image",
     {},
     {"rom.sb7"},
     "1",
     wait + "Runtime error 002 at 0001:0001.\n",
     2,
     "",
     {},
     missing},
    {"missing_folder_of_record_file",
     {file("rom.bin", old_image)},
     {"none/rom.sb7"},
     "2",
     wait + "Runtime error 003 at 0001:0001.\n",
     3,
     "",
     {},
     "unmint: none/rom.sb7: No such file or directory\n"},
    {"record_file_is_a_folder",
     {folder("rom.sb7"), file("rom.bin", old_image)},
     {"rom.sb7"},
     "2",
     wait + "Runtime error 005 at 0001:0001.\n",
     5,
     "",
     {},
     "unmint: rom.sb7: Is a directory\n"},
    {"existing_image_replaced",
     {record_file, file("rom.bin", old_image)},
     {"rom.sb7"},
     "1",
     wait,
     0,
     "rom.bin",
     image_of(0x00, records_data)},
    {"empty_record_file", {file("rom.sb7", {})}, {"rom.sb7"}, "2", wait, 0, "rom.bin", image_of(0xFF)},
    {"end_record_only", {file("rom.sb7", end_record())}, {"rom.sb7"}, "1", wait, 0, "rom.bin", image_of(0x00)},
    {"bytes_after_end_record_unused",
     {file("rom.sb7", joined({lead, end_record(), data_record(0x20, {0x77}), {'x'}}))},
     {"rom.sb7"},
     "2",
     wait,
     0,
     "rom.bin",
     image_of(0xFF, {lead_data})},
    {"rejected_mark",
     {file("rom.sb7", joined({lead, {'s', 'B', 6, 0, 0, 0, 0x20, 0x55, 0}}))},
     {"rom.sb7"},
     "2",
     wait + "Error in sourse file\n",
     1,
     "rom.bin",
     image_of(0xFF, {lead_data}),
     "unmint: rom.sb7: no valid record at offset 9\n"},
    {"rejected_data_past_last_address",
     {file("rom.sb7", joined({lead, data_record(0x1FFFF, {1, 2}), end_record()}))},
     {"rom.sb7"},
     "1",
     wait + "Error in sourse file\n",
     1,
     "rom.bin",
     image_of(0x00, {lead_data}),
     "unmint: rom.sb7: no valid record at offset 9\n"},
    {"rejected_count_below_5",
     {file("rom.sb7", joined({lead, {'S', 'B', 4, 0, 0, 0, 0x20, 0xDB}, end_record()}))},
     {"rom.sb7"},
     "2",
     wait + "Error in sourse file\n",
     1,
     "rom.bin",
     image_of(0xFF, {lead_data}),
     "unmint: rom.sb7: no valid record at offset 9\n"},
    {"cut_inside_data",
     {file("rom.sb7", joined({lead, first_bytes(data_record(0x400, {0xC1, 0xC2, 0xC3}), 9)}))},
     {"rom.sb7"},
     "2",
     wait + "Runtime error 100 at 0001:0003.\n",
     100,
     "rom.bin",
     image_of(0xFF, {lead_data, {0x400, {0xC1, 0xC2}}}),
     "unmint: rom.sb7: the file ends inside the record at offset 9\n"},
    {"cut_inside_address",
     {file("rom.sb7", joined({lead, first_bytes(data_record(0x400, {0xC1}), 5)}))},
     {"rom.sb7"},
     "1",
     wait + "Runtime error 100 at 0001:0003.\n",
     100,
     "rom.bin",
     image_of(0x00, {lead_data}),
     "unmint: rom.sb7: the file ends inside the record at offset 9\n"},
    {"missing_only_last_checksum",
     {file("rom.sb7", joined({lead, first_bytes(data_record(0x400, {0xC1, 0xC2}), 9)}))},
     {"rom.sb7"},
     "2",
     wait,
     0,
     "rom.bin",
     image_of(0xFF, {lead_data, {0x400, {0xC1, 0xC2}}})},

    // The image name is the record file's own.
    {"record_file_named_as_its_image",
     {file("rom.bin", records)},
     {"rom.bin"},
     "2",
     wait + "The image name rom.bin is the record file itself! Nothing written.\n",
     1},
    {"image_name_a_link_to_the_record_file",
     {file("x.sb7", records), link("x.bin", "x.sb7")},
     {"x.sb7"},
     "2",
     wait + "The image name x.bin is the record file itself! Nothing written.\n",
     1},

    // Where the image lands.
    {"record_file_in_a_subfolder",
     {file("sub/ROM.SB7", records)},
     {"sub/ROM.SB7"},
     "2",
     wait,
     0,
     "sub/ROM.bin",
     image_of(0xFF, records_data)},
    {"record_file_in_the_parent_folder",
     {file("rom.sb7", records), folder("work")},
     {"../rom.sb7"},
     "1",
     wait,
     0,
     "rom.bin",
     image_of(0x00, records_data),
     "",
     "work"},
    {"record_file_in_the_current_folder",
     {record_file},
     {"./rom.sb7"},
     "2",
     wait,
     0,
     "rom.bin",
     image_of(0xFF, records_data)},
    {"record_file_name_without_dot",
     {file("rom", records)},
     {"rom"},
     "2",
     wait,
     0,
     "rom.bin",
     image_of(0xFF, records_data)},
    {"dot_only_in_the_folder_name",
     {file("v1.2/rom", records)},
     {"v1.2/rom"},
     "1",
     wait,
     0,
     "v1.2/rom.bin",
     image_of(0x00, records_data)},
    {"first_dot_of_the_file_name",
     {file("rom.old.sb7", records)},
     {"rom.old.sb7"},
     "2",
     wait,
     0,
     "rom.bin",
     image_of(0xFF, records_data)},
};

// The name becomes part of the test's name, so it must be unique in the table and hold only
// letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Cases, Unmint, testing::ValuesIn(cases),
                         [](const testing::TestParamInfo<RunCase> &info) { return std::string(info.param.name); });

// Stops every opening for writing, root's too, while it lives: file modes
// alone do not stop root, whom CI may run the tests as.
class WriteProtection {
  public:
    // The mode is enough for an ordinary user; root needs the immutable flag as well. Neither is
    // certain to take effect, so the test probes the file afterwards.
    explicit WriteProtection(const std::string &path) : path_(path) {
        ::chmod(path.c_str(), 0444);
        if (::geteuid() == 0) immutable_ = set_immutable(true);
    }
    // An immutable file cannot be deleted, so this has to run before the folder is removed:
    // declare the protection after its TempFolder. The mode stays at 0444, which does not hinder
    // deletion.
    ~WriteProtection() {
        if (immutable_) set_immutable(false);
    }
    // A copy's destructor would lift the flag while the first object still relies on it.
    WriteProtection(const WriteProtection &) = delete;
    WriteProtection &operator=(const WriteProtection &) = delete;

  private:
    // Returns true only if the flag was really changed; opening, reading the flags or setting them
    // may each fail, the latter two on file systems without such flags.
    bool set_immutable(bool on) {
        // Reading is all the ioctl calls need, and the only access still open on a protected file.
        const int fd = ::open(path_.c_str(), O_RDONLY | O_CLOEXEC);
        if (fd < 0) return false;
        int flags = 0;
        bool done = ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
        // Changes one bit and keeps the file's other flags, which is why they are read first.
        flags = on ? flags | FS_IMMUTABLE_FL : flags & ~FS_IMMUTABLE_FL;
        // If reading failed, `flags` does not hold the file's own flags and must not be written
        // back.
        done = done && ::ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
        ::close(fd);
        return done;
    }

    std::string path_;
    // True only if this object set the flag, so that the destructor undoes nothing else.
    bool immutable_ = false;
};

// Tries a real opening, since mode bits say nothing about root. Without O_CREAT or O_TRUNC the
// attempt leaves the folder and the file's contents as they were.
bool opens_for_writing(const std::string &path) {
    const int fd = ::open(path.c_str(), O_RDWR | O_CLOEXEC);
    if (fd >= 0) ::close(fd);
    return fd >= 0;
}

TEST(UnmintRecordFile, ReadOnlyRecordFileWorks) {
    TempFolder root;
    make(root, {record_file});
    // Declared after `root`, so it is destroyed first and the folder can be cleared away.
    const WriteProtection protection(root / "rom.sb7");
    if (opens_for_writing(root / "rom.sb7"))
        GTEST_SKIP() << "the record file cannot be made read-only here (root on a file system without an "
                        "immutable flag)";
    const Outcome outcome = run_program(unmint_path(), {"rom.sb7"}, root.path(), "2");
    EXPECT_EQ(outcome.output, wait);
    EXPECT_EQ(outcome.exit_code, 0);
    EXPECT_EQ(outcome.errors, "");
    EXPECT_EQ(read_file(root / "rom.bin"), image_of(0xFF, records_data));
    EXPECT_EQ(read_file(root / "rom.sb7"), records);
}

// A file longer than the program's read block, with records across the
// block border: three passes over the whole image, the last one staying.
TEST(UnmintRecordFile, FileLongerThanOneReadBlock) {
    Bytes input;
    // Needs no fill byte: the records cover every address, so none of the fill may remain.
    Bytes last(131072);
    for (std::uint8_t pass = 0; pass < 3; ++pass) {
        // 250 data bytes, four of address and a checksum make 255, the most a count byte holds.
        for (std::uint32_t address = 0; address < 131072; address += 250) {
            // 524 records of 250 bytes reach address 131000; the last one carries the remaining
            // 72.
            Bytes data(std::min<std::uint32_t>(250, 131072 - address));
            for (std::size_t i = 0; i < data.size(); ++i)
                data[i] = static_cast<std::uint8_t>((address + i) * 7 + (address + i) / 251 + pass * 85);
            // `pass * 85` shifts every byte by 0, 85 or 170, so a byte left over from an earlier
            // pass differs from the expected one. The division by 251 keeps the pattern from
            // repeating every 256 bytes.
            generator::append_data_record(input, address, data);
            // Each pass overwrites the one before, leaving the third.
            std::copy(data.begin(), data.end(), last.begin() + address);
        }
    }
    generator::append_end_record(input);
    // Guards the test's purpose if the sizes above are changed. Each pass takes 131072 bytes of
    // data and 525 times 8 around them, 135272 in all; three passes give 405816, above the 262144
    // asked for here.
    ASSERT_GT(input.size(), std::size_t{1} << 18);

    TempFolder root;
    make(root, {file("big.sb7", input)});
    const Outcome outcome = run_program(unmint_path(), {"big.sb7"}, root.path(), "1");
    EXPECT_EQ(outcome.output, wait);
    EXPECT_EQ(outcome.exit_code, 0);
    // Compared inside EXPECT_TRUE so that a failure does not print the contents of both images.
    EXPECT_TRUE(read_file(root / "big.bin") == last);
}

// A parent may hand over standard input non-blocking; the prompt must still
// wait for the key that comes later instead of failing on the empty input.
TEST(UnmintPrompt, WaitsForAKeyOnANonBlockingInput) {
    TempFolder root;
    make(root, {file("rom.sb7", records)});
    RunOptions options;
    options.input = "2";
    // The end of `prompt`; if that text changes, this has to change with it.
    options.input_after = "Q - Quit\n";
    options.nonblocking_input = true;
    const Outcome outcome = run_program(unmint_path(), {"rom.sb7"}, root.path(), options);
    EXPECT_EQ(outcome.output, wait);
    EXPECT_EQ(outcome.errors, "");
    EXPECT_EQ(outcome.exit_code, 0);
    EXPECT_EQ(read_file(root / "rom.bin"), image_of(0xFF, records_data));
}

} // namespace
