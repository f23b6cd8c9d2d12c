/*
 * Swaps a path's extension while keeping its folder.
 */
#include "tools/output_name.hpp"

namespace converter {

std::string output_name_beside(std::string_view input, std::size_t file_name_start, std::string_view extension) {
    const std::size_t dot = input.rfind('.');
    // A dot before `file_name_start` belongs to a folder name, so "a.b/ROM" is kept whole.
    const std::size_t end = dot == std::string_view::npos || dot < file_name_start ? input.size() : dot;
    return std::string(input.substr(0, end)) + std::string(extension);
}

} // namespace converter
