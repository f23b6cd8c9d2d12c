#pragma once
#include <cstddef>
#include <string>
#include <string_view>

namespace unmint {

// The record file's path up to the first "." of its file name, then "bin";
// a file name without "." gets ".bin". Folder and letter case stay, so the
// image lands beside the record file. The file name starts at
// `file_name_start`, after the folder part by the host's separators.
std::string image_name_for(std::string_view record_name, std::size_t file_name_start);

} // namespace unmint
