#pragma once
// Every fixed line that remint prints. Their wording and spelling, slips
// included, are kept on purpose: users and their scripts match them.
#include <string_view>

namespace updater::text {

constexpr std::string_view banner[] = {
    "This program is remint updater.",
    "",
    "Writes a changed flat image back into a copy of its record file,",
    "changing only data bytes and checksums.",
    "Usage: remint original.sb7 modified.bin",
    "Teamwork... zizadi! ;-)",
};
constexpr std::string_view abort_notice[] = {
    "",
    "Update process aborted!",
    "",
    "File not found or sintax error! ",
    "Use cmd like: remint.exe original.sb7 modified.bin",
};
constexpr std::string_view all_files_found = "All files found:";
constexpr std::string_view found_name_indent = " ";
constexpr std::string_view update_initiated = "Update process initiated ...... wait";
constexpr std::string_view update_complete = "Update process complete!";
constexpr std::string_view decode_aborted = "Internal error! Decode process aborted!";
constexpr std::string_view input_is_working_copy = "updated.sb7 is one of the input files! Nothing written.";
constexpr std::string_view working_copy_in_use = "updated.sb7 is in use by another run! Nothing written.";

} // namespace updater::text
