/*
 * Answers path questions from '/' alone, without touching the disk.
 */
#include "host/path.hpp"

namespace host {

std::size_t file_name_start(std::string_view path) {
    const std::size_t slash = path.rfind('/');
    // "a/b" gives 2; "a/" also gives 2, an empty name.
    return slash == std::string_view::npos ? 0 : slash + 1;
}

bool is_absolute_path(std::string_view path) { return !path.empty() && path[0] == '/'; }

bool has_drive(std::string_view) { return false; }

} // namespace host
