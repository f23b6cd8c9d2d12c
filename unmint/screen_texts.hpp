#pragma once
// Every fixed line that unmint prints. Users and their scripts match these
// lines, so their wording and spelling, slips included, are part of the
// interface.
#include "program/version.hpp"

#include <string_view>

namespace unmint::text {

constexpr std::string_view banner[] = {
    "unmint - record file to image extractor",
    "The Best Convertional Program *.sb7 to *.bin",
};
constexpr std::string_view usage = "Usage: unmint.exe <*.sb7 file>";
constexpr std::string_view fill_prompt[] = {
    "Input : 1 - 00",
    "        2 - FF",
    "        Q - Quit",
};
constexpr std::string_view please_wait = "Please wait !!! ";
constexpr std::string_view source_error = "Error in sourse file";
constexpr std::string_view version = "unmint " UNMINT_REMINT_VERSION;
// Help: these lines, the option lines from the options table, then the tail.
constexpr std::string_view help_head[] = {
    "Usage: unmint [options] FILE",
    "Turns a record file into a flat image of 131,072 bytes, with a fill byte",
    "wherever no record puts one. FILE holds binary S-records (.sb7), text",
    "S-records (.s19, .s28, .s37, .srec, .mot) or Intel HEX (.hex), told apart",
    "by the content. The image is written beside FILE, named like it up to the",
    "first \".\" of its name, then \"bin\"; a name of more than one \".\" is said.",
    "With --base and --size the image starts at another address and has",
    "another length.",
    "",
    "Options:",
};
constexpr std::string_view help_tail[] = {
    "",
    "At the prompt press 1 for 0x00, 2 for 0xFF or Q to quit; from a pipe the",
    "first of these bytes decides.",
    "Exit codes: 0 done or quit, 1 usage or a record file it rejects, 255",
    "Ctrl-C, otherwise the code of the line \"Runtime error NNN at RRRR:OOOO.\"",
};
// Around the image name.
constexpr std::string_view image_is_record_file[] = {"The image name ",
                                                     " is the record file itself! Nothing written."};
constexpr std::string_view image_is_standard_stream[] = {"The image name ",
                                                         " is where messages go! Nothing written."};

} // namespace unmint::text
