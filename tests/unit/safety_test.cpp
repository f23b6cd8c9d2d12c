// No run destroys the user's work: both programs run in memory, one row
// per situation, each checking the exit code, the last lines of standard
// output, every standard-error line and every file of the folder
// afterwards, byte for byte.
#include "host/memory_host.hpp"
#include "program/error_stop.hpp"
#include "remint/run_remint.hpp"
#include "tests/support/bytes.hpp"
#include "tests/support/case_name.hpp"
#include "tests/support/report_lines.hpp"
#include "tests/support/screen_text.hpp"
#include "tools/record_generator.hpp"
#include "unmint/run_unmint.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <functional>
#include <map>
#include <random>
#include <string>
#include <vector>

namespace {

using generator::data_record;
using generator::end_record;
using host::MemoryFileSystem;
using test_support::Bytes;
using test_support::joined;
using test_support::line;

enum class Program { unmint, remint };

// A break that comes just before the run's nth stop_if_break_came() (none for
// 0), as a host that holds breaks from defer() on takes it there. Before
// defer() a host ends the run at once, wherever it stands, even inside a
// write, so a stop_if_break_came() outside defer() marks work that a real break
// could cut in half: those calls are counted.
class BreakAt final : public program::Breaks {
  public:
    explicit BreakAt(int nth) : nth_(nth) {}
    void defer() override { deferring_ = true; }
    void stop_if_break_came() override {
        undeferred_ += !deferring_;
        if (++calls_ == nth_) throw program::BreakRequest{SIGTERM};
    }
    int undeferred() const { return undeferred_; }
    // No signal comes that ends the run at once.
    void hold_ending_signals() override {}
    void release_ending_signals() override {}
    void clean_up_on_signal(const std::vector<std::string> &, const std::string &, const std::string &) override {}
    void no_clean_up_on_signal() override {}
    void end_output_on_signal(const std::vector<std::string> &, const std::string &) override {}
    void end_with_on_signal(int) override {}

  private:
    int nth_, calls_ = 0, undeferred_ = 0;
    bool deferring_ = false;
};

class Keys final : public program::KeySource {
  public:
    bool next_key(std::uint8_t &key) override {
        key = '2'; // fill 0xFF
        return true;
    }
};

constexpr int ended_by_break = -2;

struct Outcome {
    int exit_code = -1; // the error stop's code, or ended_by_break
    std::string output;
    std::vector<std::string> notes; // then the error stop's reason
};

Outcome run(Program program, const std::vector<std::string> &arguments, MemoryFileSystem &folder,
            program::Breaks &breaks) {
    host::MemoryScreen screen;
    Outcome outcome;
    try {
        const program::RunOutcome ended =
            program == Program::remint
                ? remint::run_remint(arguments, folder, screen, breaks)
                : unmint::run_unmint(arguments, folder, screen, breaks, [] { return std::make_unique<Keys>(); });
        outcome.exit_code = ended.exit_code;
        if (ended.stop) screen.notes.push_back(ended.stop->reason);
    } catch (const program::BreakRequest &) {
        outcome.exit_code = ended_by_break;
    }
    outcome.output = screen.output;
    outcome.notes = screen.notes;
    return outcome;
}

using Folder = std::map<std::string, Bytes>;

// One situation: a run over files in memory, perhaps ended by a break,
// and what it must leave. A row reads as `remint_case(name, arguments,
// files before).ends(exit code, how standard output ends)`, then what it
// tells on standard error, the files it adds or replaces and whatever else
// it needs; what a row leaves out is the usual: no standard error, every
// file as it was, nothing prepared, no break.
struct SafetyCase {
    const char *name = "";
    Program program = Program::remint;
    std::vector<std::string> arguments;
    Folder before;
    int exit_code = 0;
    std::string output_end;
    std::vector<std::string> notes;
    // Every file afterwards is `before` with these added or replaced.
    Folder changed = {};
    std::function<void(MemoryFileSystem &)> prepare = nullptr;
    int break_at = 0; // the stop_if_break_came() call a break comes before; 0: none

    SafetyCase ends(int code, std::string output) && {
        exit_code = code;
        output_end = std::move(output);
        return std::move(*this);
    }
    SafetyCase tells(std::vector<std::string> lines) && {
        notes = std::move(lines);
        return std::move(*this);
    }
    SafetyCase changes(Folder files) && {
        changed = std::move(files);
        return std::move(*this);
    }
    SafetyCase prepared(std::function<void(MemoryFileSystem &)> step) && {
        prepare = std::move(step);
        return std::move(*this);
    }
    SafetyCase breaks_before_check(int check) && {
        break_at = check;
        return std::move(*this);
    }
};

SafetyCase run_case(const char *name, Program program, std::vector<std::string> arguments, Folder before) {
    SafetyCase c;
    c.name = name;
    c.program = program;
    c.arguments = std::move(arguments);
    c.before = std::move(before);
    return c;
}
SafetyCase remint_case(const char *name, std::vector<std::string> arguments, Folder before) {
    return run_case(name, Program::remint, std::move(arguments), std::move(before));
}
SafetyCase unmint_case(const char *name, std::vector<std::string> arguments, Folder before) {
    return run_case(name, Program::unmint, std::move(arguments), std::move(before));
}

void PrintTo(const SafetyCase &c, std::ostream *out) { *out << c.name; }

// 0x100-0x101 and 0x7FF8-0x8007, then the end record.
const Bytes records =
    joined({data_record(0x100, {0xAA, 0xBB}), data_record(0x7FF8, test_support::counting(16)), end_record()});

Bytes edited(std::uint8_t fill) {
    Bytes image = test_support::image_of(records, fill);
    image[0x100] = 0x01;
    image[0x8001] = 0x02;
    return image;
}

const Bytes image = edited(0xFF);
const Bytes patched = test_support::patched_records(records, image);
const Bytes earlier = {'S', '7', 'e', 'a', 'r', 'l', 'i', 'e', 'r'};
const Bytes older = {'o', 'l', 'd', 'e', 'r'};
const Bytes user_image = edited(0x00); // an image the user edited after extracting with fill 0x00
const Bytes extracted_ff = test_support::image_of(records, 0xFF);
const Bytes extracted_00 = test_support::image_of(records, 0x00);
// unmint's closing note after the image's name, for the two records above
// extracted with fill 0xFF.
const std::string written = "written: the data of 2 data records, 0xFF wherever none reaches";

const std::string complete = test_support::text(test_support::remint_complete);
const std::string initiated = line("Update process initiated ...... wait");
const std::string changed_2 = "updated.sb7: 2 data bytes in 2 records changed, 0 checksums corrected";
const std::string wait = line("Please wait !!! ");
const std::string not_a_file = "is no file to write the copy into! Nothing written.";
const std::string device_reason =
    "the copy takes this name once it is whole, so it must be a file; this name stands "
    "for a device, a pipe or a folder";
const std::string stream_reason =
    "standard output or standard error goes there, so the program's own lines would end up in the copy";

const Folder inputs = {{"rom.sb7", records}, {"rom.bin", image}};

// The two data records without an end record, then one more byte.
const Bytes data_only = joined({data_record(0x100, {0xAA, 0xBB}), data_record(0x7FF8, test_support::counting(16))});
const Bytes stray_end = joined({data_only, {'F'}});
const Bytes mark_end = joined({data_only, {'S'}});
const Bytes patched_data = test_support::patched_records(data_only, image);

// Records over every address below 0x1F000, and an image made from them
// with fill 0xFF in which the user set 3,072 of the 4,096 uncovered bytes
// to 0x00: most uncovered bytes are then 0x00, not the fill.
Bytes records_below_0x1f000() {
    Bytes file;
    for (std::uint32_t at = 0; at < 0x1F000; at += 250) {
        const Bytes record = data_record(at, Bytes(std::min<std::uint32_t>(250, 0x1F000 - at), 0x5A));
        file.insert(file.end(), record.begin(), record.end());
    }
    const Bytes end = end_record();
    file.insert(file.end(), end.begin(), end.end());
    return file;
}
const Bytes wide_records = records_below_0x1f000();
Bytes zeroed_uncovered() {
    Bytes image = test_support::image_of(wide_records, 0xFF);
    std::fill(image.begin() + 0x1F000, image.begin() + 0x1FC00, 0x00);
    return image;
}
const Bytes zeroed = zeroed_uncovered();
const std::string abort_notice = test_support::text(test_support::remint_abort);

// Records over the whole image, and images that are no edit of them.
const Bytes full = generator::full_records(3);
const Bytes full_image = test_support::image_of(full, 0xFF);
const Bytes other_image = test_support::image_of(generator::full_records(4), 0xFF);

// Covered addresses, and those of them where `image` differs from the
// records, counted by the plain rules.
std::pair<std::size_t, std::size_t> covered_and_changed(const Bytes &file, const Bytes &image) {
    std::vector<int> value(test_support::image_bytes, -1);
    test_support::for_each_data_record(file, [&](std::size_t at, std::uint8_t count, std::uint32_t address) {
        for (std::size_t i = 0; i < count - 5u; ++i) value[address + i] = file[at + 7 + i];
    });
    std::size_t covered = 0, changed = 0;
    for (std::size_t a = 0; a < value.size(); ++a)
        if (value[a] >= 0) {
            ++covered;
            changed += value[a] != image[a];
        }
    return {covered, changed};
}

std::string what_changed(const Bytes &file, const Bytes &image) {
    const auto counts = test_support::report_counts(file, image);
    return "updated.sb7: " + std::to_string(counts.changed_bytes) + " data bytes in " +
           std::to_string(counts.changed_records) + " records changed, 0 checksums corrected";
}

std::string another_file(const Bytes &file, const Bytes &image) {
    const auto [covered, changed] = covered_and_changed(file, image);
    return "rom.bin: changes " + std::to_string(changed) + " of the " + std::to_string(covered) +
           " data bytes of rom.sb7; is it the image of another record file?";
}

// One byte in every `every` changed, as the benchmark edits.
Bytes every_nth_changed(std::size_t every) {
    Bytes image = full_image;
    for (std::size_t a = 0; a < image.size(); a += every) image[a] ^= 0x5A;
    return image;
}

// 40 % of the image rewritten in one block of other bytes.
Bytes block_rewritten() {
    Bytes image = full_image;
    for (std::size_t a = 0x4000; a < 0x4000 + image.size() * 2 / 5; ++a)
        image[a] = static_cast<std::uint8_t>(a * 7);
    return image;
}

// `count` bytes inserted at 0x8010 in a hex editor's insert mode, or
// deleted there and the end padded back to an image's size.
Bytes inserted(std::size_t count) {
    Bytes image = full_image;
    image.insert(image.begin() + 0x8010, count, 0xA5);
    return image;
}
Bytes deleted(std::size_t count) {
    Bytes image = full_image;
    image.erase(image.begin() + 0x8010, image.begin() + 0x8010 + static_cast<std::ptrdiff_t>(count));
    image.insert(image.end(), count, 0xFF);
    return image;
}
// deleted(16), and then one byte in every `every` of the moved part edited
// too: only the rest agrees with the shift.
Bytes deleted_and_edited(std::size_t every) {
    Bytes image = deleted(16);
    for (std::size_t a = 0x8010 + every / 2; a < image.size(); a += every) image[a] ^= 0x5A;
    return image;
}
// The record file over the whole image with one byte changed well past its
// first 16 KiB.
Bytes full_changed_far_in() {
    Bytes bytes = full;
    bytes.at(40000) ^= 0xFF;
    return bytes;
}
Bytes first_image(const Bytes &image) { return test_support::first_bytes(image, test_support::image_bytes); }
Folder with(Folder folder, const Folder &more) {
    for (const auto &[name, bytes] : more) folder[name] = bytes;
    return folder;
}

const SafetyCase safety_cases[] = {
    // Every failure before the copy leaves an earlier result.
    remint_case("short_image_keeps_an_earlier_copy", {"rom.sb7", "rom.bin"},
                {{"rom.sb7", records}, {"rom.bin", Bytes(131000, 0xFF)}, {"updated.sb7", earlier}})
        .ends(program::code::short_read, initiated)
        .tells({"holds only 131000 bytes, 72 fewer than 131072"}),
    remint_case("short_image_keeps_an_earlier_named_copy", {"-o", "new.sb7", "rom.sb7", "rom.bin"},
                {{"rom.sb7", records}, {"rom.bin", Bytes(131000, 0xFF)}, {"new.sb7", earlier}})
        .ends(program::code::short_read, initiated)
        .tells({"holds only 131000 bytes, 72 fewer than 131072"}),
    remint_case("break_before_the_copy_writes_nothing", {"rom.sb7", "rom.bin"},
                with(inputs, {{"updated.sb7", earlier}}))
        .ends(ended_by_break, initiated)
        .breaks_before_check(1),
    remint_case("break_during_strict_survey_writes_nothing", {"--strict", "rom.sb7", "rom.bin"}, inputs)
        .ends(ended_by_break, initiated)
        .breaks_before_check(1),
    // A break while the copy is written leaves what stood at its name as
    // it was: the copy is written beside it and takes the name only whole.
    // The record file over the whole image takes three blocks of the walk.
    remint_case("break_in_the_first_block_leaves_the_earlier_copy", {"rom.sb7", "rom.bin"},
                {{"rom.sb7", full}, {"rom.bin", every_nth_changed(300)}, {"updated.sb7", earlier}})
        .ends(ended_by_break, initiated)
        .tells({"updated.sb7: left as it was"})
        .breaks_before_check(2),
    remint_case("break_in_the_last_block_leaves_the_earlier_copy", {"rom.sb7", "rom.bin"},
                {{"rom.sb7", full}, {"rom.bin", every_nth_changed(300)}, {"updated.sb7", earlier}})
        .ends(ended_by_break, initiated)
        .tells({"updated.sb7: left as it was"})
        .breaks_before_check(4),
    remint_case("break_in_the_patch_makes_no_copy", {"rom.sb7", "rom.bin"},
                {{"rom.sb7", full}, {"rom.bin", every_nth_changed(300)}})
        .ends(ended_by_break, initiated)
        .tells({"updated.sb7: not written"})
        .breaks_before_check(3),
    // unmint's image takes its name only once it is whole.
    unmint_case("break_while_the_image_is_written_leaves_the_earlier_image", {"--fill", "FF", "rom.sb7"},
                {{"rom.sb7", records}, {"rom.bin", user_image}})
        .ends(ended_by_break, wait)
        .tells({"rom.bin: left as it was"})
        .breaks_before_check(1),
    // Only a file can be the working copy.
    remint_case("working_copy_is_a_device", {"-o", "null.sb7", "rom.sb7", "rom.bin"}, inputs)
        .ends(1, line("null.sb7 " + not_a_file))
        .tells({"null.sb7: " + device_reason})
        .prepared([](MemoryFileSystem &folder) { folder.devices.insert("null.sb7"); }),
    remint_case("working_copy_is_standard_output", {"-o", "out.sb7", "rom.sb7", "rom.bin"},
                with(inputs, {{"out.sb7", earlier}}))
        .ends(1, line("out.sb7 " + not_a_file))
        .tells({"out.sb7: " + stream_reason})
        .prepared([](MemoryFileSystem &folder) { folder.standard_streams.insert("out.sb7"); }),
    unmint_case("unmint_image_is_standard_output", {"--fill", "FF", "-o", "out.bin", "rom.sb7"},
                {{"rom.sb7", records}, {"out.bin", older}})
        .ends(1, wait + line("The image name out.bin is where messages go! Nothing written."))
        .tells({"out.bin: standard output or standard error goes there, so the program's own lines would end up in "
                "the image"})
        .prepared([](MemoryFileSystem &folder) { folder.standard_streams.insert("out.bin"); }),
    unmint_case("unmint_image_to_a_device_is_written", {"--fill", "FF", "-o", "null.bin", "rom.sb7"},
                {{"rom.sb7", records}})
        .ends(0, wait)
        .tells({"null.bin: " + written})
        .changes({{"null.bin", extracted_ff}})
        .prepared([](MemoryFileSystem &folder) { folder.devices.insert("null.bin"); }),
    // Backups.
    remint_case("earlier_copy_kept_as_tilde", {"rom.sb7", "rom.bin"},
                with(inputs, {{"updated.sb7", earlier}, {"updated.sb7~", older}}))
        .ends(0, complete)
        .tells({"updated.sb7: the earlier copy, which differs from rom.sb7, is kept as updated.sb7~", changed_2})
        .changes({{"updated.sb7", patched}, {"updated.sb7~", earlier}}),
    remint_case("earlier_named_copy_kept_as_tilde", {"-o", "new.sb7", "rom.sb7", "rom.bin"},
                with(inputs, {{"new.sb7", earlier}}))
        .ends(0, complete)
        .tells({"new.sb7: the earlier copy, which differs from rom.sb7, is kept as new.sb7~",
                "new.sb7: 2 data bytes in 2 records changed, 0 checksums corrected"})
        .changes({{"new.sb7", patched}, {"new.sb7~", earlier}}),
    remint_case("earlier_copy_equal_to_the_original_needs_no_backup", {"rom.sb7", "rom.bin"},
                with(inputs, {{"updated.sb7", records}}))
        .ends(0, complete)
        .tells({changed_2})
        .changes({{"updated.sb7", patched}}),
    // The record file with the user's own bytes after it is no copy of it.
    remint_case("earlier_copy_of_the_original_and_more_bytes_kept_as_tilde", {"rom.sb7", "rom.bin"},
                with(inputs, {{"updated.sb7", joined({records, {'m', 'y', '\n'}})}}))
        .ends(0, complete)
        .tells({"updated.sb7: the earlier copy, which differs from rom.sb7, is kept as updated.sb7~", changed_2})
        .changes({{"updated.sb7", patched}, {"updated.sb7~", joined({records, {'m', 'y', '\n'}})}}),
    // An empty copy, as a run that ended before its first write leaves
    // one, holds nothing to keep; the backup of a real result stays.
    remint_case("empty_earlier_copy_leaves_the_backup_as_it_was", {"rom.sb7", "rom.bin"},
                with(inputs, {{"updated.sb7", {}}, {"updated.sb7~", older}}))
        .ends(0, complete)
        .tells({changed_2})
        .changes({{"updated.sb7", patched}}),
    unmint_case("edited_image_kept_as_tilde", {"--fill", "FF", "rom.sb7"},
                {{"rom.sb7", records}, {"rom.bin", user_image}})
        .ends(0, wait)
        .tells({"rom.bin: holds bytes that rom.sb7 gives with neither fill, so it is kept as rom.bin~",
                "rom.bin: " + written})
        .changes({{"rom.bin", extracted_ff}, {"rom.bin~", user_image}}),
    unmint_case("tilde_holding_other_bytes_gives_a_numbered_backup", {"--fill", "FF", "rom.sb7"},
                {{"rom.sb7", records}, {"rom.bin", user_image}, {"rom.bin~", older}, {"rom.bin.~1~", earlier}})
        .ends(0, wait)
        .tells({"rom.bin: holds bytes that rom.sb7 gives with neither fill, so it is kept as rom.bin.~2~",
                "rom.bin: " + written})
        .changes({{"rom.bin", extracted_ff}, {"rom.bin.~2~", user_image}}),
    unmint_case("tilde_holding_the_same_bytes_is_the_backup", {"--fill", "FF", "rom.sb7"},
                {{"rom.sb7", records}, {"rom.bin", user_image}, {"rom.bin~", user_image}})
        .ends(0, wait)
        .tells({"rom.bin: holds bytes that rom.sb7 gives with neither fill, so it is kept as rom.bin~",
                "rom.bin: " + written})
        .changes({{"rom.bin", extracted_ff}}),
    unmint_case("tilde_taken_by_a_device_gives_the_first_numbered_backup", {"--fill", "FF", "rom.sb7"},
                {{"rom.sb7", records}, {"rom.bin", user_image}})
        .ends(0, wait)
        .tells({"rom.bin: holds bytes that rom.sb7 gives with neither fill, so it is kept as rom.bin.~1~",
                "rom.bin: " + written})
        .changes({{"rom.bin", extracted_ff}, {"rom.bin.~1~", user_image}})
        .prepared([](MemoryFileSystem &folder) { folder.devices.insert("rom.bin~"); }),
    unmint_case("image_longer_than_the_extraction_is_kept", {"--fill", "FF", "rom.sb7"},
                {{"rom.sb7", records}, {"rom.bin", joined({extracted_ff, older})}})
        .ends(0, wait)
        .tells({"rom.bin: holds bytes that rom.sb7 gives with neither fill, so it is kept as rom.bin~",
                "rom.bin: " + written})
        .changes({{"rom.bin", extracted_ff}, {"rom.bin~", joined({extracted_ff, older})}}),
    remint_case("earlier_copy_differing_far_from_its_start_is_kept", {"rom.sb7", "rom.bin"},
                {{"rom.sb7", full}, {"rom.bin", full_image}, {"updated.sb7", full_changed_far_in()}})
        .ends(0, complete)
        .tells({"updated.sb7: the earlier copy, which differs from rom.sb7, is kept as updated.sb7~",
                "rom.bin: changes no data byte of rom.sb7; is it the right image?"})
        .changes({{"updated.sb7", full}, {"updated.sb7~", full_changed_far_in()}}),
    unmint_case("image_given_with_the_other_fill_is_replaced", {"--fill", "FF", "rom.sb7"},
                {{"rom.sb7", records}, {"rom.bin", extracted_00}})
        .ends(0, wait)
        .tells({"rom.bin: " + written})
        .changes({{"rom.bin", extracted_ff}}),
    unmint_case("image_given_again_is_replaced", {"--fill", "FF", "rom.sb7"},
                {{"rom.sb7", records}, {"rom.bin", extracted_ff}})
        .ends(0, wait)
        .tells({"rom.bin: " + written}),
    // A lone last byte, which is no record mark or only one.
    remint_case("remint_stray_last_byte", {"rom.sb7", "rom.bin"}, {{"rom.sb7", stray_end}, {"rom.bin", image}})
        .ends(program::code::short_read, initiated)
        .tells({"updated.sb7: incomplete: the byte at offset 0x000022 starts no record and stays as it was",
                "the file ends with a byte at offset 0x000022 that starts no record"})
        .changes({{"updated.sb7", joined({patched_data, {'F'}})}}),
    remint_case("remint_lone_mark_at_the_end", {"rom.sb7", "rom.bin"}, {{"rom.sb7", mark_end}, {"rom.bin", image}})
        .ends(program::code::short_read, initiated)
        .tells({"updated.sb7: incomplete: the record at offset 0x000022 ends with the file after its mark",
                "the file ends inside the record at offset 0x000022, right after its mark \"S\""})
        .changes({{"updated.sb7", joined({patched_data, {'S'}})}}),
    unmint_case("unmint_stray_last_byte", {"--fill", "FF", "rom.sb7"}, {{"rom.sb7", stray_end}})
        .ends(1, wait + line("Error in sourse file"))
        .tells({"rom.sb7: the file ends with a byte at offset 0x000022 that starts no record",
                "rom.bin: holds only the records before offset 0x000022"})
        .changes({{"rom.bin", extracted_ff}}),
    unmint_case("unmint_lone_mark_at_the_end", {"--fill", "FF", "rom.sb7"}, {{"rom.sb7", mark_end}})
        .ends(program::code::short_read, wait)
        .tells({"rom.bin: holds only the records before offset 0x000022",
                "the file ends inside the record at offset 0x000022, right after its mark \"S\""})
        .changes({{"rom.bin", extracted_ff}}),
    // An image of another file, and a shifted one.
    remint_case("benchmark_edit_does_not_warn", {"rom.sb7", "rom.bin"},
                {{"rom.sb7", full}, {"rom.bin", every_nth_changed(300)}})
        .ends(0, complete)
        .tells({what_changed(full, every_nth_changed(300))})
        .changes({{"updated.sb7", test_support::patched_records(full, every_nth_changed(300))}}),
    remint_case("every_third_byte_changed_does_not_warn", {"rom.sb7", "rom.bin"},
                {{"rom.sb7", full}, {"rom.bin", every_nth_changed(3)}})
        .ends(0, complete)
        .tells({what_changed(full, every_nth_changed(3))})
        .changes({{"updated.sb7", test_support::patched_records(full, every_nth_changed(3))}}),
    remint_case("two_fifths_rewritten_does_not_warn", {"rom.sb7", "rom.bin"},
                {{"rom.sb7", full}, {"rom.bin", block_rewritten()}})
        .ends(0, complete)
        .tells({what_changed(full, block_rewritten())})
        .changes({{"updated.sb7", test_support::patched_records(full, block_rewritten())}}),
    remint_case("image_of_another_file_warns", {"rom.sb7", "rom.bin"},
                {{"rom.sb7", full}, {"rom.bin", other_image}})
        .ends(0, complete)
        .tells({another_file(full, other_image), what_changed(full, other_image)})
        .changes({{"updated.sb7", test_support::patched_records(full, other_image)}}),
    remint_case("strict_refuses_the_image_of_another_file", {"--strict", "rom.sb7", "rom.bin"},
                {{"rom.sb7", full}, {"rom.bin", other_image}})
        .ends(1, initiated)
        .tells({another_file(full, other_image), "nothing written, as --strict asks"}),
    remint_case("inserted_bytes_are_named", {"rom.sb7", "rom.bin"}, {{"rom.sb7", full}, {"rom.bin", inserted(3)}})
        .ends(0, complete)
        .tells({"rom.bin: holds 131075 bytes; only the first 131072 are read, the other 3 are ignored",
                "rom.bin: from 0x08010 on holds the bytes of rom.sb7 moved up by 3 places; were bytes inserted at "
                "0x08010?",
                what_changed(full, first_image(inserted(3)))})
        .changes({{"updated.sb7", test_support::patched_records(full, first_image(inserted(3)))}}),
    remint_case("deleted_bytes_are_named", {"rom.sb7", "rom.bin"}, {{"rom.sb7", full}, {"rom.bin", deleted(16)}})
        .ends(0, complete)
        .tells({"rom.bin: from 0x08010 on holds the bytes of rom.sb7 moved down by 16 places; were bytes deleted "
                "at 0x08010?",
                what_changed(full, deleted(16))})
        .changes({{"updated.sb7", test_support::patched_records(full, deleted(16))}}),
    remint_case("shift_that_19_in_20_moved_bytes_agree_with_is_named", {"rom.sb7", "rom.bin"},
                {{"rom.sb7", full}, {"rom.bin", deleted_and_edited(20)}})
        .ends(0, complete)
        .tells({"rom.bin: from 0x08010 on holds the bytes of rom.sb7 moved down by 16 places; were bytes deleted "
                "at 0x08010?",
                what_changed(full, deleted_and_edited(20))})
        .changes({{"updated.sb7", test_support::patched_records(full, deleted_and_edited(20))}}),
    remint_case("shift_that_3_in_4_moved_bytes_agree_with_is_not_named", {"rom.sb7", "rom.bin"},
                {{"rom.sb7", full}, {"rom.bin", deleted_and_edited(4)}})
        .ends(0, complete)
        .tells({another_file(full, deleted_and_edited(4)), what_changed(full, deleted_and_edited(4))})
        .changes({{"updated.sb7", test_support::patched_records(full, deleted_and_edited(4))}}),
    remint_case("strict_refuses_a_shifted_image", {"--strict", "rom.sb7", "rom.bin"},
                {{"rom.sb7", full}, {"rom.bin", deleted(1)}})
        .ends(1, initiated)
        .tells({"rom.bin: from 0x08010 on holds the bytes of rom.sb7 moved down by 1 place; were bytes deleted at "
                "0x08010?",
                "nothing written, as --strict asks"}),
    // The fill the image was made with.
    remint_case("lost_edits_exact_with_the_fill_given", {"--fill", "FF", "rom.sb7", "rom.bin"},
                {{"rom.sb7", wide_records}, {"rom.bin", zeroed}})
        .ends(0, complete)
        .tells({"rom.bin: 3072 changed bytes lie where no record reaches and are not written: 0x1F000-0x1FBFF "
                "(fill 0xFF, as --fill says)",
                "rom.bin: changes no data byte of rom.sb7; is it the right image?"})
        .changes({{"updated.sb7", wide_records}}),
    remint_case("lost_edits_guessed_without_the_fill", {"rom.sb7", "rom.bin"},
                {{"rom.sb7", wide_records}, {"rom.bin", zeroed}})
        .ends(0, complete)
        .tells({"rom.bin: 1024 changed bytes lie where no record reaches and are not written: 0x1FC00-0x1FFFF "
                "(fill guessed as 0x00, the commonest byte there; --fill 00 or --fill FF makes this exact)",
                "rom.bin: changes no data byte of rom.sb7; is it the right image?"})
        .changes({{"updated.sb7", wide_records}}),
    remint_case("remint_fill_not_understood", {"--fill", "7", "rom.sb7", "rom.bin"}, inputs)
        .ends(1, abort_notice)
        .tells({"--fill takes 00 or FF, not 7"}),
    // Locks.
    remint_case("no_locks_carries_on_and_says_so", {"rom.sb7", "rom.bin"}, inputs)
        .ends(0, complete)
        .tells({"updated.sb7: this file system gives no locks, so runs at the same time are not guarded against "
                "each other here",
                changed_2})
        .changes({{"updated.sb7", patched}})
        .prepared([](MemoryFileSystem &folder) { folder.lockless.insert("updated.sb7"); }),
    remint_case("lock_failure_removes_the_file_it_created", {"rom.sb7", "rom.bin"}, inputs)
        .ends(program::code::general_failure, initiated)
        .tells({"Input/output error; write the copy elsewhere with -o"})
        .prepared([](MemoryFileSystem &folder) { folder.lock_failing.insert("updated.sb7"); }),
    remint_case("lock_failure_keeps_an_earlier_copy", {"rom.sb7", "rom.bin"},
                with(inputs, {{"updated.sb7", earlier}}))
        .ends(program::code::general_failure, initiated)
        .tells({"Input/output error; write the copy elsewhere with -o"})
        .prepared([](MemoryFileSystem &folder) { folder.lock_failing.insert("updated.sb7"); }),
};

class Safety : public testing::TestWithParam<SafetyCase> {};

TEST_P(Safety, KeepsTheUsersWork) {
    const SafetyCase &c = GetParam();
    MemoryFileSystem folder;
    for (const auto &[name, bytes] : c.before) folder.put(name, bytes);
    if (c.prepare) c.prepare(folder);
    BreakAt breaks(c.break_at);

    const Outcome outcome = run(c.program, c.arguments, folder, breaks);

    EXPECT_EQ(outcome.exit_code, c.exit_code);
    EXPECT_EQ(breaks.undeferred(), 0) << "breaks taken where they were not deferred";
    EXPECT_TRUE(
        outcome.output.size() >= c.output_end.size() &&
        outcome.output.compare(outcome.output.size() - c.output_end.size(), c.output_end.size(), c.output_end) == 0)
        << outcome.output;
    EXPECT_EQ(outcome.notes, c.notes);
    const Folder expected = with(c.before, c.changed);
    Folder after;
    for (const auto &[name, bytes] : folder.files) after[name] = *bytes;
    EXPECT_EQ(after.size(), expected.size());
    for (const auto &[name, bytes] : expected) {
        ASSERT_TRUE(after.count(name)) << name << " is gone";
        EXPECT_TRUE(after[name] == bytes) << name << " holds other bytes";
    }
    for (const auto &entry : after) EXPECT_TRUE(expected.count(entry.first)) << entry.first << " is new";
}

INSTANTIATE_TEST_SUITE_P(Situations, Safety, testing::ValuesIn(safety_cases),
                         [](const testing::TestParamInfo<SafetyCase> &info) {
                             return std::string(info.param.name);
                         });

// ---------------------------------------------------------------- shifts

// `count` bytes deleted at `at`, as a hex editor's delete leaves them, and
// the end padded back to an image's size with `pad`; `count` bytes of 0xA5
// inserted at `at`, which makes the image longer.
Bytes deleted_at(Bytes image, std::uint32_t at, std::size_t count, std::uint8_t pad = 0xFF) {
    image.erase(image.begin() + at, image.begin() + at + static_cast<std::ptrdiff_t>(count));
    image.insert(image.end(), count, pad);
    return image;
}
Bytes inserted_at(Bytes image, std::uint32_t at, std::size_t count) {
    image.insert(image.begin() + at, count, 0xA5);
    return image;
}

// "0x08010", as every address is shown.
std::string hex(std::uint32_t address) {
    char text[16];
    std::snprintf(text, sizeof text, "0x%05X", address);
    return text;
}

// The warning of an image that holds the records' bytes moved by `places`
// (up when positive) from `from` on, the bytes having gone in or out
// `where`: "at 0x08010", or "between 0x08008 and 0x09000" where no
// covered byte tells the address.
std::string shifted(int places, std::uint32_t from, const std::string &where) {
    const int moved = places < 0 ? -places : places;
    return "rom.bin: from " + hex(from) + " on holds the bytes of rom.sb7 moved " + (places > 0 ? "up" : "down") +
           " by " + std::to_string(moved) + (moved == 1 ? " place" : " places") + "; were bytes " +
           (places > 0 ? "inserted " : "deleted ") + where + "?";
}
std::string shifted_at(int places, std::uint32_t from) { return shifted(places, from, "at " + hex(from)); }

// Records of random bytes over `length` addresses from `address`, and
// the end record.
Bytes random_records_over(std::uint32_t address, std::size_t length, std::uint32_t seed) {
    std::mt19937 random(seed);
    Bytes file;
    for (std::size_t done = 0; done < length; done += 250) {
        Bytes data(std::min<std::size_t>(250, length - done));
        for (auto &byte : data) byte = static_cast<std::uint8_t>(random());
        generator::append_data_record(file, address + static_cast<std::uint32_t>(done), data);
    }
    return joined({file, end_record()});
}

// `records` with random records over 0x9000-0x90FF before its end record.
const Bytes records_and_more =
    joined({data_record(0x100, {0xAA, 0xBB}), data_record(0x7FF8, test_support::counting(16)),
            random_records_over(0x9000, 0x100, 7)});
// 256 covered bytes and nothing else.
const Bytes one_block = random_records_over(0x1000, 0x100, 8);
const Bytes sparse = generator::sparse_records(3, 40);

Bytes edited_at(Bytes image, std::initializer_list<std::pair<std::uint32_t, std::uint8_t>> edits) {
    for (const auto &[address, value] : edits) image.at(address) = value;
    return image;
}

struct ShiftCase {
    std::string name;
    Bytes records;
    std::function<Bytes()> image;
    // The warnings about the likeness of the image: none, a shift or
    // another file's image.
    std::vector<std::string> likeness;
};

void PrintTo(const ShiftCase &c, std::ostream *out) { *out << c.name; }

std::vector<ShiftCase> shift_cases() {
    const Bytes small_image = test_support::image_of(records, 0xFF);
    std::vector<ShiftCase> cases = {
        // 12 bytes deleted where three covered bytes follow, the tail padded.
        {"few_covered_bytes_after_a_deletion",
         records,
         [=] { return deleted_at(small_image, 0x7FF9, 12); },
         {shifted_at(-12, 0x07FF9)}},
        {"few_covered_bytes_after_a_deletion_padded_with_00",
         records,
         [=] { return deleted_at(small_image, 0x8000, 3, 0x00); },
         {shifted_at(-3, 0x08000)}},
        {"few_covered_bytes_after_an_insertion",
         records,
         [=] { return inserted_at(small_image, 0x7FFA, 2); },
         {shifted_at(2, 0x07FFA)}},
        // Where no covered byte lies between, the image cannot tell where
        // the bytes went in or out: from the covered byte before to the
        // first changed one.
        {"insertion_before_the_first_record",
         records,
         [=] { return inserted_at(small_image, 0x2, 1); },
         {shifted(1, 0x00100, "between 0x00000 and 0x00100")}},
        {"deletion_at_the_start_of_a_record",
         records,
         [=] { return deleted_at(small_image, 0x7FF8, 2); },
         {shifted(-2, 0x07FF8, "between 0x00102 and 0x07FF8")}},
        {"deletion_between_two_records",
         records_and_more,
         [] { return deleted_at(test_support::image_of(records_and_more, 0xFF), 0x8800, 8); },
         {shifted(-8, 0x09000, "between 0x08008 and 0x09000")}},
        {"deletion_near_the_end_of_a_short_block",
         one_block,
         [] { return deleted_at(test_support::image_of(one_block, 0xFF), 0x10E0, 4); },
         {shifted_at(-4, 0x010E0)}},
        {"deletion_near_the_end_of_the_image",
         full,
         [] { return deleted_at(full_image, 0x1B000, 5); },
         {shifted_at(-5, 0x1B000)}},
        // An ordinary edit before the deletion: the shift begins where
        // the moved bytes do.
        {"edit_before_a_deletion",
         full,
         [] {
             return edited_at(deleted_at(full_image, 0x8010, 16), {{0x100, 0x5A}});
         },
         {shifted_at(-16, 0x08010)}},
        // Edits that are no shift. The record's tail blanked to 0xFF holds
        // what 15 bytes deleted and the tail padded would leave: fill,
        // which tells nothing. Two bytes that agree with a shift by 3 after
        // a third that does not are an edit of three bytes.
        {"tail_blanked_to_the_fill",
         records,
         [=] {
             return edited_at(small_image, {{0x7FF9, 0xFF},
                                            {0x7FFA, 0xFF},
                                            {0x7FFB, 0xFF},
                                            {0x7FFC, 0xFF},
                                            {0x7FFD, 0xFF},
                                            {0x7FFE, 0xFF},
                                            {0x7FFF, 0xFF},
                                            {0x8000, 0xFF},
                                            {0x8001, 0xFF},
                                            {0x8002, 0xFF},
                                            {0x8003, 0xFF},
                                            {0x8004, 0xFF},
                                            {0x8005, 0xFF},
                                            {0x8006, 0xFF},
                                            {0x8007, 0xFF}});
         },
         {"rom.bin: changes 15 of the 18 data bytes of rom.sb7; is it the image of another record file?"}},
        {"two_bytes_that_agree_with_a_shift",
         records,
         [=] {
             return edited_at(small_image, {{0x8005, 0x00}, {0x8006, 11}, {0x8007, 12}});
         },
         {}},
        {"image_of_other_sparse_records",
         sparse,
         [] { return test_support::image_of(generator::sparse_records(4, 40), 0xFF); },
         {another_file(sparse, test_support::image_of(generator::sparse_records(4, 40), 0xFF))}},
    };
    // Each shift over most of the image, either way.
    for (int places = 1; places <= 16; ++places) {
        const std::string count = std::to_string(places);
        cases.push_back({"deleted_" + count + "_at_0x8010",
                         full,
                         [=] { return deleted(places); },
                         {shifted_at(-places, 0x08010)}});
        cases.push_back({"inserted_" + count + "_at_0x8010",
                         full,
                         [=] { return inserted(places); },
                         {shifted_at(places, 0x08010)}});
    }
    return cases;
}

class Shifts : public testing::TestWithParam<ShiftCase> {};

TEST_P(Shifts, AreNamedFromWhereTheChangeBegins) {
    const ShiftCase &c = GetParam();
    MemoryFileSystem folder;
    folder.put("rom.sb7", c.records);
    const Bytes image = c.image();
    folder.put("rom.bin", image);
    host::MemoryBreaks breaks;

    const Outcome outcome = run(Program::remint, {"rom.sb7", "rom.bin"}, folder, breaks);

    EXPECT_EQ(outcome.exit_code, 0);
    std::vector<std::string> likeness;
    for (const std::string &note : outcome.notes)
        if (note.find(" holds the bytes of rom.sb7 moved ") != std::string::npos ||
            note.find("; is it the image of another record file?") != std::string::npos)
            likeness.push_back(note);
    EXPECT_EQ(likeness, c.likeness);
    EXPECT_TRUE(*folder.find("updated.sb7") == test_support::patched_records(c.records, first_image(image)));
}

INSTANTIATE_TEST_SUITE_P(Images, Shifts, testing::ValuesIn(shift_cases()), test_support::CaseName());

} // namespace
