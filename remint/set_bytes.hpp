#pragma once
// remint --set: the image it writes back is the record file's own, as
// unmint extracts it, with the bytes --set names put in, so that the copy
// is the one an extraction, an edit of those bytes and a write-back give.
#include "format/record_format.hpp"
#include "program/file_system.hpp"
#include "program/options.hpp"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

namespace remint {

struct SetImage {
    std::unique_ptr<format::Image> image;
    // Where --set names an address that no record holds, with the extraction
    // read to the record file's end: the lowest such and how many others.
    std::optional<std::uint32_t> first_not_held;
    std::size_t others_not_held = 0;
};

// The extraction of `records` into `window`, `fill` where no record
// reaches, with `set` put in where records hold its addresses. Where the
// walk stops before the file's end, the bytes past the stop are left to
// the patch's own report of it.
SetImage image_with_set_bytes(program::File &records, const format::ImageWindow &window, std::uint8_t fill,
                              const std::vector<program::SetByte> &set);

} // namespace remint
