// Every file a run writes appears whole or not at all: the copy and the
// image are written beside their names and take them once whole; backups
// are links that never go through a link or over an input; a dry run ends
// as the real run does. Each case runs the built programs in a folder of
// its own and checks every entry afterwards, outside the folder too.
#include "tests/support/case_name.hpp"
#include "tests/support/folder_snapshot.hpp"
#include "tests/support/posix_files.hpp"
#include "tests/support/records.hpp"
#include "tests/support/report_lines.hpp"
#include "tests/support/run_program.hpp"
#include "tests/support/screen_text.hpp"
#include "tools/record_generator.hpp"

#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <vector>

namespace {

using namespace test_support;
using Folder = std::map<std::string, std::string>;

// The constants below are built from one another at start-up, in the order they stand in: edited
// is made from records, patched from both. Moving one above what it reads would build it from
// bytes not there yet.
const Bytes records = generator::sample_records();
// The image a user is taken to have edited: every seventh byte, gaps between the records included,
// is flipped with 0x5A. A flip by a value other than zero changes the byte for certain. At address
// 0 a data byte turns into another one, and a fill byte turns from 0xFF into 0xA5, which is
// neither 0x00 nor 0xFF. So the image matches neither fill, and unmint has something to keep.
const Bytes edited = [] {
    Bytes image = image_of(records, 0xFF);
    for (std::size_t a = 0; a < image.size(); a += 7) image[a] ^= 0x5A;
    return image;
}();
// The copy remint is expected to write from rom.sb7 and rom.bin, worked out by the record model
// and not by the program under test.
const Bytes patched = patched_records(records, edited);
// Results of earlier runs, each other than the record file.
const Bytes first_result = {'S', '7', 'f', 'i', 'r', 's', 't'};
const Bytes second_result = {'S', '7', 's', 'e', 'c', 'o', 'n', 'd'};
// What outside/f holds before a case arranges anything, and what it must hold afterwards unless
// the case says otherwise. A write through a link that leads there would show as other bytes.
const Bytes outside_bytes = {'k', 'e', 'e', 'p'};
// The last line of the listing alone. Output is compared by its end, so a case that refuses or
// fails gives this line followed by its own message, and the lines above it are not checked here.
const std::string update_started = line(remint_listing("", "").back());
// The end of the output of a remint run that went through: the same line, then the closing text.
const std::string complete = update_started + text(remint_complete);

// The folder a case runs in, and a folder beside it that links may lead to.
struct Place {
    // The program runs with this as its working folder, so the cases can use bare names such as
    // rom.sb7.
    TempFolder folder;
    // Holds one file, f, when the program starts. The test counts the entries here afterwards, so
    // a link must not lead to a second file made by its case.
    TempFolder outside;
};

// The bytes `name` must hold afterwards, or that it must be a link.
struct Entry {
    std::string name;
    // For a link these are the characters of its target, not the bytes of the file it leads to.
    // Left empty for a link, the target is not compared and the entry need merely still be a link.
    Bytes bytes;
    bool link = false;
};

// One run and the full state it must leave. The values are given by position, so a case that sets
// one of the last fields has to write out those before it: a mode of 0600 comes after
// outside_bytes and false, although both are the defaults.
struct WholeCase {
    const char *name;
    bool remint; // otherwise unmint, with --fill FF
    std::vector<std::string> arguments;
    // Called after the usual files are written and before the program starts, so it may overwrite
    // them or narrow the folder's mode.
    std::function<void(Place &)> arrange; // rom.sb7 and rom.bin (edited) are there
    int exit_code;
    // Compared with the end of standard output, not the whole of it.
    std::string output_end;
    // In the order they must appear. Without then_reports they must make up standard error
    // entirely, so an empty list then demands silence.
    std::vector<std::string> notes; // standard error, without the program's name
    // When set, the notes are the beginning of standard error and the rest is matched against the
    // report for rom.sb7 and rom.bin. A case with other input names needs this off.
    bool then_reports;              // remint's lines on the changes follow
    // Complete but in any order, since the test sorts the names. A temporary file left behind,
    // such as .updated.sb7.part, fails the case because it is not listed.
    std::vector<Entry> after;       // every entry of the folder afterwards
    Bytes outside = outside_bytes;  // outside/f afterwards
    bool unprivileged = false;      // run as "nobody" when the tests run as root
    // Read from updated.sb7 for remint and rom.bin for unmint, so it does not suit a case that
    // names its result with -o.
    mode_t mode_after = 0;          // the result's mode afterwards, when not 0
};

// GoogleTest finds this by the parameter's type and prints the name for a failing case; otherwise
// it would print the raw contents of the structure. It has to stay in the same namespace as
// WholeCase to be found.
void PrintTo(const WholeCase &c, std::ostream *out) { *out << c.name; }

// Joins the notes as the program would print them, each put through complaint with the name of the
// program that ran. An empty list gives an empty string.
std::string notes_of(bool remint, const std::vector<std::string> &notes) {
    std::string all;
    for (const std::string &note : notes) all += complaint(remint ? "remint" : "unmint", note);
    return all;
}

// Returns the target as stored, without following it. The length comes from readlink, which adds
// no closing zero byte. A failure, as on a missing name or on something that is no link, gives
// empty bytes, and the test reads that as "not a link".
Bytes link_target(const std::string &path) {
    char target[4096];
    const ssize_t length = ::readlink(path.c_str(), target, sizeof target);
    return length > 0 ? Bytes(target, target + length) : Bytes{};
}

class WholeFiles : public testing::TestWithParam<WholeCase> {};

// Arranges the folder, runs one program in it, then checks in turn the exit code, the two output
// streams, the names left, the contents, the mode and the folder outside. Most checks are EXPECT,
// so one failing case reports several differences together.
TEST_P(WholeFiles, LeaveEveryFileWholeOrAsItWas) {
    const WholeCase &c = GetParam();
    Place place;
    write_file(place.folder / "rom.sb7", records);
    write_file(place.folder / "rom.bin", edited);
    write_file(place.outside / "f", outside_bytes);
    // The run as another user must be able to enter and write both folders. This comes before
    // arrange because a case may then take rights away again, as the one that sets the folder to
    // 0555 does; the other way round would undo it.
    if (c.unprivileged) {
        set_mode(place.folder.path(), 0777);
        set_mode(place.outside.path(), 0777);
    }
    c.arrange(place);

    RunOptions options;
    options.unprivileged = c.unprivileged;
    const Outcome outcome =
        run_program(c.remint ? remint_path() : unmint_path(), c.arguments, place.folder.path(), options);
    // Stands before the checks, so that a run that could not be made as another user is not judged
    // by what it left.
    SKIP_IF_NOT_RUN_UNPRIVILEGED(outcome, options);

    EXPECT_EQ(outcome.exit_code, c.exit_code) << outcome.output << outcome.errors;
    EXPECT_TRUE(ends_with(outcome.output, c.output_end)) << outcome.output;
    const std::string notes = notes_of(c.remint, c.notes);
    if (c.then_reports) {
        // Searching backwards from position 0 can match at the start alone, so this asks whether
        // the errors begin with the notes. It is fatal because the next step cuts off that many
        // characters, and substr throws when the text is shorter. With no notes it holds for any
        // text and the whole of it goes on to the report check.
        ASSERT_EQ(outcome.errors.rfind(notes, 0), 0u) << outcome.errors;
        EXPECT_EQ(report_mismatch(outcome.errors.substr(notes.size()),
                                  remint_report_starts(records, edited, "rom.sb7", "rom.bin")),
                  "");
    } else {
        EXPECT_EQ(outcome.errors, notes);
    }
    // The snapshot is a map, so its names come out sorted; the expected ones are sorted below to
    // match. Comparing whole lists finds an entry too many as well as one that is missing.
    const Folder left = snapshot(place.folder.path());
    std::vector<std::string> names;
    for (const auto &entry : left) names.push_back(entry.first);
    std::vector<std::string> expected_names;
    for (const Entry &entry : c.after) expected_names.push_back(entry.name);
    std::sort(expected_names.begin(), expected_names.end());
    EXPECT_EQ(names, expected_names);
    for (const Entry &entry : c.after) {
        const std::string path = place.folder / entry.name;
        if (entry.link) {
            // A program that renamed its file over the link would leave the right bytes under the
            // name and still fail here.
            EXPECT_FALSE(link_target(path).empty()) << entry.name << " is no longer a link";
            if (!entry.bytes.empty()) {
                EXPECT_TRUE(link_target(path) == entry.bytes) << entry.name << " leads elsewhere";
            }
        } else {
            // Fatal, so that a folder or some other kind of entry is described in the failure
            // instead of being read as a file.
            ASSERT_TRUE(is_regular_file(path)) << entry.name << ": " << describe(path);
            EXPECT_TRUE(read_file(path) == entry.bytes) << entry.name << " holds other bytes";
        }
    }
    if (c.mode_after != 0) {
        struct stat info {};
        // stat follows a link, so for a result that is one this would be the mode of the file it
        // leads to.
        ASSERT_EQ(::stat((place.folder / (c.remint ? "updated.sb7" : "rom.bin")).c_str(), &info), 0);
        // The mask drops the file type and keeps the permission, set-id and sticky bits: 0100600
        // becomes 0600.
        EXPECT_EQ(info.st_mode & 07777, c.mode_after);
    }
    const Folder outside = snapshot(place.outside.path());
    // Only f belongs there. Cases with a link to outside/nothing would raise this to 2 if the
    // program created the file the link points at.
    EXPECT_EQ(outside.size(), 1u) << "a file was made outside the folder";
    EXPECT_TRUE(read_file(place.outside / "f") == c.outside);
}

// Lets a link's target be written as text in an Entry, whose field takes bytes.
Bytes bytes_of(const std::string &text) { return Bytes(text.begin(), text.end()); }

// A note without program name or line end, as notes_of adds what surrounds it. The count of 6
// belongs to the sample records and has to change with them.
const std::string fill_ff_written = "rom.bin: written: the data of 6 data records, 0xFF wherever none reaches";
// What unmint writes with --fill FF. A case that puts it in rom.bin beforehand leaves nothing
// worth a backup, since the run would produce the same bytes again.
const Bytes extracted = image_of(records, 0xFF);
// The part of the note after the backup's name; each case puts its own name and a colon in front.
const std::string kept_link_note =
    "was a symbolic link; the backup replaces the link itself, and what it led to is left as it was";

INSTANTIATE_TEST_SUITE_P(
    Backups, WholeFiles,
    testing::Values(
        // A backup's name that is an input is refused: nothing is written.
        WholeCase{
            "record_file_named_as_the_backup",
            true,
            {"updated.sb7~", "rom.bin"},
            [](Place &p) {
                // The record file is read under the very name the backup would take. Going ahead
                // would replace an input with the earlier copy, so the run must refuse while both
                // files still hold what they held.
                write_file(p.folder / "updated.sb7~", records);
                write_file(p.folder / "updated.sb7", second_result);
            },
            1,
            update_started + line("updated.sb7~ is one of the input files! Nothing written."),
            {"updated.sb7: its backup would go to updated.sb7~, which is one of the input files; name "
             "another file for the copy with -o"},
            false,
            {{"rom.sb7", records}, {"rom.bin", edited}, {"updated.sb7~", records}, {"updated.sb7", second_result}}},
        WholeCase{"image_named_as_the_backup",
                  true,
                  {"-o", "e.bin", "rom.sb7", "e.bin~"},
                  [](Place &p) {
                      // The same clash through the other input: here the image has the backup's
                      // name, and -o moves the copy away from its usual name, so the backup's name
                      // has to follow from e.bin.
                      write_file(p.folder / "e.bin~", edited);
                      write_file(p.folder / "e.bin", second_result);
                  },
                  1,
                  update_started + line("e.bin~ is one of the input files! Nothing written."),
                  {"e.bin: its backup would go to e.bin~, which is one of the input files; name another file "
                   "for the copy with -o"},
                  false,
                  {{"rom.sb7", records}, {"rom.bin", edited}, {"e.bin~", edited}, {"e.bin", second_result}}},
        WholeCase{"backup_name_a_link_to_the_record_file",
                  true,
                  {"rom.sb7", "rom.bin"},
                  [](Place &p) {
                      // No argument names updated.sb7~, so comparing names would not find this
                      // clash; it shows when the link is followed to rom.sb7. The expected entry
                      // also checks that the link still leads there.
                      write_file(p.folder / "updated.sb7", second_result);
                      make_link("rom.sb7", p.folder / "updated.sb7~");
                  },
                  1,
                  update_started + line("updated.sb7~ is one of the input files! Nothing written."),
                  {"updated.sb7: its backup would go to updated.sb7~, which is one of the input files; name "
                   "another file for the copy with -o"},
                  false,
                  {{"rom.sb7", records},
                   {"rom.bin", edited},
                   {"updated.sb7", second_result},
                   {"updated.sb7~", bytes_of("rom.sb7"), true}}},
        // A link at the backup's name is replaced, never written through.
        WholeCase{
            "backup_name_a_link_outside",
            true,
            {"rom.sb7", "rom.bin"},
            [](Place &p) {
                // These bytes differ from the record file, which is what calls for a backup.
                // Afterwards updated.sb7~ must be a plain file holding them, while outside/f still
                // holds its own.
                write_file(p.folder / "updated.sb7", second_result);
                make_link(p.outside / "f", p.folder / "updated.sb7~");
            },
            0,
            complete,
            {"updated.sb7~: " + kept_link_note,
             "updated.sb7: the earlier copy, which differs from rom.sb7, is kept as updated.sb7~"},
            true,
            {{"rom.sb7", records}, {"rom.bin", edited}, {"updated.sb7", patched}, {"updated.sb7~", second_result}}},
        WholeCase{
            "backup_name_a_dangling_link",
            true,
            {"rom.sb7", "rom.bin"},
            [](Place &p) {
                // Nothing exists at the link's end, so a backup written through it would create
                // outside/nothing; the count of files outside would then be 2.
                write_file(p.folder / "updated.sb7", second_result);
                make_link(p.outside / "nothing", p.folder / "updated.sb7~");
            },
            0,
            complete,
            {"updated.sb7~: " + kept_link_note,
             "updated.sb7: the earlier copy, which differs from rom.sb7, is kept as updated.sb7~"},
            true,
            {{"rom.sb7", records}, {"rom.bin", edited}, {"updated.sb7", patched}, {"updated.sb7~", second_result}}},
        WholeCase{"image_backup_name_a_dangling_link",
                  false,
                  {"--fill", "FF", "rom.sb7"},
                  [](Place &p) { make_link(p.outside / "nothing", p.folder / "rom.bin~"); },
                  0,
                  unmint_wait,
                  {"rom.bin~: " + kept_link_note,
                   "rom.bin: holds bytes that rom.sb7 gives with neither fill, so it is kept as rom.bin~",
                   fill_ff_written},
                  false,
                  {{"rom.sb7", records}, {"rom.bin", extracted}, {"rom.bin~", edited}}},
        // A link to another file's bytes is no backup of these: the next
        // numbered name is, and the file it leads to stays as it was.
        WholeCase{"image_backup_name_a_link_outside",
                  false,
                  {"--fill", "FF", "rom.sb7"},
                  [](Place &p) { make_link(p.outside / "f", p.folder / "rom.bin~"); },
                  0,
                  unmint_wait,
                  {"rom.bin: holds bytes that rom.sb7 gives with neither fill, so it is kept as rom.bin.~1~",
                   fill_ff_written},
                  false,
                  {{"rom.sb7", records}, {"rom.bin", extracted}, {"rom.bin~", {}, true}, {"rom.bin.~1~", edited}}}),
    test_support::CaseName());

// What happens at the result's own name and at the temporary name beside it: leftovers, modes,
// second names and links, and a folder that refuses new files.
INSTANTIATE_TEST_SUITE_P(
    Names, WholeFiles,
    testing::Values(
        // What a kill or a crash left beside the name is taken over.
        WholeCase{"copy_over_a_leftover_of_a_killed_run",
                  true,
                  {"rom.sb7", "rom.bin"},
                  [](Place &p) { write_file(p.folder / ".updated.sb7.part", Bytes(5000, 'x')); },
                  0,
                  complete,
                  {},
                  true,
                  {{"rom.sb7", records}, {"rom.bin", edited}, {"updated.sb7", patched}}},
        WholeCase{"image_over_a_leftover_of_a_killed_run",
                  false,
                  {"--fill", "FF", "rom.sb7"},
                  [](Place &p) {
                      // The leftover is recognisable by its bytes: an x surviving in the result
                      // would mean the new image was not written afresh.
                      write_file(p.folder / ".rom.bin.part", Bytes(5000, 'x'));
                      // Replaces the edited image, which would otherwise be kept as rom.bin~ and
                      // add a note and an entry this case does not expect.
                      write_file(p.folder / "rom.bin", extracted);
                  },
                  0,
                  unmint_wait,
                  {fill_ff_written},
                  false,
                  {{"rom.sb7", records}, {"rom.bin", extracted}}},
        // The new file keeps the earlier one's mode; another name of the
        // earlier file keeps its bytes.
        WholeCase{"copy_keeps_the_mode_and_leaves_other_names_alone",
                  true,
                  {"rom.sb7", "rom.bin"},
                  [](Place &p) {
                      // An earlier copy equal to the record file needs no backup, which is why the
                      // notes are empty and no updated.sb7~ is listed.
                      write_file(p.folder / "updated.sb7", records);
                      set_mode(p.folder / "updated.sb7", 0600);
                      // A second name for the same file. Putting a new file in place of
                      // updated.sb7 leaves this name with the old bytes, whereas writing into the
                      // existing file would change both names to the patched records.
                      must(::link((p.folder / "updated.sb7").c_str(), (p.folder / "other").c_str()) == 0, "link");
                  },
                  0,
                  complete,
                  {},
                  true,
                  {{"rom.sb7", records}, {"rom.bin", edited}, {"updated.sb7", patched}, {"other", records}},
                  outside_bytes,
                  false,
                  0600},
        // Every bit of the mode, the execute bits of a shared folder's
        // files among them.
        WholeCase{"image_keeps_every_bit_of_the_mode",
                  false,
                  {"--fill", "FF", "rom.sb7"},
                  [](Place &p) {
                      write_file(p.folder / "rom.bin", extracted);
                      // Read, write and execute for the owner, read and execute for the group,
                      // read for others: each class has different bits, so a mode rebuilt from a
                      // usual default such as 0644 would not pass.
                      set_mode(p.folder / "rom.bin", 0754);
                  },
                  0,
                  unmint_wait,
                  {fill_ff_written},
                  false,
                  {{"rom.sb7", records}, {"rom.bin", extracted}},
                  outside_bytes,
                  false,
                  0754},
        // A link at the name stays; the file it leads to is replaced.
        WholeCase{"copy_through_a_link_outside",
                  true,
                  {"rom.sb7", "rom.bin"},
                  [](Place &p) {
                      // Changes f from its usual bytes to the record file's own, so that it counts
                      // as an earlier copy with nothing to keep. The case therefore expects the
                      // patched records in outside/f and a link still standing at updated.sb7.
                      write_file(p.outside / "f", records);
                      make_link(p.outside / "f", p.folder / "updated.sb7");
                  },
                  0,
                  complete,
                  {},
                  true,
                  {{"rom.sb7", records}, {"rom.bin", edited}, {"updated.sb7", {}, true}},
                  patched},
        // A link that leads nowhere would make a file wherever it points.
        WholeCase{"copy_at_a_dangling_link",
                  true,
                  {"rom.sb7", "rom.bin"},
                  [](Place &p) { make_link(p.outside / "nothing", p.folder / "updated.sb7"); },
                  5,
                  update_started + runtime_error("005", "0003:0002"),
                  {"updated.sb7: is a link that leads to no file; write the copy elsewhere with -o"},
                  false,
                  {{"rom.sb7", records}, {"rom.bin", edited}, {"updated.sb7", {}, true}}},
        WholeCase{"image_at_a_dangling_link",
                  false,
                  {"--fill", "FF", "-o", "new.bin", "rom.sb7"},
                  [](Place &p) { make_link(p.outside / "nothing", p.folder / "new.bin"); },
                  5,
                  unmint_wait + runtime_error("005", "0002:0002"),
                  {"new.bin: is a link that leads to no file"},
                  false,
                  {{"rom.sb7", records}, {"rom.bin", edited}, {"new.bin", {}, true}}},
        // A folder that may not be written, with a copy in it that may: the
        // copy is written in place, and the run says what that risks.
        WholeCase{"copy_in_a_folder_that_may_not_be_written",
                  true,
                  {"rom.sb7", "rom.bin"},
                  [](Place &p) {
                      // The order matters: once the folder is 0555, an ordinary user can no longer
                      // create a file in it. The 0666 on the copy lets the other user write into
                      // it, while the folder's mode stops that user from making a temporary file
                      // or renaming one. Root would pass over both modes, hence the unprivileged
                      // run.
                      write_file(p.folder / "updated.sb7", records);
                      set_mode(p.folder / "updated.sb7", 0666);
                      set_mode(p.folder.path(), 0555);
                  },
                  0,
                  complete,
                  {"updated.sb7: its folder may not be written, so it is written in place: a run that stops "
                   "leaves it incomplete"},
                  true,
                  {{"rom.sb7", records}, {"rom.bin", edited}, {"updated.sb7", patched}},
                  outside_bytes,
                  true}),
    test_support::CaseName());

// A break while the copy is written (the second run) leaves the first
// run's copy as it was, so the run after it keeps that good copy as the
// backup, not an incomplete one.
TEST(WholeFilesAfterABreak, TheNextRunKeepsTheLastWholeCopy) {
    TempFolder folder;
    // The same record file serves three runs with three different images, so the bytes of a copy
    // tell which run wrote it.
    const Bytes big = big_records(1);
    write_file(folder / "big.sb7", big);
    for (const std::uint32_t seed : {1u, 2u, 3u})
        write_file(folder / ("e" + std::to_string(seed) + ".bin"), random_image(seed));
    // There is no expected copy for the second image, because no part of it may be left once its
    // run is broken.
    const Bytes first = patched_records(big, random_image(1)), third = patched_records(big, random_image(3));

    ASSERT_EQ(run_program(remint_path(), {"big.sb7", "e1.bin"}, folder.path()).exit_code, 0);
    RunOptions options;
    options.signal = SIGINT;
    // Held as a write to the temporary file returns, so the break arrives when part of the copy is
    // already on disk but has not taken its name.
    options.stop = SystemCallStop{SYS_write, folder / ".updated.sb7.part", 2, true};
    const Outcome broken = run_program(remint_path(), {"big.sb7", "e2.bin"}, folder.path(), options);
    // Without the stop the signal would not have arrived at the intended point, and the checks
    // below would prove nothing.
    ASSERT_TRUE(broken.stopped);
    EXPECT_EQ(broken.exit_code, 255);
    EXPECT_EQ(broken.errors, complaint("remint", "updated.sb7: left as it was"));
    EXPECT_TRUE(read_file(folder / "updated.sb7") == first);
    // A run ended by a break clears its temporary file away itself, unlike the killed runs whose
    // leftovers the cases above arrange.
    EXPECT_FALSE(file_exists(folder / ".updated.sb7.part"));

    const Outcome last = run_program(remint_path(), {"big.sb7", "e3.bin"}, folder.path());
    EXPECT_EQ(last.exit_code, 0) << last.errors;
    EXPECT_TRUE(read_file(folder / "updated.sb7") == third);
    // The third run finds the first run's copy under the name and moves it to the backup. Had the
    // second run written straight into updated.sb7, its unfinished bytes would be here instead.
    EXPECT_TRUE(read_file(folder / "updated.sb7~") == first) << "the backup is not the last whole copy";
}

// ------------------------------------------- a dry run ends as the real run would

struct DryCase {
    const char *name;
    bool remint;                                     // otherwise unmint, with --fill FF
    std::vector<std::string> arguments;              // without -n
    // Called once for each of the two folders, so it has to arrange the same state both times.
    std::function<void(const TempFolder &)> arrange; // rom.sb7 and rom.bin (edited) are there
    int exit_code;                                   // of both
    // As "nobody" when the tests run as root: for a mode to stop it, or
    // where it is given the machine's own /dev/null.
    bool unprivileged = false;
};

// Prints a failing case by its name, as for WholeCase.
void PrintTo(const DryCase &c, std::ostream *out) { *out << c.name; }

// Returns the last line with its line end. The search starts before the final character, so a
// closing line end is not taken for the start of a line: in "a\nb\n" the final character is at 3,
// the search from 2 finds the line end at 1, and the result is "b\n". Text with no earlier line
// end is returned whole.
std::string last_line(const std::string &text) {
    if (text.empty()) return "";
    const std::size_t end = text.size() - 1, start = text.rfind('\n', end - 1);
    return text.substr(start == std::string::npos ? 0 : start + 1);
}

// A dry run makes every check a real run makes before it writes, and ends
// with the same exit code and, where it refuses or stops, the same last
// lines; it writes nothing.
class DryRunsEnd : public testing::TestWithParam<DryCase> {};

TEST_P(DryRunsEnd, AsTheRealRun) {
    const DryCase &c = GetParam();
    // Separate folders, since the real run changes its own and the dry run has to start from the
    // same state.
    TempFolder real_folder, dry_folder;
    // Goes over pointers because a braced list of the folders themselves would need copies of
    // them.
    for (const TempFolder *folder : {&real_folder, &dry_folder}) {
        write_file(*folder / "rom.sb7", records);
        write_file(*folder / "rom.bin", edited);
        // Before arrange, so that a case can narrow the mode again.
        if (c.unprivileged) set_mode(folder->path(), 0777);
        c.arrange(*folder);
    }
    // Taken after arranging and before either run, so it is the state the dry run must leave
    // unchanged.
    const auto before = snapshot(dry_folder.path());
    RunOptions options;
    options.unprivileged = c.unprivileged;
    const std::string program = c.remint ? remint_path() : unmint_path();
    const Outcome real = run_program(program, c.arguments, real_folder.path(), options);
    SKIP_IF_NOT_RUN_UNPRIVILEGED(real, options);
    std::vector<std::string> dry_arguments = c.arguments;
    // Put in front, because the arguments end in file names and options are given before them.
    dry_arguments.insert(dry_arguments.begin(), "-n");
    const Outcome dry = run_program(program, dry_arguments, dry_folder.path(), options);

    EXPECT_EQ(real.exit_code, c.exit_code) << real.output << real.errors;
    EXPECT_EQ(dry.exit_code, real.exit_code) << dry.output << dry.errors;
    // After a success the two runs may word their ends differently, as one has written a file and
    // the other has not. After a refusal the user must read the same reason from both.
    if (real.exit_code != 0) {
        EXPECT_EQ(last_line(dry.output), last_line(real.output));
        EXPECT_EQ(last_line(dry.errors), last_line(real.errors));
    }
    EXPECT_EQ(snapshot(dry_folder.path()), before);
}

// Longer than the 255 bytes that common Linux file systems allow for one name, so the system
// itself refuses it.
const std::string long_name(300, 'n');

// Each case gives one exit code for both runs. Nearly all are refusals, where the last lines are
// compared too; unmint to the null device is the one that succeeds.
INSTANTIATE_TEST_SUITE_P(
    Names, DryRunsEnd,
    testing::Values(DryCase{"remint_to_the_null_device",
                            true,
                            {"-o", "/dev/null", "rom.sb7", "rom.bin"},
                            [](const TempFolder &) {},
                            1,
                            true},
                    DryCase{"remint_to_a_folder",
                            true,
                            {"-o", "adir", "rom.sb7", "rom.bin"},
                            [](const TempFolder &f) { make_folder(f / "adir"); },
                            1},
                    DryCase{"remint_to_a_fifo",
                            true,
                            {"-o", "pipe", "rom.sb7", "rom.bin"},
                            [](const TempFolder &f) { make_fifo(f / "pipe"); },
                            1},
                    DryCase{"remint_into_a_missing_folder",
                            true,
                            {"-o", "missing/x.sb7", "rom.sb7", "rom.bin"},
                            [](const TempFolder &) {},
                            3},
                    DryCase{"remint_to_a_name_too_long",
                            true,
                            {"-o", long_name, "rom.sb7", "rom.bin"},
                            [](const TempFolder &) {},
                            3},
                    DryCase{"remint_to_the_image_it_reads",
                            true,
                            {"-o", "rom.bin", "rom.sb7", "rom.bin"},
                            [](const TempFolder &) {},
                            1},
                    DryCase{"remint_copy_a_folder",
                            true,
                            {"rom.sb7", "rom.bin"},
                            [](const TempFolder &f) { make_folder(f / "updated.sb7"); },
                            1},
                    DryCase{"remint_copy_a_dangling_link",
                            true,
                            {"rom.sb7", "rom.bin"},
                            [](const TempFolder &f) { make_link(f / "nothing", f / "updated.sb7"); },
                            5},
                    DryCase{"remint_backup_a_folder",
                            true,
                            {"rom.sb7", "rom.bin"},
                            [](const TempFolder &f) {
                                // An earlier copy that differs from the record file, so the run
                                // needs the backup's name, and a folder stands there.
                                write_file(f / "updated.sb7", first_result);
                                make_folder(f / "updated.sb7~");
                            },
                            5},
                    DryCase{"remint_backup_an_input",
                            true,
                            {"updated.sb7~", "rom.bin"},
                            [](const TempFolder &f) {
                                // The same clash as record_file_named_as_the_backup, here to show
                                // that a dry run refuses it as well.
                                write_file(f / "updated.sb7~", records);
                                write_file(f / "updated.sb7", second_result);
                            },
                            1},
                    DryCase{"remint_in_a_read_only_folder",
                            true,
                            {"rom.sb7", "rom.bin"},
                            [](const TempFolder &f) { set_mode(f.path(), 0555); },
                            5,
                            true},
                    DryCase{"remint_over_a_read_only_copy",
                            true,
                            {"rom.sb7", "rom.bin"},
                            [](const TempFolder &f) {
                                write_file(f / "updated.sb7", first_result);
                                // Set after writing, since an ordinary user could not write the
                                // bytes into a file that is already read-only.
                                set_mode(f / "updated.sb7", 0444);
                            },
                            5,
                            true},
                    DryCase{"unmint_to_a_folder",
                            false,
                            {"--fill", "FF", "-o", "adir", "rom.sb7"},
                            [](const TempFolder &f) { make_folder(f / "adir"); },
                            5},
                    DryCase{"unmint_into_a_missing_folder",
                            false,
                            {"--fill", "FF", "-o", "missing/x.bin", "rom.sb7"},
                            [](const TempFolder &) {},
                            3},
                    DryCase{"unmint_to_a_name_too_long",
                            false,
                            {"--fill", "FF", "-o", long_name, "rom.sb7"},
                            [](const TempFolder &) {},
                            3},
                    DryCase{"unmint_to_a_dangling_link",
                            false,
                            {"--fill", "FF", "-o", "new.bin", "rom.sb7"},
                            [](const TempFolder &f) { make_link(f / "nothing", f / "new.bin"); },
                            5},
                    // The edited image's backup would take the name of a
                    // copy of it that may not be written over.
                    DryCase{"unmint_backup_over_a_read_only_file",
                            false,
                            {"--fill", "FF", "rom.sb7"},
                            [](const TempFolder &f) {
                                // Keeps the image itself writable for the other user, so that the
                                // read-only rom.bin~ is what stops the run.
                                set_mode(f / "rom.bin", 0666);
                                write_file(f / "rom.bin~", edited);
                                set_mode(f / "rom.bin~", 0444);
                            },
                            5,
                            true},
                    DryCase{"unmint_to_the_null_device",
                            false,
                            {"--fill", "FF", "-o", "/dev/null", "rom.sb7"},
                            [](const TempFolder &) {},
                            0,
                            true},
                    DryCase{"unmint_in_a_read_only_folder",
                            false,
                            {"--fill", "FF", "rom.sb7"},
                            [](const TempFolder &f) {
                                // With no rom.bin there is no existing file to write into, and the
                                // folder's mode forbids making a new one. The removal has to come
                                // first, as the same mode would stop an ordinary user from
                                // removing it.
                                std::filesystem::remove(f / "rom.bin");
                                set_mode(f.path(), 0555);
                            },
                            5,
                            true},
                    DryCase{"unmint_over_a_read_only_image",
                            false,
                            {"--fill", "FF", "rom.sb7"},
                            [](const TempFolder &f) { set_mode(f / "rom.bin", 0444); },
                            5,
                            true}),
    test_support::CaseName());

// A dry run over a record file it rejects says what a real run would
// leave, and leaves nothing itself.
TEST(DryRunOfARejectedRecord, SaysWhatARealRunWouldWrite) {
    TempFolder folder;
    // The rejected record is the first one, at offset 0. No record comes before it, which is why
    // the message below speaks of offset 0x000000.
    write_file(folder / "bad.sb7", {'X', 'B', 5, 0, 0, 0, 0, 0});
    const Outcome outcome =
        run_program(unmint_path(), {"-n", "--fill", "00", "-o", "o.bin", "bad.sb7"}, folder.path());
    EXPECT_EQ(outcome.exit_code, 1);
    // Searched for anywhere in standard error, so other notes may stand around it.
    EXPECT_NE(outcome.errors.find(complaint("unmint", "o.bin: a real run would write it holding only the records "
                                                      "before offset 0x000000")),
              std::string::npos)
        << outcome.errors;
    // These words would state that o.bin exists and what it holds, which is not so after a dry
    // run. The expected message has "a real run would write it" after the name, so it does not
    // match this search.
    EXPECT_EQ(outcome.errors.find("o.bin: holds only"), std::string::npos) << outcome.errors;
    EXPECT_FALSE(file_exists(folder / "o.bin"));
}

} // namespace
