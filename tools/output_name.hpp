#pragma once
// The name of the file a converter writes beside a file dropped on it.
#include <cstddef>
#include <string>
#include <string_view>

namespace converter {

// `input` up to the last "." of its file name, then `extension`
// ("ROM.SB7" and ".s37" give "ROM.s37"); a file name without "." is
// followed by the extension. The folder stays, so the file lands beside
// the input; the file name starts at `file_name_start`, after the folder
// part by the host's separators.
std::string output_name_beside(std::string_view input, std::size_t file_name_start, std::string_view extension);

} // namespace converter
