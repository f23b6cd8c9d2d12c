#pragma once
#include "format/record_format.hpp"
#include "program/file_system.hpp"

#include <optional>
#include <string>

namespace unmint {

// An existing image that the record file cannot give again (it differs
// from the extraction with either fill, so it holds the user's edits) is
// copied to NAME~, or to the next free NAME.~N~ when NAME~ holds other
// bytes; returns where it went. `image` is the extraction with `fill`.
std::optional<std::string> keep_edited_image(program::FileSystem &files, const std::string &image_name,
                                             const format::Image &image, std::uint8_t fill,
                                             const std::string &record_name);

} // namespace unmint
