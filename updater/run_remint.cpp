/*
 * Runs remint from its arguments to an exit code: it checks the names, finds both files, makes the
 * working copy, patches it and reports how the walk ended. Each step depends on the one before,
 * and a refusal returns 1 before any patching starts. Output goes through the given screen and
 * files through the given file system.
 */
#include "updater/run_remint.hpp"

#include "common/arguments.hpp"
#include "common/break_key.hpp"
#include "updater/patch_working_copy.hpp"
#include "updater/screen_texts.hpp"
#include "updater/working_copy.hpp"

namespace updater {

using common::Screen;

namespace {

// Taking the array by reference lets n be deduced, so a text block can gain or lose lines without
// a change here.
template <std::size_t n> void show(Screen &screen, const std::string_view (&lines)[n]) {
    for (const std::string_view line : lines) screen.line(line);
}

int abort_update(Screen &screen) {
    show(screen, text::abort_notice);
    return 1;
}

void list_found_files(Screen &screen, const std::string &record_name, const std::string &image_name) {
    screen.line(text::all_files_found);
    screen.line(std::string(text::found_name_indent) + record_name);
    screen.line(std::string(text::found_name_indent) + image_name);
    screen.line("");
    screen.line(text::update_initiated);
}

} // namespace

bool names_record_and_image(std::string_view record_argument, std::string_view image_argument) {
    const auto holds = [](std::string_view text, std::string_view lower, std::string_view upper) {
        // Position does not matter: "old.bin.txt" passes as an image name, but "old.Bin" matches
        // neither spelling.
        return text.find(lower) != std::string_view::npos || text.find(upper) != std::string_view::npos;
    };
    return holds(record_argument, ".sb7", ".SB7") && holds(image_argument, ".bin", ".BIN");
}

int run_remint(const std::vector<std::string> &arguments, common::FileSystem &files, Screen &screen) {
    show(screen, text::banner);
    const std::string record_argument = common::argument(arguments, 0);
    const std::string image_argument = common::argument(arguments, 1);
    if (!names_record_and_image(record_argument, image_argument)) return abort_update(screen);
    const auto record = files.find_first_file(record_argument);
    const auto image = files.find_first_file(image_argument);
    // One missing file is enough to abort, with the same notice as a bad name; nothing has been
    // opened or created yet.
    if (!record || !image) return abort_update(screen);
    list_found_files(screen, record->name, image->name);

    // Comes before the files are opened; a pending break is first asked about below, once the copy
    // is made and its refusals are handled.
    common::defer_breaks();
    const std::unique_ptr<common::File> original = files.open_existing(record->path, common::Role::record_file);
    const WorkingCopy copy = make_working_copy(files, *original, image->path);
    // copy.file is used only past this switch, since both refusals return from inside it.
    switch (copy.refusal) {
    case CopyRefusal::input_is_working_copy: screen.line(text::input_is_working_copy); return 1;
    case CopyRefusal::working_copy_in_use:
        screen.line(text::working_copy_in_use);
        screen.note(working_copy_name, "another run holds its lock");
        return 1;
    case CopyRefusal::none: break;
    }
    common::end_if_break_requested();

    const format::WalkEnd end = patch_working_copy(*copy.file, files, image->path);
    // Closed before the result is printed, so an exception from closing leaves no completion line
    // on the screen.
    copy.file->close();
    switch (end) {
    case format::WalkEnd::end_record:
        screen.line("");
        screen.line(text::update_complete);
        return 0;
    case format::WalkEnd::rejected:
        screen.line("");
        screen.line(text::decode_aborted);
        return 1;
    // A walk that stops without an end record or a rejected one still counts as success, but
    // prints no closing line.
    default: return 0;
    }
}

} // namespace updater
