// unmint.exe and remint.exe run as a Windows user runs them: standard
// output exactly, with CR LF, the exit code, and the files afterwards; and
// what only Windows has: both separators, drive letters and UNC names,
// hidden and system files, names that differ in case, the read-only
// attribute, files that another process holds without sharing, and files
// written whole beside their names: links, locks and what a killed run
// left.
#include "host/wide_text_win32.hpp"
#include "tests/support/case_name.hpp"
#include "tests/support/records.hpp"
#include "tests/support/report_lines.hpp"
#include "tests/support/screen_text.hpp"
#include "tests/windows/call_stop.hpp"
#include "tests/windows/run_windows.hpp"
#include "tools/record_generator.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace {

using namespace windows_test;
using host::wide_from_utf8;
using test_support::Lines;
using test_support::text;
using test_support::operator+;

// The lines users know, from the test support, which ends them as the
// programs under test do (CR LF here).
const Lines unmint_banner = {"unmint - record file to image extractor",
                             "The Best Convertional Program *.sb7 to *.bin"};
const Lines prompt = unmint_banner + Lines{"Input : 1 - 00", "        2 - FF", "        Q - Quit"};
const Lines please_wait = prompt + Lines{"Please wait !!! "};
const Lines &remint_banner = test_support::remint_banner;
const Lines abort_notice = remint_banner + test_support::remint_abort;
Lines listing(const std::string &record_name, const std::string &image_name) {
    return remint_banner + test_support::remint_listing(record_name, image_name);
}
const Lines &complete = test_support::remint_complete;

const Bytes records = generator::sample_records();

// The data records of `records`, counted by the reference model.
std::size_t data_records() {
    std::size_t count = 0;
    test_support::for_each_data_record(records, [&](std::size_t, std::uint8_t, std::uint32_t) { ++count; });
    return count;
}
bool ends_with(const std::string &text, const std::string &end) {
    return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

const Bytes garbage = {'n', 'o', 't', ' ', 'a', ' ', 'r', 'e', 'c', 'o', 'r', 'd'};

Bytes edited(Bytes image) {
    for (std::size_t address : {0x0u, 0x7FFFu, 0x10000u, 0x1FFFFu}) image[address] ^= 0x5A;
    return image;
}
const Bytes image = edited(test_support::image_of(records, 0xFF));
const Bytes patched = test_support::patched_records(records, image);

void set_attributes(const std::string &path, DWORD attributes) {
    ASSERT_TRUE(::SetFileAttributesW(wide_from_utf8(path).c_str(), attributes)) << path;
}

DWORD attributes_of(const std::string &path) { return ::GetFileAttributesW(wide_from_utf8(path).c_str()); }

// The names a folder holds, hidden ones too, in ordinal order: what a run
// leaves behind shows here.
std::vector<std::string> names_in(const std::string &folder) {
    std::vector<std::string> names;
    WIN32_FIND_DATAW found{};
    const HANDLE search = ::FindFirstFileW(wide_from_utf8(folder + "\\*").c_str(), &found);
    if (search == INVALID_HANDLE_VALUE) return names;
    do {
        const std::wstring name = found.cFileName;
        if (name != L"." && name != L"..") names.push_back(host::utf8_from_wide(name));
    } while (::FindNextFileW(search, &found));
    ::FindClose(search);
    std::sort(names.begin(), names.end());
    return names;
}

// Volume, file index and the count of names, through a handle that
// shares everything.
BY_HANDLE_FILE_INFORMATION identity_of(const std::string &path) {
    BY_HANDLE_FILE_INFORMATION info{};
    const HANDLE handle =
        ::CreateFileW(wide_from_utf8(path).c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                      nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle != INVALID_HANDLE_VALUE) {
        ::GetFileInformationByHandle(handle, &info);
        ::CloseHandle(handle);
    }
    return info;
}

bool one_file(const std::string &one, const std::string &other) {
    const BY_HANDLE_FILE_INFORMATION first = identity_of(one), second = identity_of(other);
    return first.nNumberOfLinks > 0 && first.dwVolumeSerialNumber == second.dwVolumeSerialNumber &&
           first.nFileIndexHigh == second.nFileIndexHigh && first.nFileIndexLow == second.nFileIndexLow;
}

// Wine run by root opens a read-only file for writing all the same
// (scripts/wine-run runs it as nobody for that reason).
bool read_only_is_enforced(const std::string &folder) {
    const std::string probe = folder + "\\read-only-probe";
    write_file(probe, {});
    ::SetFileAttributesW(wide_from_utf8(probe).c_str(), FILE_ATTRIBUTE_READONLY);
    const HANDLE handle = ::CreateFileW(wide_from_utf8(probe).c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                                        FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle != INVALID_HANDLE_VALUE) ::CloseHandle(handle);
    ::SetFileAttributesW(wide_from_utf8(probe).c_str(), FILE_ATTRIBUTE_NORMAL);
    ::DeleteFileW(wide_from_utf8(probe).c_str());
    return handle == INVALID_HANDLE_VALUE;
}

// Another process's handle, as far as the programs can tell: they see
// only the share mode and the lock.
class Held {
  public:
    Held(const std::string &path, DWORD share) {
        handle_ = ::CreateFileW(wide_from_utf8(path).c_str(), GENERIC_READ | GENERIC_WRITE, share, nullptr,
                                OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    }
    ~Held() { release(); }
    bool held() const { return handle_ != INVALID_HANDLE_VALUE; }
    bool lock() {
        OVERLAPPED whole{};
        return ::LockFileEx(handle_, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, MAXDWORD, MAXDWORD,
                            &whole);
    }
    void release() {
        if (held()) ::CloseHandle(handle_);
        handle_ = INVALID_HANDLE_VALUE;
    }

  private:
    HANDLE handle_;
};

class Windows : public testing::Test {
  protected:
    void put(const std::string &name, const Bytes &bytes) {
        const std::size_t separator = name.find_last_of('\\');
        if (separator != std::string::npos)
            ::CreateDirectoryW(wide_from_utf8(folder / name.substr(0, separator)).c_str(), nullptr);
        write_file(folder / name, bytes);
    }
    Bytes contents(const std::string &name) const { return read_file(folder / name); }
    bool exists(const std::string &name) const { return file_exists(folder / name); }
    Outcome unmint(const std::vector<std::string> &arguments, const std::string &keys = "2") {
        return run(unmint_path(), arguments, folder.path(), keys);
    }
    Outcome remint(const std::vector<std::string> &arguments) {
        return run(remint_path(), arguments, folder.path());
    }

    TempFolder folder;
};

// --- unmint ---------------------------------------------------------------

// "/?" is help, as in Windows' own programs, and help says so; after "--"
// it is a file name like any other argument there.
TEST_F(Windows, SlashQuestionMarkIsHelpBeforeTheEndOfOptions) {
    for (const std::string &program : {unmint_path(), remint_path()}) {
        const Outcome slash = run(program, {"/?"}, folder.path());
        const Outcome dash = run(program, {"-h"}, folder.path());
        EXPECT_EQ(slash.exit_code, 0u);
        EXPECT_EQ(slash.output, dash.output);
        EXPECT_NE(slash.output.find("\r\n  -h, --help, /? show this text\r\n"), std::string::npos) << slash.output;
        EXPECT_EQ(slash.errors, "");
        const Outcome name = run(program, {"--", "/?"}, folder.path(), "2");
        EXPECT_NE(name.exit_code, 0u);
        EXPECT_EQ(name.output.find("show this text"), std::string::npos) << name.output;
    }
    const Outcome converter = run(sb7_to_srec_path(), {"/?"}, folder.path());
    EXPECT_EQ(converter.exit_code, 0u);
    EXPECT_EQ(converter.output.rfind("usage: sb7_to_srec ", 0), 0u) << converter.output;
}

TEST_F(Windows, UnmintWithoutArgumentsShowsItsUsage) {
    const Outcome outcome = unmint({}, "");
    EXPECT_EQ(outcome.exit_code, 1u);
    EXPECT_EQ(outcome.output, text(unmint_banner + Lines{"Usage: unmint.exe <*.sb7 file>"}));
    EXPECT_EQ(outcome.errors, "unmint: no record file given: name it (unmint ROM.SB7), or drop the record file on "
                              "the program's icon; the image is written beside it\r\n");
}

// cmd passes "*" and "?" on as typed: unmint matches them as remint does,
// takes the first match in ordinal order, names the others, and makes the
// image's name from the name it took.
TEST_F(Windows, UnmintMatchesThePatternThatCmdLeavesToIt) {
    put("fw\\b.SB7", garbage);
    put("fw\\Rom.Sb7", records);
    put("fw\\a.txt", garbage);
    const Outcome outcome = unmint({"fw\\*.sb7"});
    EXPECT_EQ(outcome.exit_code, 0u) << outcome.errors;
    EXPECT_EQ(outcome.output, text(please_wait));
    EXPECT_EQ(outcome.errors, "unmint: fw\\*.sb7: took Rom.Sb7; also matches b.SB7\r\n" +
                                  test_support::unmint_written("fw\\Rom.bin", data_records(), 0xFF));
    EXPECT_EQ(contents("fw\\Rom.bin"), test_support::image_of(records, 0xFF));

    const Outcome none = unmint({"r?m.sb7"});
    EXPECT_EQ(none.exit_code, 2u);
    EXPECT_EQ(none.output, text(please_wait + Lines{"Runtime error 002 at 0001:0001."}));
    EXPECT_EQ(none.errors, "unmint: r?m.sb7: nothing matches in the current folder\r\n");
}

TEST_F(Windows, UnmintQuitWritesNothing) {
    put("rom.sb7", records);
    const Outcome outcome = unmint({"rom.sb7"}, "xq");
    EXPECT_EQ(outcome.exit_code, 0u);
    EXPECT_EQ(outcome.output, text(prompt));
    EXPECT_FALSE(exists("rom.bin"));
}

TEST_F(Windows, UnmintWithoutAKeyBeforeTheEndOfInputWritesNothing) {
    put("rom.sb7", records);
    const Outcome outcome = unmint({"rom.sb7"}, "x");
    EXPECT_EQ(outcome.exit_code, 1u);
    EXPECT_EQ(outcome.output, text(prompt));
    EXPECT_EQ(outcome.errors, "unmint: no fill byte chosen before the end of input\r\n");
    EXPECT_FALSE(exists("rom.bin"));
}

struct ImageCase {
    const char *name;
    std::string record_name; // where the record file lies
    std::string argument;
    std::string keys;
    std::uint8_t fill;
    std::string image_name; // where the image must appear
    bool read_only = false; // the record file's attribute
};

std::ostream &operator<<(std::ostream &out, const ImageCase &c) { return out << c.argument; }

class UnmintWrites : public Windows, public testing::WithParamInterface<ImageCase> {};

TEST_P(UnmintWrites, TheExactImage) {
    const ImageCase &c = GetParam();
    put(c.record_name, records);
    if (c.read_only) set_attributes(folder / c.record_name, FILE_ATTRIBUTE_READONLY);
    const Outcome outcome = unmint({c.argument}, c.keys);
    EXPECT_EQ(outcome.exit_code, 0u) << outcome.output << outcome.errors;
    EXPECT_EQ(outcome.output, text(please_wait));
    // The image as unmint names it: the argument up to the first "." of its file name.
    const std::size_t name_start = c.argument.find_last_of("/\\") + 1;
    EXPECT_EQ(outcome.errors,
              test_support::unmint_written(c.argument.substr(0, c.argument.find('.', name_start)) + ".bin",
                                           data_records(), c.fill));
    EXPECT_EQ(contents(c.image_name), test_support::image_of(records, c.fill));
    EXPECT_EQ(contents(c.record_name), records);
}

INSTANTIATE_TEST_SUITE_P(
    Names, UnmintWrites,
    testing::Values(ImageCase{"fill_ff", "rom.sb7", "rom.sb7", "2", 0xFF, "rom.bin"},
                    ImageCase{"fill_00_after_ignored_keys", "rom.sb7", "rom.sb7", "x\r\n1", 0x00, "rom.bin"},
                    ImageCase{"backslash_folder", "fw\\ROM.SB7", "fw\\ROM.SB7", "2", 0xFF, "fw\\ROM.bin"},
                    ImageCase{"slash_folder", "fw\\rom.sb7", "fw/rom.sb7", "2", 0xFF, "fw\\rom.bin"},
                    ImageCase{"name_with_a_blank", "my rom.sb7", "my rom.sb7", "2", 0xFF, "my rom.bin"},
                    ImageCase{"non_ascii_name", "r\xC3\xB6m.sb7", "r\xC3\xB6m.sb7", "2", 0xFF, "r\xC3\xB6m.bin"},
                    ImageCase{"name_in_another_case", "rom.sb7", "ROM.SB7", "2", 0xFF, "rom.bin"},
                    ImageCase{"read_only_record_file", "rom.sb7", "rom.sb7", "2", 0xFF, "rom.bin", true}),
    test_support::CaseName());

// A record file dropped on unmint.exe in Explorer: the program starts in
// another folder, given the file's full path, and the image lands beside
// the file.
TEST_F(Windows, UnmintGivenTheFullPathOfADroppedFileWritesTheImageBesideIt) {
    put("My Firmware\\ROM.SB7", records);
    TempFolder elsewhere;
    const Outcome outcome = run(unmint_path(), {folder / "My Firmware\\ROM.SB7"}, elsewhere.path(), "2");
    EXPECT_EQ(outcome.exit_code, 0u) << outcome.errors;
    EXPECT_EQ(outcome.output, text(please_wait));
    EXPECT_EQ(outcome.errors, test_support::unmint_written(folder / "My Firmware\\ROM.bin", data_records(), 0xFF));
    EXPECT_EQ(contents("My Firmware\\ROM.bin"), test_support::image_of(records, 0xFF));
    EXPECT_TRUE(std::filesystem::is_empty(std::filesystem::u8path(elsewhere.path())));
}

// Refused before the fill is asked: the image's name, in any case, is the
// file's own, as an image's is.
TEST_F(Windows, UnmintRecordFileInAnotherCaseOfItsImageNameIsRefused) {
    put("ROM.BIN", records);
    const Outcome outcome = unmint({"ROM.BIN"});
    EXPECT_EQ(outcome.exit_code, 1u);
    EXPECT_EQ(outcome.output,
              text(unmint_banner + Lines{"The image name ROM.bin is the record file itself! Nothing written."}));
    EXPECT_EQ(outcome.errors,
              "unmint: ROM.BIN: unmint would write its image over this file; to write an edited image "
              "back, drop it together with its record file on remint\r\n");
    EXPECT_EQ(contents("ROM.BIN"), records);
}

struct UnmintStopCase {
    const char *name;
    std::string argument;
    std::string line;
    unsigned long code;
};

std::ostream &operator<<(std::ostream &out, const UnmintStopCase &c) { return out << c.name; }

class UnmintStops : public Windows, public testing::WithParamInterface<UnmintStopCase> {};

TEST_P(UnmintStops, WithTheErrorStopLines) {
    const UnmintStopCase &c = GetParam();
    const Outcome outcome = unmint({c.argument});
    EXPECT_EQ(outcome.exit_code, c.code);
    EXPECT_EQ(outcome.output, text(please_wait + Lines{c.line}));
    EXPECT_EQ(outcome.errors.rfind("unmint: " + c.argument + ": ", 0), 0u) << outcome.errors;
    EXPECT_EQ(outcome.errors.substr(outcome.errors.size() < 2 ? 0 : outcome.errors.size() - 2), "\r\n")
        << outcome.errors;
}

INSTANTIATE_TEST_SUITE_P(
    Missing, UnmintStops,
    testing::Values(UnmintStopCase{"missing_file", "missing.sb7", "Runtime error 002 at 0001:0001.", 2},
                    UnmintStopCase{"missing_folder", "nowhere\\rom.sb7", "Runtime error 003 at 0001:0001.", 3}),
    test_support::CaseName());

TEST_F(Windows, UnmintImageHeldWithoutSharingIsAnErrorStopThatTouchesNothing) {
    put("rom.sb7", records);
    put("rom.bin", garbage);
    Held other(folder / "rom.bin", 0);
    ASSERT_TRUE(other.held());
    const Outcome outcome = unmint({"rom.sb7"});
    other.release();
    EXPECT_EQ(outcome.exit_code, 5u);
    // Refused as the image is begun: the existing image is judged only
    // under the lock.
    EXPECT_EQ(outcome.output, text(please_wait + Lines{"Runtime error 005 at 0002:0002."}));
    EXPECT_EQ(outcome.errors.rfind("unmint: rom.bin: ", 0), 0u) << outcome.errors;
    EXPECT_TRUE(ends_with(outcome.errors, "; close the program that holds it open, then run again\r\n"))
        << outcome.errors;
    EXPECT_EQ(contents("rom.bin"), garbage);
    EXPECT_EQ(contents("rom.sb7"), records);
}

TEST_F(Windows, UnmintReadOnlyImageIsAccessDenied) {
    if (!read_only_is_enforced(folder.path())) GTEST_SKIP() << "the read-only attribute stops nobody here";
    put("rom.sb7", records);
    put("rom.bin", garbage);
    set_attributes(folder / "rom.bin", FILE_ATTRIBUTE_READONLY);
    const Outcome outcome = unmint({"rom.sb7"});
    EXPECT_EQ(outcome.exit_code, 5u);
    EXPECT_EQ(outcome.output, text(please_wait + Lines{"Runtime error 005 at 0002:0002."}));
    EXPECT_EQ(contents("rom.bin"), garbage);
    // Refused before anything is written: no backup of the edits it holds,
    // no temporary file.
    EXPECT_EQ(names_in(folder.path()), (std::vector<std::string>{"rom.bin", "rom.sb7"}));
}

// --- remint ---------------------------------------------------------------

struct Entry {
    std::string name;
    Bytes bytes;
    DWORD attributes = FILE_ATTRIBUTE_NORMAL;
};

struct Entries {
    std::vector<Entry> files;
    std::vector<std::string> folders = {};
};

struct PassCase {
    const char *name;
    Entries entries;
    std::vector<std::string> arguments;
    std::string record_listed, image_listed;
    test_support::Lines other_matches = {}; // the notes on them, before the reports
};

std::ostream &operator<<(std::ostream &out, const PassCase &c) { return out << c.name; }

class RemintPasses : public Windows, public testing::WithParamInterface<PassCase> {};

TEST_P(RemintPasses, ListsTheFilesAsStoredAndPatches) {
    const PassCase &c = GetParam();
    for (const std::string &name : c.entries.folders)
        ASSERT_TRUE(::CreateDirectoryW(wide_from_utf8(folder / name).c_str(), nullptr)) << name;
    for (const Entry &entry : c.entries.files) {
        put(entry.name, entry.bytes);
        if (entry.attributes != FILE_ATTRIBUTE_NORMAL) set_attributes(folder / entry.name, entry.attributes);
    }
    const Outcome outcome = remint(c.arguments);
    EXPECT_EQ(outcome.exit_code, 0u) << outcome.output << outcome.errors;
    EXPECT_EQ(outcome.output, text(listing(c.record_listed, c.image_listed) + complete));
    // Reports name each file by the folder given and the name found.
    const auto found_path = [](const std::string &argument, const std::string &listed) {
        return argument.substr(0, argument.find_last_of("\\/") + 1) + listed;
    };
    EXPECT_EQ(test_support::report_mismatch(
                  outcome.errors, c.other_matches + test_support::remint_report_starts(
                                                        records, image, found_path(c.arguments[0], c.record_listed),
                                                        found_path(c.arguments[1], c.image_listed))),
              "");
    EXPECT_EQ(contents("updated.sb7"), patched);
    for (const Entry &entry : c.entries.files) EXPECT_EQ(contents(entry.name), entry.bytes) << entry.name;
}

INSTANTIATE_TEST_SUITE_P(
    Searches, RemintPasses,
    testing::Values(
        PassCase{"plain_names", {{{"o.sb7", records}, {"m.bin", image}}}, {"o.sb7", "m.bin"}, "o.sb7", "m.bin"},
        PassCase{"backslash_folders",
                 {{{"fw\\o.sb7", records}, {"ed\\m.bin", image}}},
                 {"fw\\o.sb7", "ed\\m.bin"},
                 "o.sb7",
                 "m.bin"},
        PassCase{"pattern_in_a_backslash_folder",
                 {{{"fw\\o.sb7", records}, {"fw\\m.bin", image}}},
                 {"fw\\*.sb7", "fw/?.bin"},
                 "o.sb7",
                 "m.bin"},
        PassCase{"pattern_matches_without_case_and_lists_the_stored_case",
                 {{{"Rom.Sb7", records}, {"Edit.Bin", image}}},
                 {"*.SB7", "*.BIN"},
                 "Rom.Sb7",
                 "Edit.Bin"},
        PassCase{"name_in_another_case_lists_the_stored_case",
                 {{{"rom.sb7", records}, {"Edit.Bin", image}}},
                 {"ROM.SB7", "edit.bin"},
                 "rom.sb7",
                 "Edit.Bin"},
        PassCase{"hidden_and_system_files_are_passed_over",
                 {{{"a.sb7", garbage, FILE_ATTRIBUTE_HIDDEN},
                   {"b.sb7", records},
                   {"a.bin", garbage, FILE_ATTRIBUTE_SYSTEM},
                   {"b.bin", image}}},
                 {"*.sb7", "*.bin"},
                 "b.sb7",
                 "b.bin"},
        PassCase{"hidden_file_named_in_full_is_found",
                 {{{"h.sb7", records, FILE_ATTRIBUTE_HIDDEN}, {"m.bin", image}}},
                 {"h.sb7", "m.bin"},
                 "h.sb7",
                 "m.bin"},
        PassCase{"folders_are_passed_over",
                 {{{"b.sb7", records}, {"m.bin", image}}, {"a.sb7", "a.bin"}},
                 {"*.sb7", "*.bin"},
                 "b.sb7",
                 "m.bin"},
        PassCase{"first_match_in_ordinal_order",
                 {{{"a.sb7", garbage}, {"B.sb7", records}, {"m.bin", image}}},
                 {"*.sb7", "*.bin"},
                 "B.sb7",
                 "m.bin",
                 {"remint: *.sb7: took B.sb7; also matches a.sb7"}},
        PassCase{"read_only_inputs_are_enough",
                 {{{"o.sb7", records, FILE_ATTRIBUTE_READONLY}, {"m.bin", image, FILE_ATTRIBUTE_READONLY}}},
                 {"o.sb7", "m.bin"},
                 "o.sb7",
                 "m.bin"},
        PassCase{"non_ascii_names",
                 {{{"\xC3\xB6l.sb7", records}, {"\xE2\x82\xAC.bin", image}}},
                 {"*.sb7", "\xE2\x82\xAC.bin"},
                 "\xC3\xB6l.sb7",
                 "\xE2\x82\xAC.bin"}),
    test_support::CaseName());

struct AbortCase {
    const char *name;
    std::vector<Entry> files;
    std::vector<std::string> arguments;
    std::string errors = {}; // standard error, "@" for the folder; not checked when empty
};

std::ostream &operator<<(std::ostream &out, const AbortCase &c) { return out << c.name; }

class RemintAborts : public Windows, public testing::WithParamInterface<AbortCase> {};

// "@" in an argument stands for this test's folder.
TEST_P(RemintAborts, WithTheNoticeAndNoWorkingCopy) {
    const AbortCase &c = GetParam();
    for (const Entry &entry : c.files) {
        put(entry.name, entry.bytes);
        if (entry.attributes != FILE_ATTRIBUTE_NORMAL) set_attributes(folder / entry.name, entry.attributes);
    }
    std::vector<std::string> arguments = c.arguments;
    for (std::string &argument : arguments)
        if (argument[0] == '@') argument = folder.path() + argument.substr(1);
    const Outcome outcome = remint(arguments);
    EXPECT_EQ(outcome.exit_code, 1u);
    EXPECT_EQ(outcome.output, text(abort_notice));
    EXPECT_FALSE(exists("updated.sb7"));
    std::string errors = c.errors;
    for (std::size_t at = 0; (at = errors.find('@', at)) != std::string::npos; at += folder.path().size())
        errors.replace(at, 1, folder.path());
    if (!errors.empty()) {
        EXPECT_EQ(outcome.errors, errors);
    }
}

const std::vector<Entry> inputs = {{"o.sb7", records}, {"m.bin", image}};

INSTANTIATE_TEST_SUITE_P(Refusals, RemintAborts,
                         testing::Values(AbortCase{"leading_backslash", inputs, {"\\o.sb7", "m.bin"}},
                                         AbortCase{"unc_name", inputs, {"\\\\server\\share\\o.sb7", "m.bin"}},
                                         AbortCase{
                                             "unc_name_with_slashes", inputs, {"o.sb7", "//server/share/m.bin"}},
                                         AbortCase{"only_a_hidden_match",
                                                   {{"h.sb7", records, FILE_ATTRIBUTE_HIDDEN}, {"m.bin", image}},
                                                   {"*.sb7", "m.bin"}},
                                         AbortCase{"missing_image", {{"o.sb7", records}}, {"o.sb7", "m.bin"}}),
                         test_support::CaseName());

// Full names, as Explorer hands two dropped files over (in the order of
// the file the user dragged by) and as users paste them: from another
// current folder, the copy lands beside the record file. "@" stands for
// the folder that holds the inputs, "~" for it without its drive.
struct FullPathCase {
    const char *name;
    std::vector<std::string> arguments;
    bool from_the_inputs_folder = false; // else from another folder
};

std::ostream &operator<<(std::ostream &out, const FullPathCase &c) { return out << c.name; }

class RemintFullPaths : public Windows, public testing::WithParamInterface<FullPathCase> {};

TEST_P(RemintFullPaths, PutTheCopyBesideTheRecordFile) {
    const FullPathCase &c = GetParam();
    put("My Firmware\\o.sb7", records);
    put("My Firmware\\m.bin", image);
    const std::string inputs = folder / "My Firmware";
    std::vector<std::string> arguments = c.arguments;
    for (std::string &argument : arguments) {
        if (argument[0] == '@') argument = inputs + argument.substr(1);
        if (argument[0] == '~') argument = inputs.substr(2) + argument.substr(1);
    }
    if (arguments[0].rfind("c:", 0) == 0 && (inputs[0] & ~0x20) != 'C') GTEST_SKIP() << "the folder is not on C:";
    TempFolder elsewhere;
    const Outcome outcome = run(remint_path(), arguments, c.from_the_inputs_folder ? inputs : elsewhere.path());
    EXPECT_EQ(outcome.exit_code, 0u) << outcome.errors;
    EXPECT_EQ(outcome.output, text(listing("o.sb7", "m.bin") + complete));
    EXPECT_EQ(contents("My Firmware\\updated.sb7"), patched);
    EXPECT_TRUE(std::filesystem::is_empty(std::filesystem::u8path(elsewhere.path())));
    const std::string record = arguments[arguments[0].find(".sb7") != std::string::npos ? 0 : 1];
    const std::string copy = record.substr(0, record.find_last_of("\\/:") + 1) + "updated.sb7";
    EXPECT_NE(outcome.errors.find("remint: " + copy + ": "), std::string::npos) << outcome.errors;
}

INSTANTIATE_TEST_SUITE_P(Drops, RemintFullPaths,
                         testing::Values(FullPathCase{"record_file_first", {"@\\o.sb7", "@\\m.bin"}},
                                         FullPathCase{"image_first", {"@\\m.bin", "@\\o.sb7"}},
                                         FullPathCase{"slashes", {"@/m.bin", "@/o.sb7"}},
                                         FullPathCase{"without_the_drive", {"~\\o.sb7", "~\\m.bin"}},
                                         FullPathCase{"drive_relative", {"c:o.sb7", "c:m.bin"}, true}),
                         test_support::CaseName());

// --- files dropped in Explorer -------------------------------------------

// As a user who never opens a prompt meets the programs: files in a folder
// named with a blank and Cyrillic letters, dropped on the program, which
// Explorer starts in its own folder or in System32 with their full paths.
// Names in any case are taken, as Windows finds them; what is refused says
// what to do in words such a user can follow; nothing lands where the
// program started.
enum class StartedIn { programs_folder, system32 };

struct DropCase {
    const char *name;
    bool remint;
    std::vector<Entry> files;         // in the folder
    std::vector<std::string> dropped; // of the folder's, in the order Explorer hands them over
    std::string keys;                 // typed at unmint's prompt
    unsigned long exit_code;
    Lines output;             // after the banner
    std::string errors;       // "@" stands for the folder; "<reason>" for the system's words
    std::vector<Entry> after; // the folder's files once the run is over
    StartedIn started_in = StartedIn::programs_folder;
    bool needs_read_only = false; // the read-only attribute must stop the run's user
};

std::ostream &operator<<(std::ostream &out, const DropCase &c) { return out << c.name; }

const Lines prompt_lines = {"Input : 1 - 00", "        2 - FF", "        Q - Quit"};

// What opening a name Windows keeps for COM1 gives depends on the machine:
// its serial port, refused to the tests' user, is access denied (005); a
// machine or container without one (under Wine: no /dev/ttyS0) has no such
// device, and the name is not found (002).
const bool com1_present = [] {
    wchar_t target[MAX_PATH];
    return ::QueryDosDeviceW(L"COM1", target, MAX_PATH) != 0;
}();
const unsigned long com1_code = com1_present ? 5 : 2;
const std::string com1_stop = com1_present ? "Runtime error 005 at 0001:0001." : "Runtime error 002 at 0001:0001.";

Bytes bytes_of(const std::string &text) { return Bytes(text.begin(), text.end()); }

// One covered byte changed in the sample records, and what the copy holds.
Bytes one_edit() {
    Bytes edited = test_support::image_of(records, 0xFF);
    edited[0x101] ^= 0x5A;
    return edited;
}
const Bytes image_of_one_edit = one_edit();
const Bytes copy_of_one_edit = test_support::patched_records(records, image_of_one_edit);

// A text file of one data line, its image with the line's second byte
// changed, and the copy, worked out here: 0xFF - (07 + 01 + AA + CC).
const Bytes text_records = bytes_of("S0030000FC\r\nS30700000100AABB92\r\nS70500000000FA\r\n");
Bytes text_image() {
    Bytes edited(0x20000, 0xFF);
    edited[0x100] = 0xAA;
    edited[0x101] = 0xCC;
    return edited;
}
const Bytes text_copy = bytes_of("S0030000FC\r\nS30700000100AACC81\r\nS70500000000FA\r\n");

const std::string read_only_advice = "read-only; clear Read-only in its Properties, or copy the files into a "
                                     "folder of your own, then drop them again";

class Drops : public Windows, public testing::WithParamInterface<DropCase> {};

TEST_P(Drops, TakeTheNamesAsWindowsDoesAndSayWhatToDo) {
    const DropCase &c = GetParam();
    const std::string inputs = folder / "\xD0\x9F\xD1\x80\xD0\xBE\xD1\x88\xD0\xB8\xD0\xB2\xD0\xBA\xD0\xB0 v1";
    ASSERT_TRUE(::CreateDirectoryW(wide_from_utf8(inputs).c_str(), nullptr));
    if (c.needs_read_only && !read_only_is_enforced(inputs))
        GTEST_SKIP() << "the read-only attribute stops nobody here";
    for (const Entry &entry : c.files) {
        write_file(inputs + "\\" + entry.name, entry.bytes);
        if (entry.attributes != FILE_ATTRIBUTE_NORMAL) set_attributes(inputs + "\\" + entry.name, entry.attributes);
    }
    std::vector<std::string> arguments;
    for (const std::string &name : c.dropped) arguments.push_back(inputs + "\\" + name);
    wchar_t system[MAX_PATH];
    ASSERT_NE(::GetSystemDirectoryW(system, MAX_PATH), 0u);
    const std::string started_in = c.started_in == StartedIn::system32
                                       ? host::utf8_from_wide(system)
                                       : std::filesystem::path(unmint_path()).parent_path().u8string();
    const std::vector<std::string> there_before = names_in(started_in);

    const Outcome outcome = run(c.remint ? remint_path() : unmint_path(), arguments, started_in, c.keys);

    const auto in_the_folder = [&](std::string expected) {
        for (std::size_t at = 0; (at = expected.find('@', at)) != std::string::npos; at += inputs.size())
            expected.replace(at, 1, inputs);
        return expected;
    };
    EXPECT_EQ(outcome.exit_code, c.exit_code) << outcome.output << outcome.errors;
    EXPECT_EQ(outcome.output, in_the_folder(text((c.remint ? remint_banner : unmint_banner) + c.output)));
    const std::string errors = in_the_folder(c.errors);
    // The system's own words, which each Windows version and Wine word
    // otherwise, stand where the row has "<reason>".
    const std::size_t reason = errors.find("<reason>");
    if (reason == std::string::npos) {
        EXPECT_EQ(outcome.errors, errors);
    } else {
        EXPECT_EQ(outcome.errors.rfind(errors.substr(0, reason), 0), 0u) << outcome.errors;
        EXPECT_TRUE(ends_with(outcome.errors, errors.substr(reason + 8))) << outcome.errors;
    }
    std::vector<std::string> names;
    for (const Entry &entry : c.after) {
        EXPECT_EQ(read_file(inputs + "\\" + entry.name), entry.bytes) << entry.name;
        names.push_back(entry.name);
    }
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names_in(inputs), names);
    EXPECT_EQ(names_in(started_in), there_before);
}

INSTANTIATE_TEST_SUITE_P(
    Explorer, Drops,
    testing::Values(
        // The case of a name's letters: unmint's image, then remint with
        // the two in either order.
        DropCase{"unmint_record_file_in_mixed_case",
                 false,
                 {{"Rom.Sb7", records}},
                 {"Rom.Sb7"},
                 "2",
                 0,
                 prompt_lines + Lines{"Please wait !!! "},
                 "unmint: @\\Rom.bin: written: the data of " + std::to_string(data_records()) +
                     " data records, 0xFF wherever none reaches\r\n",
                 {{"Rom.Sb7", records}, {"Rom.bin", test_support::image_of(records, 0xFF)}}},
        DropCase{"remint_files_in_mixed_case",
                 true,
                 {{"Rom.Sb7", records}, {"Rom.bin", image_of_one_edit}},
                 {"Rom.Sb7", "Rom.bin"},
                 "",
                 0,
                 test_support::remint_listing("Rom.Sb7", "Rom.bin") + complete,
                 "remint: @\\updated.sb7: 1 data byte in 1 record changed, 0 checksums corrected\r\n",
                 {{"Rom.Sb7", records}, {"Rom.bin", image_of_one_edit}, {"updated.sb7", copy_of_one_edit}},
                 StartedIn::system32},
        DropCase{"remint_image_first_its_extension_in_mixed_case",
                 true,
                 {{"ROM.SB7", records}, {"ROM.Bin", image_of_one_edit}},
                 {"ROM.Bin", "ROM.SB7"},
                 "",
                 0,
                 test_support::remint_listing("ROM.SB7", "ROM.Bin") + complete,
                 "remint: @\\updated.sb7: 1 data byte in 1 record changed, 0 checksums corrected\r\n",
                 {{"ROM.SB7", records}, {"ROM.Bin", image_of_one_edit}, {"updated.sb7", copy_of_one_edit}}},
        // A text file's copy takes its extension, in lower case.
        DropCase{"remint_text_file_in_mixed_case",
                 true,
                 {{"FW.Hex", text_records}, {"FW.bin", text_image()}},
                 {"FW.bin", "FW.Hex"},
                 "",
                 0,
                 test_support::remint_listing("FW.Hex", "FW.bin") + complete,
                 "remint: @\\updated.hex: 1 data byte in 1 record changed, 0 checksums corrected\r\n",
                 {{"FW.Hex", text_records}, {"FW.bin", text_image()}, {"updated.hex", text_copy}},
                 StartedIn::system32},
        // Read-only files: the stop as ever, then what to do.
        DropCase{"unmint_over_a_read_only_image",
                 false,
                 {{"ROM.SB7", records}, {"ROM.bin", garbage, FILE_ATTRIBUTE_READONLY}},
                 {"ROM.SB7"},
                 "2",
                 5,
                 prompt_lines + Lines{"Please wait !!! ", "Runtime error 005 at 0002:0002."},
                 "unmint: @\\ROM.bin: <reason>\r\nunmint: @\\ROM.bin: " + read_only_advice + "\r\n",
                 {{"ROM.SB7", records}, {"ROM.bin", garbage}},
                 StartedIn::system32,
                 true},
        DropCase{"remint_over_a_read_only_copy",
                 true,
                 {{"ROM.SB7", records},
                  {"ROM.bin", image_of_one_edit},
                  {"updated.sb7", garbage, FILE_ATTRIBUTE_READONLY}},
                 {"ROM.bin", "ROM.SB7"},
                 "",
                 5,
                 test_support::remint_listing("ROM.SB7", "ROM.bin") + Lines{"Runtime error 005 at 0003:0002."},
                 "remint: @\\updated.sb7: <reason>; write the copy elsewhere with -o\r\nremint: @\\updated.sb7: " +
                     read_only_advice + "\r\n",
                 {{"ROM.SB7", records}, {"ROM.bin", image_of_one_edit}, {"updated.sb7", garbage}},
                 StartedIn::programs_folder,
                 true},
        // A name Windows keeps for a device, named in full.
        DropCase{"remint_record_file_named_as_a_device",
                 true,
                 {{"ROM.bin", image_of_one_edit}},
                 {"aux.sb7", "ROM.bin"},
                 "",
                 1,
                 test_support::remint_abort,
                 "remint: @\\aux.sb7: Windows keeps this name for the device AUX, so it names no file; rename the "
                 "file\r\n",
                 {{"ROM.bin", image_of_one_edit}},
                 StartedIn::system32},
        DropCase{"unmint_record_file_named_as_a_device",
                 false,
                 {},
                 {"Com1.s19"},
                 "2",
                 com1_code,
                 prompt_lines + Lines{"Please wait !!! ", com1_stop},
                 "unmint: @\\Com1.s19: <reason>; Windows keeps this name for the device COM1, so it names no file; "
                 "rename the file\r\n",
                 {}},
        // An image dropped on unmint: refused before the fill is asked.
        DropCase{"unmint_given_an_image",
                 false,
                 {{"ROM.bin", image_of_one_edit}},
                 {"ROM.bin"},
                 "",
                 1,
                 {"The image name @\\ROM.bin is the record file itself! Nothing written."},
                 "unmint: @\\ROM.bin: unmint would write its image over this file; to write an edited image back, "
                 "drop it together with its record file on remint\r\n",
                 {{"ROM.bin", image_of_one_edit}},
                 StartedIn::system32}),
    test_support::CaseName());

TEST_F(Windows, RemintInputThatIsTheWorkingCopyInAnotherCaseIsRefused) {
    put("UPDATED.SB7", records);
    put("m.bin", image);
    const Outcome outcome = remint({"UPDATED.SB7", "m.bin"});
    EXPECT_EQ(outcome.exit_code, 1u);
    EXPECT_EQ(outcome.output, text(listing("UPDATED.SB7", "m.bin") +
                                   Lines{"updated.sb7 is one of the input files! Nothing written."}));
    EXPECT_EQ(contents("UPDATED.SB7"), records);
}

struct StopCase {
    const char *name;
    std::string file; // held without sharing, or made read-only
    bool read_only;
    std::string line;
    std::string advice = ""; // the line after the stop's own, for someone who drops files
};

std::ostream &operator<<(std::ostream &out, const StopCase &c) { return out << c.name; }

class RemintStops : public Windows, public testing::WithParamInterface<StopCase> {};

TEST_P(RemintStops, WithItsCodeAndTouchesNothingElse) {
    const StopCase &c = GetParam();
    put("o.sb7", records);
    put("m.bin", image);
    put("updated.sb7", garbage);
    Held other(folder / c.file, 0);
    if (c.read_only) {
        if (!read_only_is_enforced(folder.path())) GTEST_SKIP() << "the read-only attribute stops nobody here";
        other.release();
        set_attributes(folder / c.file, FILE_ATTRIBUTE_READONLY);
    } else {
        ASSERT_TRUE(other.held());
    }
    const Outcome outcome = remint({"o.sb7", "m.bin"});
    other.release();
    EXPECT_EQ(outcome.exit_code, 5u);
    EXPECT_EQ(outcome.output, text(listing("o.sb7", "m.bin") + Lines{c.line}));
    // One line, naming the file: refused before the copy was begun, the
    // run has nothing to say of it; then what to do, where there is a way.
    const std::string advice = c.advice.empty() ? "" : "remint: " + c.file + ": " + c.advice + "\r\n";
    EXPECT_EQ(outcome.errors.rfind("remint: " + c.file + ": ", 0), 0u) << outcome.errors;
    EXPECT_EQ(outcome.errors.find("\r\n"), outcome.errors.size() - 2 - advice.size()) << outcome.errors;
    EXPECT_TRUE(ends_with(outcome.errors, advice)) << outcome.errors;
    EXPECT_EQ(contents("o.sb7"), records);
    EXPECT_EQ(contents("m.bin"), image);
    EXPECT_EQ(contents("updated.sb7"), garbage);
    // No backup, no temporary file.
    EXPECT_EQ(names_in(folder.path()), (std::vector<std::string>{"m.bin", "o.sb7", "updated.sb7"}));
}

INSTANTIATE_TEST_SUITE_P(
    Stops, RemintStops,
    testing::Values(
        StopCase{"read_only_working_copy", "updated.sb7", true, "Runtime error 005 at 0003:0002.",
                 "read-only; clear Read-only in its Properties, or copy the files into a folder of your "
                 "own, then drop them again"},
        // A copy another program holds without sharing could
        // not be renamed over.
        StopCase{"working_copy_held", "updated.sb7", false, "Runtime error 005 at 0003:0002."},
        StopCase{"record_file_held", "o.sb7", false, "Runtime error 005 at 0001:0001."},
        // The image is read before the copy is touched, so an
        // earlier copy stays as it was.
        StopCase{"image_held", "m.bin", false, "Runtime error 005 at 0002:0001."}),
    test_support::CaseName());

// --- files whole or not at all ---------------------------------------------

// Each program as a run that writes one file beside its name and renames
// it into place: its inputs, what it writes, and where it stands.
struct Writer {
    const char *name;
    bool remint;
    std::string written;   // the name it writes
    Bytes result;          // what a whole run leaves there
    Bytes plain_earlier;   // an earlier file there that needs no backup
    std::string stop_role; // the role in its stop lines: "0002" the image, "0003" the copy
    std::vector<std::string> inputs;
};

std::ostream &operator<<(std::ostream &out, const Writer &w) { return out << w.name; }

const Writer unmint_writer{"unmint",
                           false,
                           "rom.bin",
                           test_support::image_of(records, 0xFF),
                           // The other fill's image: the record file gives it again.
                           test_support::image_of(records, 0x00),
                           "0002",
                           {"rom.sb7"}};
const Writer remint_writer{"remint",
                           true,
                           "updated.sb7",
                           patched,
                           // The record file's own bytes.
                           records,
                           "0003",
                           {"m.bin", "o.sb7"}};

// The temporary file a run writes beside `name`.
std::string part_of(const std::string &name) { return "." + name + ".part"; }

// A writer's run in `folder`: its inputs put there, its arguments and keys.
struct WriterRun {
    std::string program;
    std::vector<std::string> arguments;
    std::string keys;
};

WriterRun start_writer(const Writer &w, const TempFolder &folder) {
    if (w.remint) {
        write_file(folder / "o.sb7", records);
        write_file(folder / "m.bin", image);
        return {remint_path(), {"o.sb7", "m.bin"}, ""};
    }
    write_file(folder / "rom.sb7", records);
    return {unmint_path(), {"rom.sb7"}, "2"};
}

// The inputs of `w` and `others`, in ordinal order: all a folder may hold
// after a run.
std::vector<std::string> inputs_and(const Writer &w, std::vector<std::string> others) {
    others.insert(others.end(), w.inputs.begin(), w.inputs.end());
    std::sort(others.begin(), others.end());
    return others;
}

std::string program_of(const Writer &w) { return w.remint ? "remint" : "unmint"; }

class WholeFiles : public Windows, public testing::WithParamInterface<Writer> {
  protected:
    Outcome run_writer() {
        const WriterRun started = start_writer(GetParam(), folder);
        return run(started.program, started.arguments, folder.path(), started.keys);
    }
    std::vector<std::string> inputs_and(std::vector<std::string> others) const {
        return ::inputs_and(GetParam(), std::move(others));
    }
    // A run while another program holds the name it writes open, sharing
    // everything: the rename over it is refused.
    Outcome run_writer_while_held_open() {
        const Writer &w = GetParam();
        Held other(folder / w.written, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE);
        EXPECT_TRUE(other.held());
        const Outcome outcome = run_writer();
        other.release();
        EXPECT_EQ(outcome.exit_code, 5u);
        EXPECT_EQ(outcome.output.substr(outcome.output.rfind("Runtime")),
                  "Runtime error 005 at " + w.stop_role + ":0009.\r\n");
        return outcome;
    }
    std::string program() const { return program_of(GetParam()); }
};

// The earlier file, which differs from what the record file gives, keeps
// its bytes under NAME~ by a link: a name it had elsewhere still reads the
// old bytes, and so does NAME~, as the same file; the new file is another.
TEST_P(WholeFiles, RunAgainKeepsTheEarlierFileAsABackupByALink) {
    const Writer &w = GetParam();
    put(w.written, garbage);
    ASSERT_TRUE(::CreateHardLinkW(wide_from_utf8(folder / "elsewhere").c_str(),
                                  wide_from_utf8(folder / w.written).c_str(), nullptr));
    const Outcome outcome = run_writer();
    EXPECT_EQ(outcome.exit_code, 0u) << outcome.output << outcome.errors;
    EXPECT_EQ(contents(w.written), w.result);
    EXPECT_EQ(contents(w.written + "~"), garbage);
    EXPECT_EQ(contents("elsewhere"), garbage);
    EXPECT_TRUE(one_file(folder / (w.written + "~"), folder / "elsewhere"));
    EXPECT_EQ(identity_of(folder / w.written).nNumberOfLinks, 1u);
    EXPECT_NE(outcome.errors.find(w.remint ? "remint: updated.sb7: the earlier copy, which differs from o.sb7, is "
                                             "kept as updated.sb7~\r\n"
                                           : "unmint: rom.bin: holds bytes that rom.sb7 gives with neither fill, "
                                             "so it is kept as rom.bin~\r\n"),
              std::string::npos)
        << outcome.errors;
    EXPECT_EQ(names_in(folder.path()), inputs_and({"elsewhere", w.written, w.written + "~"}));
}

// A kill leaves the hidden temporary file behind, longer than the new
// file here; the next run takes it over and cuts it to what it writes.
TEST_P(WholeFiles, TakesOverTheTemporaryFileAKilledRunLeft) {
    const Writer &w = GetParam();
    put(part_of(w.written), Bytes(w.result.size() + 4096, 0xEE));
    set_attributes(folder / part_of(w.written), FILE_ATTRIBUTE_HIDDEN);
    const Outcome outcome = run_writer();
    EXPECT_EQ(outcome.exit_code, 0u) << outcome.output << outcome.errors;
    EXPECT_EQ(contents(w.written), w.result);
    EXPECT_EQ(attributes_of(folder / w.written) & FILE_ATTRIBUTE_HIDDEN, 0u);
    EXPECT_EQ(names_in(folder.path()), inputs_and({w.written}));
}

// Another run writing the same name holds the lock on its temporary file;
// this one is refused with the lines users know, and changes nothing: not
// the earlier file, not the other run's.
TEST_P(WholeFiles, SecondRunWhileTheFirstHoldsTheLockIsRefused) {
    const Writer &w = GetParam();
    put(w.written, garbage);
    const Bytes others_part(100, 0x5A);
    put(part_of(w.written), others_part);
    Held first_run(folder / part_of(w.written), FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE);
    ASSERT_TRUE(first_run.held() && first_run.lock());
    const Outcome outcome = run_writer();
    first_run.release();
    EXPECT_EQ(outcome.exit_code, 1u);
    EXPECT_EQ(outcome.output, w.remint ? text(listing("o.sb7", "m.bin") +
                                              Lines{"updated.sb7 is in use by another run! Nothing written."})
                                       : text(please_wait));
    EXPECT_EQ(outcome.errors, program() + ": " + w.written +
                                  ": another run holds its lock; wait for it, or write elsewhere with -o\r\n");
    EXPECT_EQ(contents(w.written), garbage);
    EXPECT_EQ(contents(part_of(w.written)), others_part);
    EXPECT_EQ(names_in(folder.path()), inputs_and({part_of(w.written), w.written}));
}

// A program that holds the file open, even one that lets others remove it,
// keeps Windows from renaming another file over it (POSIX would let the
// rename pass): the new file, written whole, is given up at the end and
// the earlier one stands as it was, as the program holding it sees it.
TEST_P(WholeFiles, FileHeldOpenWithShareDeleteIsNotReplaced) {
    const Writer &w = GetParam();
    put(w.written, w.plain_earlier);
    const Outcome outcome = run_writer_while_held_open();
    // The note, then the stop's own line on the name, with the system's
    // reason: all that standard error holds.
    const std::string left = program() + ": " + w.written + ": left as it was\r\n";
    EXPECT_EQ(outcome.errors.rfind(left + program() + ": " + w.written + ": ", 0), 0u) << outcome.errors;
    EXPECT_EQ(outcome.errors.find("\r\n", left.size()), outcome.errors.size() - 2) << outcome.errors;
    // The editor that holds it is to be closed (remint adds its -o).
    EXPECT_NE(outcome.errors.find("; close the program that holds it open, then run again"), std::string::npos)
        << outcome.errors;
    EXPECT_EQ(contents(w.written), w.plain_earlier);
    EXPECT_EQ(names_in(folder.path()), inputs_and({w.written}));
}

// The same with an older backup there: the rename over the held file is
// refused, so the older backup stays as it was, and no second name of the
// earlier file is left anywhere, as the backup made too soon was.
TEST_P(WholeFiles, FileHeldOpenKeepsTheOlderBackupAndLeavesNoSecondName) {
    const Writer &w = GetParam();
    put(w.written, garbage);
    const Bytes older(50, 0x6F);
    put(w.written + "~", older);
    const Outcome outcome = run_writer_while_held_open();
    EXPECT_EQ(outcome.errors.rfind(program() + ": " + w.written + ": left as it was\r\n", 0), 0u) << outcome.errors;
    EXPECT_EQ(contents(w.written), garbage);
    EXPECT_EQ(contents(w.written + "~"), older);
    EXPECT_EQ(identity_of(folder / w.written).nNumberOfLinks, 1u);
    EXPECT_EQ(identity_of(folder / (w.written + "~")).nNumberOfLinks, 1u);
    EXPECT_EQ(names_in(folder.path()), inputs_and({w.written, w.written + "~"}));
}

// The new file takes over what the earlier one was marked with, and is
// never left hidden as its temporary file is.
TEST_P(WholeFiles, TheNewFileKeepsTheEarlierFilesAttributes) {
    const Writer &w = GetParam();
    constexpr DWORD marks = FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM;
    for (const DWORD earlier : {DWORD{0}, DWORD{FILE_ATTRIBUTE_HIDDEN}, DWORD{FILE_ATTRIBUTE_SYSTEM}}) {
        ::SetFileAttributesW(wide_from_utf8(folder / w.written).c_str(), FILE_ATTRIBUTE_NORMAL);
        ::DeleteFileW(wide_from_utf8(folder / w.written).c_str());
        if (earlier != 0) {
            put(w.written, w.plain_earlier);
            set_attributes(folder / w.written, earlier);
        }
        const Outcome outcome = run_writer();
        EXPECT_EQ(outcome.exit_code, 0u) << outcome.output << outcome.errors;
        EXPECT_EQ(contents(w.written), w.result);
        EXPECT_EQ(attributes_of(folder / w.written) & marks, earlier) << "earlier attributes " << earlier;
        EXPECT_EQ(names_in(folder.path()), inputs_and({w.written}));
    }
}

INSTANTIATE_TEST_SUITE_P(Programs, WholeFiles, testing::Values(unmint_writer, remint_writer),
                         test_support::CaseName());

// --- a run held at one of its calls ---------------------------------------

// Where a run is held: at the lock on its temporary file, just made; at the
// attributes the file takes, once whole, just before its rename; at the
// rename itself.
enum class Moment { lock, attributes, rename };
// What comes there: the break key (Ctrl-Break, deferred as Ctrl-C is), a
// kill, or the console closed.
enum class Act { ctrl_break, kill, console_closed };

struct HeldCase {
    const char *name;
    const Writer *writer;
    bool earlier; // an earlier file at the name, which needs no backup
    Moment moment;
    Act act;
    unsigned long exit_code;
};

std::ostream &operator<<(std::ostream &out, const HeldCase &c) { return out << c.name; }

class HeldRuns : public Windows, public testing::WithParamInterface<HeldCase> {};

// A break, a kill or a closed console while the file is written beside its
// name: the name stays as it was (or empty), and standard error says so,
// from the run's own end or from the console's handler; a kill leaves the
// temporary file, which the next run takes over.
TEST_P(HeldRuns, LeaveTheNameAsItWas) {
    const HeldCase &c = GetParam();
    const Writer &w = *c.writer;
    if (c.earlier) put(w.written, w.plain_earlier);
    const WriterRun started = start_writer(w, folder);
    const char *function = c.moment == Moment::lock         ? "LockFileEx"
                           : c.moment == Moment::attributes ? "SetFileInformationByHandle"
                                                            : "MoveFileExW";
    const auto picks = [&](const HeldCall &call) {
        switch (c.moment) {
        case Moment::lock: return true;
        case Moment::attributes: return call.registers.Rdx == FileBasicInfo;
        case Moment::rename: break;
        }
        const std::wstring from = call.first_text();
        return from.size() > 5 && from.compare(from.size() - 5, 5, L".part") == 0;
    };
    bool temporary_at_stop = false;
    const HeldRun held = run_held(started.program, started.arguments, folder.path(), started.keys, function, picks,
                                  [&](HeldProgram &program) {
                                      temporary_at_stop = exists(part_of(w.written));
                                      switch (c.act) {
                                      case Act::ctrl_break: program.deliver_console_event(CTRL_BREAK_EVENT); break;
                                      case Act::console_closed:
                                          program.deliver_console_event(CTRL_CLOSE_EVENT);
                                          break;
                                      case Act::kill: program.kill(); break;
                                      }
                                  });
    ASSERT_TRUE(held.stopped) << held.outcome.errors;
    EXPECT_TRUE(temporary_at_stop);
    EXPECT_EQ(held.outcome.exit_code, c.exit_code) << held.outcome.errors;
    const std::string note = program_of(w) + ": " + w.written + (c.earlier ? ": left as it was" : ": not written");
    if (c.act == Act::kill) {
        EXPECT_EQ(held.outcome.errors.find(note), std::string::npos) << held.outcome.errors;
    } else {
        // The last line, and the only one of its kind.
        const std::string line = note + "\r\n";
        EXPECT_EQ(held.outcome.errors.find(line), held.outcome.errors.size() - line.size()) << held.outcome.errors;
    }
    if (c.earlier) {
        EXPECT_EQ(contents(w.written), w.plain_earlier);
    }
    const std::vector<std::string> standing =
        c.earlier ? inputs_and(w, {w.written}) : inputs_and(w, std::vector<std::string>{});
    if (c.act != Act::kill) {
        EXPECT_EQ(names_in(folder.path()), standing);
        return;
    }
    // Killed at its rename, the run leaves its whole file beside the name;
    // the next run takes it over and ends as any run does.
    EXPECT_EQ(contents(part_of(w.written)), w.result);
    const Outcome next = run(started.program, started.arguments, folder.path(), started.keys);
    EXPECT_EQ(next.exit_code, 0u) << next.errors;
    EXPECT_EQ(contents(w.written), w.result);
    EXPECT_EQ(names_in(folder.path()), inputs_and(w, {w.written}));
}

constexpr unsigned long break_code = 255;
constexpr unsigned long closed_code = 0xC000013A; // STATUS_CONTROL_C_EXIT
constexpr unsigned long killed_code = 1;          // what the test's kill gives

INSTANTIATE_TEST_SUITE_P(Moments, HeldRuns,
                         testing::Values(HeldCase{"unmint_break_over_an_earlier_image", &unmint_writer, true,
                                                  Moment::lock, Act::ctrl_break, break_code},
                                         HeldCase{"remint_break_over_an_earlier_copy", &remint_writer, true,
                                                  Moment::lock, Act::ctrl_break, break_code},
                                         HeldCase{"unmint_break_with_no_image_there", &unmint_writer, false,
                                                  Moment::lock, Act::ctrl_break, break_code},
                                         HeldCase{"remint_break_with_no_copy_there", &remint_writer, false,
                                                  Moment::lock, Act::ctrl_break, break_code},
                                         HeldCase{"unmint_console_closed_before_the_rename", &unmint_writer, true,
                                                  Moment::attributes, Act::console_closed, closed_code},
                                         HeldCase{"remint_console_closed_before_the_rename", &remint_writer, true,
                                                  Moment::attributes, Act::console_closed, closed_code},
                                         HeldCase{"remint_console_closed_with_no_copy_there", &remint_writer, false,
                                                  Moment::attributes, Act::console_closed, closed_code},
                                         HeldCase{"unmint_killed_at_the_rename", &unmint_writer, true,
                                                  Moment::rename, Act::kill, killed_code},
                                         HeldCase{"remint_killed_at_the_rename", &remint_writer, false,
                                                  Moment::rename, Act::kill, killed_code}),
                         test_support::CaseName());

// A stop after the copy was written whole, as its backup's name turns out
// to be a folder: the copy is given up, the earlier one stands as it was,
// and standard error says so before the stop's own line.
TEST_F(Windows, RemintStopAfterTheCopyIsWrittenLeavesTheEarlierCopyAsItWas) {
    put("o.sb7", records);
    put("m.bin", image);
    put("updated.sb7", garbage);
    ASSERT_TRUE(::CreateDirectoryW(wide_from_utf8(folder / "updated.sb7~").c_str(), nullptr));
    const Outcome outcome = remint({"o.sb7", "m.bin"});
    EXPECT_EQ(outcome.exit_code, 5u);
    EXPECT_EQ(outcome.output, text(listing("o.sb7", "m.bin") + Lines{"Runtime error 005 at 0003:0002."}));
    EXPECT_EQ(outcome.errors, "remint: updated.sb7: left as it was\r\n"
                              "remint: updated.sb7~: Is a directory; write the copy elsewhere with -o\r\n");
    EXPECT_EQ(contents("updated.sb7"), garbage);
    EXPECT_EQ(names_in(folder.path()), (std::vector<std::string>{"m.bin", "o.sb7", "updated.sb7", "updated.sb7~"}));
}

// What stands at the name a run writes, or in the way of its backup.
enum class InTheWay { nothing, read_only_file, file_held_without_sharing, folder_at_the_backup_name };

struct DryRunCase {
    const char *name;
    const Writer *writer;
    std::string output; // -o's name; empty for the program's own
    InTheWay in_the_way;
    unsigned long exit_code;
    std::string stop_line; // empty where the runs end well
};

std::ostream &operator<<(std::ostream &out, const DryRunCase &c) { return out << c.name; }

std::string last_line(std::string output) {
    if (output.size() >= 2 && output.compare(output.size() - 2, 2, "\r\n") == 0) output.resize(output.size() - 2);
    const std::size_t start = output.rfind("\r\n");
    return start == std::string::npos ? output : output.substr(start + 2);
}

// The longest name NTFS takes; its temporary name, a dot and ".part" more,
// is cut to fit.
const std::string longest_name(255, 'l');

class DryRuns : public Windows, public testing::WithParamInterface<DryRunCase> {};

// A dry run ends as the real run does, with its exit code and its stop
// line, and writes nothing; where the real run stops, it leaves nothing
// behind either.
TEST_P(DryRuns, EndAsTheRealRunDoes) {
    const DryRunCase &c = GetParam();
    const Writer &w = *c.writer;
    const std::string name = c.output.empty() ? w.written : c.output;
    WriterRun started = start_writer(w, folder);
    if (!c.output.empty()) started.arguments.insert(started.arguments.begin(), {"-o", c.output});
    if (c.in_the_way != InTheWay::nothing) put(name, garbage);
    if (c.in_the_way == InTheWay::read_only_file) {
        if (!read_only_is_enforced(folder.path())) GTEST_SKIP() << "the read-only attribute stops nobody here";
        set_attributes(folder / name, FILE_ATTRIBUTE_READONLY);
    }
    if (c.in_the_way == InTheWay::folder_at_the_backup_name) {
        ASSERT_TRUE(::CreateDirectoryW(wide_from_utf8(folder / (name + "~")).c_str(), nullptr));
    }
    Held other(folder / name, 0);
    if (c.in_the_way != InTheWay::file_held_without_sharing) other.release();
    const std::vector<std::string> before = names_in(folder.path());
    std::vector<std::string> dry_arguments = started.arguments;
    dry_arguments.insert(dry_arguments.begin(), "-n");
    const Outcome dry = run(started.program, dry_arguments, folder.path(), started.keys);
    EXPECT_EQ(names_in(folder.path()), before);
    const Outcome real = run(started.program, started.arguments, folder.path(), started.keys);
    other.release();
    EXPECT_EQ(dry.exit_code, c.exit_code) << dry.output << dry.errors;
    EXPECT_EQ(real.exit_code, c.exit_code) << real.output << real.errors;
    if (c.stop_line.empty()) {
        EXPECT_EQ(last_line(dry.output), "Dry run: nothing was written; a real run would write " + name + ".");
        EXPECT_EQ(contents(name), w.result);
        EXPECT_EQ(names_in(folder.path()), inputs_and(w, {name}));
        return;
    }
    EXPECT_EQ(last_line(dry.output), c.stop_line) << dry.output;
    EXPECT_EQ(last_line(real.output), c.stop_line) << real.output;
    EXPECT_EQ(names_in(folder.path()), before);
}

INSTANTIATE_TEST_SUITE_P(
    Names, DryRuns,
    testing::Values(DryRunCase{"unmint_longest_name", &unmint_writer, longest_name, InTheWay::nothing, 0, ""},
                    DryRunCase{"remint_longest_name", &remint_writer, longest_name, InTheWay::nothing, 0, ""},
                    DryRunCase{"unmint_name_too_long", &unmint_writer, std::string(256, 'n'), InTheWay::nothing, 3,
                               "Runtime error 003 at 0002:0002."},
                    DryRunCase{"remint_name_too_long", &remint_writer, std::string(256, 'n'), InTheWay::nothing, 3,
                               "Runtime error 003 at 0003:0002."},
                    DryRunCase{"remint_missing_folder", &remint_writer, "nowhere\\copy.sb7", InTheWay::nothing, 3,
                               "Runtime error 003 at 0003:0002."},
                    DryRunCase{"unmint_read_only_image", &unmint_writer, "", InTheWay::read_only_file, 5,
                               "Runtime error 005 at 0002:0002."},
                    DryRunCase{"remint_read_only_copy", &remint_writer, "", InTheWay::read_only_file, 5,
                               "Runtime error 005 at 0003:0002."},
                    DryRunCase{"remint_copy_held_without_sharing", &remint_writer, "",
                               InTheWay::file_held_without_sharing, 5, "Runtime error 005 at 0003:0002."},
                    DryRunCase{"remint_folder_at_the_backup_name", &remint_writer, "",
                               InTheWay::folder_at_the_backup_name, 5, "Runtime error 005 at 0003:0002."}),
    test_support::CaseName());

// --- the end of a run ------------------------------------------------------

// Alone on a console of its own, as Explorer or `start` gives it, but with
// standard input from a pipe: the run ends at once, without waiting for a
// key and without the line that asks for one, after a refusal too. (The
// wait itself needs a key typed into that console.)
TEST_F(Windows, AloneOnItsConsoleWithInputFromAPipeEndsWithoutWaiting) {
    ::SetEnvironmentVariableW(L"UNMINT_REMINT_NO_PAUSE", nullptr);
    put("rom.sb7", records);
    const Outcome done = run(unmint_path(), {"rom.sb7"}, folder.path(), "2", 10000, CREATE_NEW_CONSOLE);
    EXPECT_EQ(done.exit_code, 0u);
    EXPECT_EQ(done.output, text(please_wait));
    EXPECT_EQ(done.errors, test_support::unmint_written("rom.bin", data_records(), 0xFF));
    EXPECT_EQ(contents("rom.bin"), test_support::image_of(records, 0xFF));
    const Outcome refused =
        run(remint_path(), {"rom.sb7", "gone.bin"}, folder.path(), "", 10000, CREATE_NEW_CONSOLE);
    EXPECT_EQ(refused.exit_code, 1u);
    EXPECT_EQ(refused.errors, "remint: gone.bin: nothing matches in the current folder\r\n");
}

} // namespace
