#pragma once
// Every fixed line that remint prints. Users and their scripts match these
// lines, so their wording and spelling, slips included, are part of the
// interface.
#include "program/names.hpp"
#include "program/version.hpp"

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
    "Usage: remint [options] ORIGINAL MODIFIED.bin",
    "       remint --set ADDR=HEX[,ADDR=HEX...] [options] ORIGINAL",
    "Writes a changed flat image back into a copy of the record file ORIGINAL",
    "in which only data bytes and checksums change. ORIGINAL holds binary",
    "S-records (.sb7), text S-records (.s19, .s28, .s37, .srec, .mot) or Intel",
    "HEX (.hex); an extension counts in any case where the file system ignores",
    "case, else all in lower or all in upper case. The copy is " REMINT_COPY_NAME ", or",
    "for a text file \"updated\" and its extension in lower case (updated.hex).",
    "It goes into the current folder, or beside ORIGINAL when that is named in",
    "full, as a dropped file is. The last part of each name may use * and ?.",
    "",
    "Options:",
};
constexpr std::string_view help_tail[] = {
    "",
    "Exit codes: 0 done, 1 refused or a record it cannot decode, 255 Ctrl-C,",
    "otherwise the code of the line \"Runtime error NNN at RRRR:OOOO.\"",
};

} // namespace remint::text
