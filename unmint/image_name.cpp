/*
 * Replaces what follows the file name's first dot: a.b/ROM.V1.S19, searched from 4, gives
 * a.b/ROM.bin.
 */
#include "unmint/image_name.hpp"

namespace unmint {

std::string image_name_for(std::string_view record_name, std::size_t file_name_start) {
    const std::size_t dot = record_name.find('.', file_name_start);
    if (dot == std::string_view::npos) return std::string(record_name) + ".bin";
    return std::string(record_name.substr(0, dot + 1)) + "bin";
}

} // namespace unmint
