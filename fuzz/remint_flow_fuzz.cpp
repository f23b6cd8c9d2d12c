// Fuzzes remint's whole run, arguments through exit code, over files in
// memory. Input: one byte choosing the arguments and the folder's state,
// four bytes seeding the image, one byte choosing how the image relates to
// the records and how the working copy's lock behaves, then the record
// bytes.
#include "fuzz/fuzz_support.hpp"
#include "host/memory_host.hpp"
#include "remint/run_remint.hpp"
#include "remint/screen_texts.hpp"
#include "tests/support/record_model.hpp"
#include "tests/support/text_model.hpp"

#include <algorithm>
#include <string>

namespace {

using format::WalkEnd;
using fuzz::Bytes;

// What the folder looks like before the run, from the first input byte.
struct Setting {
    std::vector<std::string> arguments;
    bool image_short;        // one byte less than an image
    bool image_long;         // a tail that must be ignored
    bool locked_elsewhere;   // another run holds updated.sb7
    bool stale_working_copy; // an earlier run left an updated.sb7
    bool copy_is_a_device;   // the working copy's name stands for a device
};

Setting setting_for(unsigned choice) {
    static const std::vector<std::string> argument_sets[] = {
        {"rom.sb7", "rom.bin"},
        {"*.sb7", "r?m.bin"},
        {"-o", "out.sb7", "rom.sb7", "rom.bin", "extra"},
        {"rom.sb7"},
        {"rom.SB7", "rom.bin"},
        {"updated.sb7", "rom.bin"},
        {"/rom.sb7", "rom.bin"},
        {"rom.sb7", "none.bin"},
    };
    return {argument_sets[choice & 7], (choice & 0x08) != 0, (choice & 0x10) != 0,
            (choice & 0x20) != 0,      (choice & 0x40) != 0, (choice & 0x80) != 0};
}

bool ends_with(const std::string &text, const std::string &end) {
    return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

template <std::size_t n> std::string lines_of(const std::string_view (&lines)[n]) {
    std::string out;
    for (const std::string_view line : lines) out += std::string(line) + host::line_end;
    return out;
}

std::string line(std::string_view text) { return std::string(text) + host::line_end; }

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    fuzz::InputReader input(data, size);
    const Setting setting = setting_for(input.take(1));
    const std::uint64_t seed = input.take(4);
    const unsigned mode = input.take(1);
    const Bytes records = input.rest();

    static format::Image &image = fuzz::image_block();
    fuzz::fill_pattern(image, seed);
    const test_support::ModelWalk walk = test_support::model_walk(records, test_support::WalkRules::remint);
    // A text file by the text model: the lines it patches and how its walk ends.
    const test_support::TextModel text = test_support::model_text(records);
    if (mode & 1) {
        if (text.text)
            test_support::put_text_data(text, image.data());
        else
            test_support::put_data(records, walk, image.data());
    }
    const WalkEnd end = !text.text                                           ? walk.end
                        : text.end == test_support::TextModel::End::end_line ? WalkEnd::end_record
                        : text.end == test_support::TextModel::End::rejected ? WalkEnd::rejected
                                                                             : WalkEnd::end_of_file;
    Bytes image_bytes(image.begin(), image.end());
    if (setting.image_short) image_bytes.pop_back();
    if (setting.image_long && !setting.image_short) image_bytes.insert(image_bytes.end(), 300, 0x5A);

    host::MemoryFileSystem folder;
    folder.put("rom.sb7", records);
    folder.put("rom.bin", image_bytes);
    const Bytes stale = {'S', '7', 1, 2, 3};
    if (setting.stale_working_copy) folder.put("updated.sb7", stale);
    if (setting.locked_elsewhere) folder.locked_elsewhere.insert("updated.sb7");
    const std::string named = setting.arguments[0] == "-o" ? "out.sb7" : "updated.sb7";
    if (setting.copy_is_a_device) folder.devices.insert(named);
    // The lock fails as a broken drive's would, or the file system has none.
    const bool lock_fails = (mode & 2) != 0, lockless = (mode & 4) != 0;
    if (lock_fails) folder.lock_failing.insert(named);
    if (lockless) folder.lockless.insert(named);
    const auto before = folder.files.size();

    host::MemoryScreen screen;
    host::MemoryBreaks breaks;
    const program::RunOutcome outcome = remint::run_remint(setting.arguments, folder, screen, breaks);
    const int code = outcome.exit_code;
    const std::optional<program::ErrorStop> &stop = outcome.stop;
    // The inputs are never written, whatever happens.
    FUZZ_REQUIRE(*folder.find("rom.sb7") == records);
    FUZZ_REQUIRE(*folder.find("rom.bin") == image_bytes);
    FUZZ_REQUIRE(screen.output.rfind(lines_of(remint::text::banner), 0) == 0);

    // "-o" names the working copy and leaves the record file and the image
    // as the next two arguments.
    const bool named_copy = setting.arguments[0] == "-o";
    const std::string copy_name = named_copy ? setting.arguments[1] : "updated.sb7";
    const std::vector<std::string> files(setting.arguments.begin() + (named_copy ? 2 : 0), setting.arguments.end());
    const std::string &record_argument = files[0];
    const bool arguments_pass =
        files.size() >= 2 && record_argument != "rom.SB7" && record_argument[0] != '/' && files[1] != "none.bin";
    const Bytes *working_copy = folder.find(copy_name);
    if (!arguments_pass) {
        FUZZ_REQUIRE(!stop && code == 1);
        FUZZ_REQUIRE(ends_with(screen.output, lines_of(remint::text::abort_notice)));
        FUZZ_REQUIRE(folder.files.size() == before);
        FUZZ_REQUIRE(!setting.stale_working_copy || *folder.find("updated.sb7") == stale);
        return 0;
    }
    if (record_argument == "updated.sb7" && !setting.stale_working_copy) {
        // The search finds no record file.
        FUZZ_REQUIRE(!stop && code == 1);
        FUZZ_REQUIRE(ends_with(screen.output, lines_of(remint::text::abort_notice)));
        FUZZ_REQUIRE(folder.files.size() == before);
        return 0;
    }
    // An earlier result survives every failure before the copy: the image
    // is read before the working copy is touched.
    if (setting.image_short) {
        FUZZ_REQUIRE(stop && stop->code == program::code::short_read && stop->role == program::Role::image_file);
        FUZZ_REQUIRE(folder.files.size() == before);
        FUZZ_REQUIRE(!setting.stale_working_copy || *folder.find("updated.sb7") == stale);
        return 0;
    }
    if (record_argument == "updated.sb7") {
        FUZZ_REQUIRE(!stop && code == 1);
        FUZZ_REQUIRE(
            ends_with(screen.output, line("updated.sb7" + std::string(remint::text::input_is_working_copy))));
        FUZZ_REQUIRE(folder.files.size() == before);
        return 0;
    }
    if (setting.copy_is_a_device) {
        FUZZ_REQUIRE(!stop && code == 1);
        FUZZ_REQUIRE(
            ends_with(screen.output, line(copy_name + std::string(remint::text::working_copy_not_a_file))));
        FUZZ_REQUIRE(folder.files.size() == before);
        FUZZ_REQUIRE(!setting.stale_working_copy || *folder.find("updated.sb7") == stale);
        return 0;
    }
    if (lock_fails) {
        FUZZ_REQUIRE(stop && stop->code == program::code::general_failure &&
                     stop->role == program::Role::working_copy);
        // A copy this run created is removed again; an earlier one stays.
        FUZZ_REQUIRE(folder.files.size() == before);
        FUZZ_REQUIRE(!setting.stale_working_copy || *folder.find("updated.sb7") == stale);
        return 0;
    }
    const bool unguarded = std::find(screen.notes.begin(), screen.notes.end(),
                                     copy_name + ": this file system gives no locks, so runs at the same time are "
                                                 "not guarded against each other here") != screen.notes.end();
    FUZZ_REQUIRE(unguarded == lockless);
    if (setting.locked_elsewhere && !named_copy && !lockless) {
        FUZZ_REQUIRE(!stop && code == 1);
        FUZZ_REQUIRE(ends_with(screen.output, line(copy_name + std::string(remint::text::working_copy_in_use))));
        // The lock is on the file beside the copy: nothing is made at its name.
        FUZZ_REQUIRE(setting.stale_working_copy ? *working_copy == stale : working_copy == nullptr);
        return 0;
    }
    // A copy of another name leaves an earlier updated.sb7 as it was; an
    // earlier updated.sb7 that is replaced is kept as updated.sb7~.
    if (named_copy && setting.stale_working_copy) FUZZ_REQUIRE(*folder.find("updated.sb7") == stale);
    const Bytes *backup = folder.find(copy_name + "~");
    if (!named_copy && setting.stale_working_copy && records != stale)
        FUZZ_REQUIRE(backup != nullptr && *backup == stale);
    else
        FUZZ_REQUIRE(backup == nullptr);
    FUZZ_REQUIRE(working_copy != nullptr);
    FUZZ_REQUIRE(*working_copy == (text.text ? test_support::patched_text(records, text, image.data())
                                             : test_support::patched_records(records, walk, image.data())));
    switch (end) {
    case WalkEnd::cut:
        FUZZ_REQUIRE(stop && stop->code == program::code::short_read && stop->role == program::Role::working_copy);
        break;
    case WalkEnd::end_record:
        FUZZ_REQUIRE(!stop && code == 0);
        FUZZ_REQUIRE(ends_with(screen.output, line("") + line(remint::text::update_complete)));
        break;
    case WalkEnd::rejected:
        FUZZ_REQUIRE(!stop && code == 1);
        FUZZ_REQUIRE(ends_with(screen.output, line("") + line(remint::text::decode_aborted)));
        break;
    default:
        FUZZ_REQUIRE(!stop && code == 0);
        FUZZ_REQUIRE(ends_with(screen.output, line(remint::text::update_initiated)));
        break;
    }
    return 0;
}
