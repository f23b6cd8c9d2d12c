/*
 * Prints remint's console messages, checks its two arguments by extension and makes the copy that
 * the update works on. The functions share no state beyond the fixed name of that copy. Both
 * refusals, abort_update and the name check in make_working_copy, end the process with exit code 1
 * instead of returning an error to the caller.
 */
#include "updater/front_end.hpp"

#include "common/console.hpp"

#include <cstdlib>

namespace updater {

using common::console_line;

void print_banner() {
    console_line("This program is remint updater.");
    console_line("");
    console_line("Writes a changed flat image back into a copy of its record file,");
    console_line("changing only data bytes and checksums.");
    console_line("Usage: remint original.sb7 modified.bin");
    console_line("Teamwork... zizadi! ;-)");
}

bool arguments_pass(std::string_view record_argument, std::string_view image_argument) {
    // Both spellings are searched as plain substrings: "a.SB7.old" passes as a record name, while
    // "a.Sb7" matches neither and fails.
    const auto holds = [](std::string_view text, std::string_view lower, std::string_view upper) {
        return text.find(lower) != std::string_view::npos || text.find(upper) != std::string_view::npos;
    };
    return holds(record_argument, ".sb7", ".SB7") && holds(image_argument, ".bin", ".BIN");
}

void abort_update() {
    console_line("");
    console_line("Update process aborted!");
    console_line("");
    console_line("File not found or sintax error! ");
    console_line("Use cmd like: remint.exe original.sb7 modified.bin");
    std::exit(1);
}

void print_listing(const std::string &record_name, const std::string &image_name) {
    console_line("All files found:");
    console_line(" " + record_name);
    console_line(" " + image_name);
    console_line("");
    console_line("Update process initiated ...... wait");
}

common::ByteFile make_working_copy(common::ByteFile &original, const std::string &image_path) {
    // Has to come before create: if the copy's name meant an input file, creating it could destroy
    // bytes still to be read.
    if (common::names_same_file(working_copy_name, original.name()) ||
        common::names_same_file(working_copy_name, image_path)) {
        console_line(std::string(working_copy_name) + " is one of the input files! Nothing written.");
        std::exit(1);
    }
    common::ByteFile working_copy = common::ByteFile::create(working_copy_name, common::Role::working_copy);
    working_copy.copy_from(original);
    return working_copy;
}

} // namespace updater
