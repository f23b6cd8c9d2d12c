#pragma once
#include <cstddef>
#include <string_view>

namespace host {

// Where the file name begins in a path: after its last directory separator.
std::size_t file_name_start(std::string_view path);

// A path that does not start from the current folder.
bool is_absolute_path(std::string_view path);

// A path that starts with a drive ("C:"), which a prompt changes to, with
// its folder, by `cd /d`; none on hosts without drives.
bool has_drive(std::string_view path);

} // namespace host
