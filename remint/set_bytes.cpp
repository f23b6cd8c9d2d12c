#include "remint/set_bytes.hpp"

#include "format/record_findings.hpp"
#include "program/extract_file.hpp"

#include <algorithm>

namespace remint {

SetImage image_with_set_bytes(program::File &records, const format::ImageWindow &window, std::uint8_t fill,
                              const std::vector<program::SetByte> &set) {
    SetImage made;
    made.image = std::make_unique<format::Image>(window);
    made.image->fill(fill);
    // Which places a record holds is all the extraction must tell: the
    // patch walk that follows finds the rest.
    format::RecordFindings coverage(format::RecordFindings::Watch::coverage, window);
    const bool whole = format::walked_all(program::extract_file(records, *made.image, &coverage).end);
    for (const program::SetByte &byte : set) {
        if (window.holds(byte.address, 1) && coverage.covered(byte.address - window.base)) {
            (*made.image)[byte.address - window.base] = byte.value;
        } else if (whole) {
            if (!made.first_not_held)
                made.first_not_held = byte.address;
            else
                ++made.others_not_held;
            made.first_not_held = std::min(*made.first_not_held, byte.address);
        }
    }
    return made;
}

} // namespace remint
