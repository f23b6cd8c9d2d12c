#pragma once
// What Explorer's Properties show under Details for a program, read back
// from its resources by the calls Explorer itself uses (GetFileVersionInfo
// and VerQueryValue), and the manifest Windows reads when it starts it.
#include <optional>
#include <string>
#include <vector>

namespace windows_test {

// One image of the program's icon, as its resource holds it: the bytes
// an .ico file holds for that size.
struct IconImage {
    unsigned width = 0, height = 0;
    std::string bytes;
    bool loads = false; // whether Windows makes an icon of it
};

struct FileProperties {
    std::string file_description;
    std::string file_version; // from the fixed part, as Explorer shows it: "1.0.0.0"
    std::string product_name;
    std::string product_version;
    std::string copyright;
    std::string original_filename;
    std::string language;          // the system's name for it
    unsigned language_id = 0;      // of the strings shown, 0x0409 for U.S. English
    unsigned code_page = 0;        // of the strings shown, 1200 for Unicode
    std::string file_version_text; // the FileVersion string
    std::string manifest;          // empty when there is none
    std::vector<IconImage> icon;   // the first icon group's, the one Explorer shows; empty without one
};

// None when the file holds no version resource.
std::optional<FileProperties> read_file_properties(const std::string &path);

} // namespace windows_test
