/*
 * Replaces the file name from its first dot on: dir.x/rec.a.sb7 becomes dir.x/rec.bin, as the
 * search skips the folder part.
 */
#include "extractor/image_name.hpp"

#include "common/path.hpp"

namespace extractor {

std::string image_name_for(std::string_view record_name) {
    const std::size_t dot = record_name.find('.', common::file_name_start(record_name));
    if (dot == std::string_view::npos) return std::string(record_name) + ".bin";
    return std::string(record_name.substr(0, dot + 1)) + "bin";
}

} // namespace extractor
