// The built remint, run in a folder of its own as a user would run it.
#include "tests/support/case_name.hpp"
#include "tests/support/host_rules.hpp"
#include "tests/support/records.hpp"
#include "tests/support/report_lines.hpp"
#include "tests/support/run_program.hpp"
#include "tests/support/screen_text.hpp"
#include "tools/record_generator.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <ostream>
#include <random>

namespace {

using namespace test_support;
namespace fs = std::filesystem;

constexpr const char *working_copy = "updated.sb7";

const Lines &banner = remint_banner;
const Lines &abort_notice = remint_abort;
const Lines &complete = remint_complete;

Lines listing(const std::string &record_name, const std::string &image_name) {
    return remint_listing(record_name, image_name);
}

using Record = DataRun;

class Remint : public testing::Test {
  protected:
    void put(const std::string &name, const Bytes &bytes) { write_file(folder / name, bytes); }
    Bytes contents(const std::string &name) { return read_file(folder / name); }
    Outcome remint(const std::vector<std::string> &arguments) {
        return run_program(remint_path(), arguments, folder.path());
    }
    // A record file, its edited image and what remint must make of them.
    void put_inputs(const std::string &record_name = "o.sb7", const std::string &image_name = "m.bin") {
        put(record_name, original);
        put(image_name, image);
    }

    TempFolder folder;
    const std::vector<Record> records = records_across_the_image(0);
    const Bytes original = record_file(records, true);
    const Bytes image = edited_image(records, 1);
    const Bytes expected = patched_file(records, image);
    // What an earlier run left; it must survive every refusal.
    const Bytes earlier = Bytes(3000, 0xEE);
};

TEST_F(Remint, SuccessfulRunPrintsEveryLineAndPatchesTheCopy) {
    put_inputs();
    const Outcome outcome = remint({"o.sb7", "m.bin"});
    EXPECT_EQ(outcome.exit_code, 0);
    EXPECT_EQ(outcome.output, text(banner + listing("o.sb7", "m.bin") + complete));
    EXPECT_EQ(report_mismatch(outcome.errors, remint_report_starts(original, image, "o.sb7", "m.bin")), "");
    EXPECT_EQ(contents(working_copy), expected);
    EXPECT_EQ(contents("o.sb7"), original);
    EXPECT_EQ(contents("m.bin"), image);
}

TEST_F(Remint, EarlierWorkingCopyIsReplaced) {
    put_inputs();
    put(working_copy, Bytes(original.size() * 3, 0x53));
    const Outcome outcome = remint({"o.sb7", "m.bin"});
    EXPECT_EQ(outcome.exit_code, 0) << outcome.output << outcome.errors;
    EXPECT_EQ(contents(working_copy), expected);
}

TEST_F(Remint, ImageLongerThanTheAddressSpaceHasItsTailIgnored) {
    put("o.sb7", original);
    Bytes long_image = image;
    long_image.resize(image_bytes + 5000, 0x00);
    put("m.bin", long_image);
    const Outcome outcome = remint({"o.sb7", "m.bin"});
    EXPECT_EQ(outcome.exit_code, 0) << outcome.output << outcome.errors;
    EXPECT_EQ(contents(working_copy), expected);
    EXPECT_EQ(
        outcome.errors.rfind(line("remint: m.bin: holds 136072 bytes; only the first 131072 are read, the other "
                                  "5000 are ignored"),
                             0),
        0u)
        << outcome.errors;
}

// The same run twice: the second copy equals the first, which is no
// backup to keep, so the backup of the copy before both stays.
TEST_F(Remint, TheSameRunTwiceKeepsTheOlderBackup) {
    put_inputs();
    put(working_copy, earlier);
    const Outcome first = remint({"o.sb7", "m.bin"});
    EXPECT_EQ(first.exit_code, 0) << first.errors;
    EXPECT_NE(first.errors.find(line("remint: updated.sb7: the earlier copy, which differs from o.sb7, is kept as "
                                     "updated.sb7~")),
              std::string::npos)
        << first.errors;
    const Outcome second = remint({"o.sb7", "m.bin"});
    EXPECT_EQ(second.exit_code, 0) << second.errors;
    EXPECT_EQ(
        second.errors.rfind(line("remint: updated.sb7~: kept as it was; the earlier copy equals this run's"), 0),
        0u)
        << second.errors;
    EXPECT_EQ(contents(working_copy), expected);
    EXPECT_EQ(contents("updated.sb7~"), earlier);
}

// The image is read before the working copy is touched, so an earlier
// result stays as it was.
TEST_F(Remint, ImageTooShortLeavesAnEarlierCopyAsItWas) {
    put("o.sb7", original);
    put("m.bin", slice(image, 0, image_bytes - 1));
    const Bytes earlier = {'e', 'a', 'r', 'l', 'i', 'e', 'r'};
    put("updated.sb7", earlier);
    const Outcome outcome = remint({"o.sb7", "m.bin"});
    EXPECT_EQ(outcome.exit_code, 100);
    EXPECT_EQ(outcome.output, text(banner + listing("o.sb7", "m.bin") + Lines{"Runtime error 100 at 0002:0003."}));
    EXPECT_EQ(outcome.errors, text({"remint: m.bin: holds only 131071 bytes, 1 fewer than 131072"}));
    EXPECT_EQ(contents(working_copy), earlier);
    EXPECT_FALSE(file_exists(folder / "updated.sb7~"));
}

// An image with bytes deleted, as a hex editor's delete leaves it, is a
// short one: the same stop, its reason telling where they went out.
TEST_F(Remint, ImageWithBytesDeletedStopsSayingWhere) {
    put("o.sb7", original);
    Bytes deleted = image_of(original, 0xFF);
    deleted.erase(deleted.begin() + 0x17F90, deleted.begin() + 0x17F90 + 12);
    put("m.bin", deleted);
    const Outcome outcome = remint({"o.sb7", "m.bin"});
    EXPECT_EQ(outcome.exit_code, 100);
    EXPECT_EQ(outcome.output, text(banner + listing("o.sb7", "m.bin") + Lines{"Runtime error 100 at 0002:0003."}));
    EXPECT_EQ(outcome.errors,
              text({"remint: m.bin: holds only 131060 bytes, 12 fewer than 131072, and from 0x17F90 "
                    "on the bytes of o.sb7 moved down by 12 places; were 12 bytes deleted at "
                    "0x17F90?"}));
    EXPECT_FALSE(file_exists(folder / working_copy));
}

// The image named in a subfolder is the one patched in, not a file of the
// same name here; the listing shows the bare names.
TEST_F(Remint, SubfolderFilesAreOpenedWhereTheyWereFound) {
    put_inputs();
    const std::vector<Record> sub_records = records_across_the_image(7);
    const Bytes sub_image = edited_image(sub_records, 2);
    fs::create_directory(folder / "sub");
    put("sub/o.sb7", record_file(sub_records));
    put("sub/m.bin", sub_image);
    const Outcome outcome = remint({"sub/o.sb7", "sub/m.bin"});
    EXPECT_EQ(outcome.exit_code, 0) << outcome.output << outcome.errors;
    EXPECT_EQ(outcome.output, text(banner + listing("o.sb7", "m.bin") + complete));
    EXPECT_EQ(contents(working_copy), patched_file(sub_records, sub_image));
    EXPECT_FALSE(file_exists(folder / "sub/updated.sb7"));

    // The record file here with the image from the subfolder.
    const Outcome mixed = remint({"o.sb7", "sub/m.bin"});
    EXPECT_EQ(mixed.exit_code, 0) << mixed.output << mixed.errors;
    EXPECT_EQ(contents(working_copy), patched_file(records, sub_image));
}

TEST_F(Remint, PatternTakesTheFirstMatchInByteOrder) {
    // 'C' sorts before 'a' in byte order; a hidden file matches no "*".
    const std::vector<Record> chosen = records_across_the_image(3);
    put("b.sb7", record_file(records_across_the_image(4)));
    put("C.sb7", record_file(chosen, true));
    put("a.sb7", record_file(records_across_the_image(5)));
    put(".A.sb7", record_file(records_across_the_image(6)));
    fs::create_directory(folder / "B.sb7");
    const Bytes other_image = edited_image(chosen, 9);
    fs::create_directory(folder / "sub");
    put("sub/N.BIN", edited_image(chosen, 8));
    put("sub/m.BIN", edited_image(chosen, 10));
    put("sub/M.BIN", other_image);
    put("sub/AA.BIN", edited_image(chosen, 11));
    const Outcome outcome = remint({"*.sb7", "sub/?.BIN"});
    EXPECT_EQ(outcome.exit_code, 0) << outcome.output << outcome.errors;
    EXPECT_EQ(outcome.output, text(banner + listing("C.sb7", "M.BIN") + complete));
    EXPECT_EQ(contents(working_copy), patched_file(chosen, other_image));
    // The other matches are named, so that a user sees which file was taken.
    const std::string others = complaint("remint", "*.sb7: took C.sb7; also matches a.sb7, b.sb7") +
                               complaint("remint", "sub/?.BIN: took M.BIN; also matches N.BIN, m.BIN");
    if (!config::windows_programs) {
        EXPECT_EQ(outcome.errors.rfind(others, 0), 0u) << outcome.errors;
    }
}

// A star in a name is a byte like any other; the pattern's star still
// stands for any run there.
TEST_F(Remint, PatternFindsANameThatStartsWithAStar) {
    if (config::windows_programs) GTEST_SKIP() << why_windows_cannot_name("*o.sb7");
    put_inputs("*o.sb7", "m.bin");
    const Outcome outcome = remint({"*.sb7", "m.bin"});
    EXPECT_EQ(outcome.exit_code, 0) << outcome.errors;
    EXPECT_EQ(outcome.output, text(banner + listing("*o.sb7", "m.bin") + complete));
    EXPECT_EQ(contents(working_copy), expected);
}

// Names that pass the argument test: exact case, anywhere in the argument.
struct PassCase {
    const char *name;
    std::string record_name, image_name;
    std::vector<std::string> arguments;
};

void PrintTo(const PassCase &c, std::ostream *out) { *out << c.name; }

class RemintPasses : public Remint, public testing::WithParamInterface<PassCase> {};

TEST_P(RemintPasses, ListsTheFilesAndPatches) {
    const PassCase &c = GetParam();
    put_inputs(c.record_name, c.image_name);
    const Outcome outcome = remint(c.arguments);
    EXPECT_EQ(outcome.exit_code, 0) << outcome.errors;
    EXPECT_EQ(outcome.output, text(banner + listing(c.record_name, c.image_name) + complete));
    EXPECT_EQ(contents(working_copy), expected);
}

INSTANTIATE_TEST_SUITE_P(
    Arguments, RemintPasses,
    testing::Values(PassCase{"lower_case", "o.sb7", "m.bin", {"o.sb7", "m.bin"}},
                    PassCase{"upper_case", "o.SB7", "m.BIN", {"o.SB7", "m.BIN"}},
                    PassCase{"mixed_files", "O.SB7", "m.bin", {"O.SB7", "m.bin"}},
                    PassCase{"extension_inside_the_name", "o.sb7.old", "m.bin.new", {"o.sb7.old", "m.bin.new"}},
                    PassCase{"third_argument_ignored", "o.sb7", "m.bin", {"o.sb7", "m.bin", "x"}},
                    PassCase{"name_of_only_the_extension", ".sb7", ".bin", {".sb7", ".bin"}}),
    test_support::CaseName());

// Every way the argument test or a search fails: the abort notice, and no
// file touched.
struct AbortCase {
    const char *name;
    std::vector<std::string> arguments;  // "{here}" stands for the folder's absolute path
    std::vector<std::string> files = {}; // more copies of the record file
    std::vector<std::string> folders = {};
    // Why the row holds only for POSIX programs; nullptr: for every host.
    const char *posix_only = nullptr;
};

void PrintTo(const AbortCase &c, std::ostream *out) { *out << c.name; }

class RemintAborts : public Remint, public testing::WithParamInterface<AbortCase> {};

TEST_P(RemintAborts, PrintsTheNoticeAndTouchesNothing) {
    const AbortCase &c = GetParam();
    if (config::windows_programs && c.posix_only) GTEST_SKIP() << c.posix_only;
    put_inputs();
    put(working_copy, earlier);
    for (const auto &name : c.files) put(name, original);
    for (const auto &name : c.folders) fs::create_directory(folder / name);
    std::vector<std::string> arguments = c.arguments;
    for (auto &argument : arguments)
        if (argument.rfind("{here}", 0) == 0) argument = folder.path() + argument.substr(6);

    const Outcome outcome = remint(arguments);
    EXPECT_EQ(outcome.exit_code, 1);
    EXPECT_EQ(outcome.output, text(banner + abort_notice));
    EXPECT_EQ(contents(working_copy), earlier);
    EXPECT_EQ(contents("o.sb7"), original);
    EXPECT_EQ(contents("m.bin"), image);
}

const char *const case_sensitive = "names that differ only in case name one file on Windows";
const char *const any_case = "Windows judges the extensions in any case, as it finds the files";

INSTANTIATE_TEST_SUITE_P(
    Refusals, RemintAborts,
    testing::Values(AbortCase{"no_arguments", {}}, AbortCase{"only_the_record_file", {"o.sb7"}},
                    AbortCase{"arguments_swapped", {"m.bin", "o.sb7"}},
                    AbortCase{"record_extension_in_mixed_case", {"o.Sb7", "m.bin"}, {"o.Sb7"}, {}, any_case},
                    AbortCase{"image_extension_in_mixed_case", {"o.sb7", "m.Bin"}, {"m.Bin"}, {}, any_case},
                    AbortCase{"record_file_missing", {"gone.sb7", "m.bin"}},
                    AbortCase{"image_missing", {"o.sb7", "gone.bin"}},
                    AbortCase{"both_missing", {"gone.sb7", "gone.bin"}},
                    AbortCase{"record_file_is_a_folder", {"x.sb7", "m.bin"}, {}, {"x.sb7"}},
                    AbortCase{"image_is_a_folder", {"o.sb7", "x.bin"}, {}, {"x.bin"}},
                    AbortCase{"folder_part_missing", {"none/o.sb7", "m.bin"}},
                    AbortCase{"pattern_matches_no_file", {"*.SB7", "m.bin"}, {}, {}, case_sensitive},
                    AbortCase{"pattern_does_not_find_hidden_files", {"*h.sb7", "m.bin"}, {".h.sb7"}},
                    AbortCase{"upper_case_name_is_another_file", {"O.sb7", "m.bin"}, {}, {}, case_sensitive}),
    test_support::CaseName());

// Names in full, as a drop or a paste gives them, with the inputs in the
// folder fw below the current one: the copy goes beside a record file named
// in full, whichever order two full names come in; a relative record file
// keeps it in the current folder, and -o names it in either case.
struct FullPathCase {
    const char *name;
    std::vector<std::string> arguments; // "{here}" stands for the current folder's full path
    std::string copy;                   // where the copy lands, relative to the current folder
    std::string listed_record = "o.sb7";
};

void PrintTo(const FullPathCase &c, std::ostream *out) { *out << c.name; }

class RemintFullPaths : public Remint, public testing::WithParamInterface<FullPathCase> {};

TEST_P(RemintFullPaths, PutTheCopyBesideARecordFileNamedInFull) {
    const FullPathCase &c = GetParam();
    fs::create_directory(folder / "fw");
    put_inputs("fw/o.sb7", "fw/m.bin");
    std::vector<std::string> arguments = c.arguments;
    for (auto &argument : arguments)
        if (argument.rfind("{here}", 0) == 0) argument = folder.path() + argument.substr(6);
    const Outcome outcome = remint(arguments);
    EXPECT_EQ(outcome.exit_code, 0) << outcome.errors;
    EXPECT_EQ(outcome.output, text(banner + listing(c.listed_record, "m.bin") + complete));
    EXPECT_EQ(contents(c.copy), expected);
    // The closing line names the copy as it was written: by its path when
    // it is not in the current folder.
    const std::string copy_named = c.copy.rfind("fw/", 0) == 0 ? folder.path() + "/" + c.copy : c.copy;
    EXPECT_NE(outcome.errors.find("remint: " + copy_named + ": "), std::string::npos) << outcome.errors;
    for (const std::string &other : {std::string("updated.sb7"), std::string("fw/updated.sb7")})
        if (other != c.copy) {
            EXPECT_FALSE(file_exists(folder / other)) << other;
        }
    EXPECT_EQ(contents("fw/o.sb7"), original);
}

INSTANTIATE_TEST_SUITE_P(
    Names, RemintFullPaths,
    testing::Values(
        FullPathCase{"both_in_full", {"{here}/fw/o.sb7", "{here}/fw/m.bin"}, "fw/updated.sb7"},
        FullPathCase{"both_in_full_image_first", {"{here}/fw/m.bin", "{here}/fw/o.sb7"}, "fw/updated.sb7"},
        FullPathCase{"record_file_in_full", {"{here}/fw/o.sb7", "fw/m.bin"}, "fw/updated.sb7"},
        FullPathCase{"image_in_full", {"fw/o.sb7", "{here}/fw/m.bin"}, "updated.sb7"},
        FullPathCase{"pattern_in_full", {"{here}/fw/*.sb7", "{here}/fw/m.bin"}, "fw/updated.sb7"},
        FullPathCase{"output_named", {"-o", "new.sb7", "{here}/fw/o.sb7", "{here}/fw/m.bin"}, "new.sb7"}),
    test_support::CaseName());

// updated.sb7 already reaching one of the inputs: nothing is written.
struct SameFileCase {
    const char *name;
    std::vector<std::string> arguments;
    std::string link_target;
    bool symbolic;
    std::string listed_record;
    std::string another_match = ""; // a copy of the record file
};

void PrintTo(const SameFileCase &c, std::ostream *out) { *out << c.name; }

class RemintRefusesToOverwriteAnInput : public Remint, public testing::WithParamInterface<SameFileCase> {};

TEST_P(RemintRefusesToOverwriteAnInput, LeavesEveryFileAsItWas) {
    const SameFileCase &c = GetParam();
    put_inputs();
    if (!c.link_target.empty()) {
        if (c.symbolic)
            fs::create_symlink(c.link_target, folder / working_copy);
        else
            fs::create_hard_link(folder / c.link_target, folder / working_copy);
    } else {
        put(working_copy, original);
    }
    if (!c.another_match.empty()) put(c.another_match, original);
    const Outcome outcome = remint(c.arguments);
    EXPECT_EQ(outcome.exit_code, 1);
    EXPECT_EQ(outcome.output, text(banner + listing(c.listed_record, "m.bin") + remint_same_file));
    EXPECT_EQ(contents("o.sb7"), original);
    EXPECT_EQ(contents("m.bin"), image);
    EXPECT_EQ(fs::is_symlink(folder / working_copy), c.symbolic);
    EXPECT_EQ(contents(working_copy), c.link_target == "m.bin" ? image : original);
}

INSTANTIATE_TEST_SUITE_P(
    Links, RemintRefusesToOverwriteAnInput,
    testing::Values(SameFileCase{"symbolic_link_to_the_record_file", {"o.sb7", "m.bin"}, "o.sb7", true, "o.sb7"},
                    SameFileCase{"hard_link_to_the_record_file", {"o.sb7", "m.bin"}, "o.sb7", false, "o.sb7"},
                    SameFileCase{"symbolic_link_to_the_image", {"o.sb7", "m.bin"}, "m.bin", true, "o.sb7"},
                    SameFileCase{"hard_link_to_the_image", {"o.sb7", "m.bin"}, "m.bin", false, "o.sb7"},
                    SameFileCase{"record_file_named_updated", {"updated.sb7", "m.bin"}, "", false, "updated.sb7"},
                    SameFileCase{
                        "pattern_finds_updated_first", {"*e*.sb7", "m.bin"}, "", false, "updated.sb7", "zed.sb7"}),
    test_support::CaseName());

// How the walk ends, seen from outside: the last lines, the exit code and
// the working copy.
struct EndCase {
    const char *name;
    Bytes records;
    Lines last_lines; // after the listing
    int exit_code;
    Bytes working_copy;
};

void PrintTo(const EndCase &c, std::ostream *out) { *out << c.name; }

class RemintWalkEnds : public Remint, public testing::WithParamInterface<EndCase> {};

TEST_P(RemintWalkEnds, ReportsAndKeepsEarlierChanges) {
    const EndCase &c = GetParam();
    put("o.sb7", c.records);
    put("m.bin", image);
    const Outcome outcome = remint({"o.sb7", "m.bin"});
    EXPECT_EQ(outcome.exit_code, c.exit_code) << outcome.errors;
    EXPECT_EQ(outcome.output, text(banner + listing("o.sb7", "m.bin") + c.last_lines));
    EXPECT_EQ(contents(working_copy), c.working_copy);
    EXPECT_EQ(contents("o.sb7"), c.records);
}

std::vector<EndCase> end_cases() {
    const std::vector<Record> two = {{0x0000, counting(40, 0)}, {0x7FF8, counting(16, 0xA0)}};
    const Bytes image = edited_image(records_across_the_image(0), 1);
    const Bytes before = record_file(two, true);
    const Bytes before_patched = patched_file(two, image);
    // Both without their end record and what follows it.
    const std::size_t tail = 8 + after_end.size();
    const Bytes body(before.begin(), before.end() - static_cast<std::ptrdiff_t>(tail));
    const Bytes body_patched(before_patched.begin(), before_patched.end() - static_cast<std::ptrdiff_t>(tail));
    const Bytes rejected = joined({data_record(0x1FFFF, {1, 2}), data_record(0x20, counting(4, 0))});
    const Bytes cut_header = {0x53, 0x42, 0x0B, 0x00, 0x00, 0x00, 0x10};
    Bytes missing_checksum = data_record(0x10, counting(6, 0));
    missing_checksum.pop_back();
    const Lines no_lines;
    const Lines &internal_error = remint_internal_error;
    const Lines short_read = {"Runtime error 100 at 0003:0003."};
    return {
        {"end_record", before, complete, 0, before_patched},
        {"rejected_record", joined({body, rejected}), internal_error, 1, joined({body_patched, rejected})},
        {"wrong_kind", joined({body, {0x53, 0x33, 0x05}}), internal_error, 1,
         joined({body_patched, {0x53, 0x33, 0x05}})},
        {"cut_record", joined({body, cut_header, {0xAA, 0xBB, 0xCC}}), short_read, 100,
         joined({body_patched, cut_header, slice(image, 0x10, 3)})},
        {"single_byte_after_the_last_record", joined({body, {0x53}}), short_read, 100,
         joined({body_patched, {0x53}})},
        {"missing_final_checksum", joined({body, missing_checksum}), no_lines, 0,
         joined({body_patched, data_record(0x10, slice(image, 0x10, 6))})},
        {"missing_end_record", body, no_lines, 0, body_patched},
        {"empty_record_file", {}, no_lines, 0, {}},
    };
}

INSTANTIATE_TEST_SUITE_P(Endings, RemintWalkEnds, testing::ValuesIn(end_cases()), test_support::CaseName());

// Far more than one block of records, overlapping, so that records straddle
// the blocks the file is read in.
TEST_F(Remint, RecordFileOfManyBlocks) {
    std::mt19937 random(5);
    std::vector<Record> many;
    for (int i = 0; i < 6000; ++i) {
        const std::size_t length = random() % 251;
        const auto address = static_cast<std::uint32_t>(random() % (image_bytes - length + 1));
        many.push_back({address, counting(length, static_cast<std::uint8_t>(random()))});
    }
    put("o.sb7", record_file(many, true));
    put("m.bin", image);
    const Outcome outcome = remint({"o.sb7", "m.bin"});
    EXPECT_EQ(outcome.exit_code, 0) << outcome.output << outcome.errors;
    const Bytes got = contents(working_copy);
    ASSERT_GT(got.size(), std::size_t{1} << 19);
    EXPECT_TRUE(got == patched_file(many, image));
}

} // namespace
