#pragma once
// Every fixed line that remint prints. Users and their scripts match these
// lines, so their wording and spelling, slips included, are part of the
// interface.
#include "program/copy_name.hpp"

#include <string_view>

namespace remint::text {

constexpr std::string_view banner[] = {
    "This program is remint updater.",
    "",
    "Writes an edited 128 KiB image back into a copy of its record file,",
    REMINT_COPY_NAME ", changing only data bytes and checksums.",
    "See remint --help for the options, such as -n to try a run first.",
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
// After the working copy's name.
constexpr std::string_view input_is_working_copy = " is one of the input files! Nothing written.";
constexpr std::string_view working_copy_in_use = " is in use by another run! Nothing written.";
constexpr std::string_view working_copy_not_a_file = " is no file to write the copy into! Nothing written.";

constexpr std::string_view version = "remint " UNMINT_REMINT_VERSION;
// Help: these lines, the option lines from the options table, then the tail.
constexpr std::string_view help_head[] = {
    "Usage: remint [options] ORIGINAL.sb7 MODIFIED.bin",
    "       remint --set ADDR=HEX[,ADDR=HEX...] [options] ORIGINAL.sb7",
    "Writes a changed flat image back into " REMINT_COPY_NAME ", a copy of the record",
    "file in the current folder in which only data bytes and checksums change.",
    "Both names are taken relative to the current folder; the last part of",
    "each may use * and ?.",
    "",
    "Options:",
};
constexpr std::string_view help_tail[] = {
    "",
    "Exit codes: 0 done, 1 refused or a record it cannot decode, 255 Ctrl-C,",
    "otherwise the code of the line \"Runtime error NNN at RRRR:OOOO.\"",
};

} // namespace remint::text
