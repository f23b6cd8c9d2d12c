#pragma once
// Whether an image looks like an edit of its record file at all: the
// image of another record file changes most covered bytes, and bytes
// inserted into or deleted from the image in a hex editor's insert mode
// move everything after them. Pure: the image and a walk's findings in,
// facts out; report/ words them.
#include "format/record_findings.hpp"
#include "format/record_format.hpp"

#include <cstddef>
#include <cstdint>
#include <optional>

namespace remint {

// From address `from` on, the image holds the record file's bytes moved
// by `places`: up (bytes inserted) when positive, down (deleted) when
// negative. The bytes went in or out at an address from `earliest` to
// `from`: the bytes between are not covered, or the shift explains them
// as well as their own values do, so the image cannot tell where. The
// image and the findings are of one window.
struct ImageShift {
    int places;
    std::uint32_t from;
    std::uint32_t earliest;
};

struct ImageLikeness {
    std::uint64_t covered = 0; // addresses a record covers
    std::uint64_t changed = 0; // of those, where the image differs from the record file
    std::optional<ImageShift> shift;
    // Most covered bytes changed: more than this share of them.
    bool looks_like_another_file() const { return changed * 2 > covered; }
};

// Shifts of 1 to this many places are looked for.
constexpr int largest_shift = 16;

// Nothing is looked at unless the walk's own count of changed data bytes
// is a large share of the covered addresses, so an ordinary edit costs
// only that count.
std::optional<ImageLikeness> judge_image(const format::Image &image, const format::RecordFindings &findings);

// An image file of only `length` bytes (fewer than an image) read into
// the start of `image`: whether those bytes are the record file's moved
// down by the bytes it lacks, as deleting them in a hex editor leaves
// them. The bytes of `image` from `length` on are not looked at.
std::optional<ImageShift> judge_deletion(const format::Image &image, std::size_t length,
                                         const format::RecordFindings &findings);

} // namespace remint
