#pragma once
// Every fixed line that unmint prints. Their wording and spelling, slips
// included, are kept on purpose: users and their scripts match them.
#include <string_view>

namespace extractor::text {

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
// Around the image name.
constexpr std::string_view image_is_record_file[] = {"The image name ",
                                                     " is the record file itself! Nothing written."};

} // namespace extractor::text
