#include "host/path.hpp"

namespace host {

bool has_drive(std::string_view path) {
    return path.size() >= 2 && path[1] == ':' &&
           ((path[0] >= 'A' && path[0] <= 'Z') || (path[0] >= 'a' && path[0] <= 'z'));
}

// "C:rom.sb7" names rom.sb7 in drive C's current folder, so the drive is
// a folder part of its own.
std::size_t file_name_start(std::string_view path) {
    const std::size_t separator = path.find_last_of("\\/");
    if (separator != std::string_view::npos) return separator + 1;
    return has_drive(path) ? 2 : 0;
}

// A drive letter, a leading separator and a UNC or device prefix ("\\",
// "//", "\\?\") all leave the current folder.
bool is_absolute_path(std::string_view path) {
    return has_drive(path) || (!path.empty() && (path[0] == '\\' || path[0] == '/'));
}

} // namespace host
