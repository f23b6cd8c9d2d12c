#include "remint/image_likeness.hpp"

#include <algorithm>
#include <limits>

namespace remint {

namespace {

// Below one changed byte in eight covered ones no image is judged: an
// ordinary edit then costs only the walk's own count.
constexpr std::uint64_t share_worth_a_look = 8;
// A shift must explain this many telling addresses from where it starts,
// and this share of the telling addresses there, so that other edits in
// the moved part do not hide it and a short edit does not pass for one.
// Three bytes that agree with one of the shifts by chance come once in
// half a million edits of three bytes.
constexpr std::uint64_t least_agreeing = 3;
constexpr std::uint64_t agreeing_percent = 90;

// The image's byte at `address` would be the record file's byte at
// `address - places` if that many bytes were inserted before it. Only
// addresses where both are covered and the two record bytes differ tell
// anything: a run of one repeated byte matches every shift, and a byte no
// record gives holds the fill, which an edit that blanks bytes leaves too.
bool telling(const format::RecordFindings &findings, std::int64_t address, int places) {
    const std::int64_t source = address - places;
    if (source < 0 || source >= static_cast<std::int64_t>(findings.window().size)) return false;
    const auto at = static_cast<std::uint32_t>(address), from = static_cast<std::uint32_t>(source);
    return findings.covered(at) && findings.covered(from) && findings.source_byte(at) != findings.source_byte(from);
}

std::uint8_t moved_source(const format::RecordFindings &findings, std::uint32_t address, int places) {
    return findings.source_byte(static_cast<std::uint32_t>(static_cast<std::int64_t>(address) - places));
}

// Whether the image's byte at `address` is the covered record byte that
// the shift moves there, whether or not the two record bytes differ.
bool explains(const format::Image &image, const format::RecordFindings &findings, std::uint32_t address,
              int places) {
    const std::int64_t source = static_cast<std::int64_t>(address) - places;
    return source >= 0 && source < static_cast<std::int64_t>(image.size()) &&
           findings.covered(static_cast<std::uint32_t>(source)) &&
           image[address] == findings.source_byte(static_cast<std::uint32_t>(source));
}

// Calls visit(a) for each covered address from `end - 1` down to `first`;
// a word of 64 addresses that holds none costs one test.
template <class Visit>
void for_covered_downwards(const format::RecordFindings &findings, std::uint32_t first, std::uint32_t end,
                           Visit &&visit) {
    for (std::uint32_t word = (end + 63) / 64; word-- > first / 64;) {
        const std::uint64_t bits = findings.covered_bits(word);
        if (bits == 0) continue;
        for (std::uint32_t a = std::min(word * 64 + 64, end); a-- > std::max(word * 64, first);)
            if (bits >> (a % 64) & 1) visit(a);
    }
}

// A shift over much of the image shows in a sample of its telling
// addresses; an image of another file matches only one sampled byte in
// 256, so nearly every shift is ruled out here. A sample of few telling
// addresses may miss a short shift altogether, so it rules nothing out.
constexpr std::uint32_t sample_step = 61;
constexpr std::uint64_t sampled_share = 16;
constexpr std::uint64_t least_sampled = 16;

bool worth_a_full_look(const format::Image &image, const format::RecordFindings &findings, std::uint32_t first,
                       int places) {
    std::uint64_t sampled = 0, moved = 0;
    for (std::uint32_t a = first; a < image.size(); a += sample_step) {
        if (!telling(findings, a, places)) continue;
        ++sampled;
        moved += image[a] == moved_source(findings, a, places);
    }
    return sampled < least_sampled || moved * sampled_share >= sampled;
}

// Whether the image's first `length` bytes are best explained as moved by
// `places` from some changed byte at or above `first` (the first changed
// covered byte) on and as unchanged below it, and from where.
std::optional<ImageShift> shift_by(const format::Image &image, std::size_t length,
                                   const format::RecordFindings &findings, std::uint32_t first, int places) {
    const auto unchanged = [&](std::uint32_t a) { return image[a] == findings.source_byte(a); };
    const auto moved = [&](std::uint32_t a) { return image[a] == moved_source(findings, a, places); };
    // From the top down: the telling addresses from `a` on, those of them
    // that the shift explains, and those that are unchanged. Below `first`
    // every covered byte is unchanged, so the start that explains the most
    // is where the moved ones above outnumber the unchanged ones most.
    std::uint64_t above = 0, moved_above = 0, unchanged_above = 0, best_above = 0, best_moved = 0;
    std::int64_t best_score = std::numeric_limits<std::int64_t>::min();
    std::uint32_t best = 0;
    for_covered_downwards(findings, first, static_cast<std::uint32_t>(length), [&](std::uint32_t a) {
        if (!telling(findings, a, places)) return;
        const bool is_moved = moved(a);
        ++above;
        moved_above += is_moved;
        unchanged_above += unchanged(a);
        const std::int64_t score =
            static_cast<std::int64_t>(moved_above) - static_cast<std::int64_t>(unchanged_above);
        if (is_moved && score >= best_score) {
            best_score = score;
            best = a;
            best_above = above;
            best_moved = moved_above;
        }
    });
    if (best_moved < least_agreeing || best_moved * 100 < best_above * agreeing_percent) return std::nullopt;
    // Where the change begins: below the first moved byte, down through
    // bytes that are changed or that the shift explains as well (runs, and
    // the inserted bytes themselves) and past addresses no record covers,
    // to the first unchanged byte that the shift does not explain.
    ImageShift shift{places, best, 0};
    for (std::uint32_t a = best; a-- > 0;) {
        if (!findings.covered(a)) continue;
        if (unchanged(a) && !explains(image, findings, a, places)) {
            shift.earliest = a + 1;
            break;
        }
        if (!unchanged(a)) shift.from = a;
    }
    return shift;
}

// A shift found by place, told by address.
ImageShift at_addresses(ImageShift shift, const format::ImageWindow &window) {
    shift.from += window.base;
    shift.earliest += window.base;
    return shift;
}

// The lowest covered place where the image's first `length` bytes
// differ from the record file's.
std::optional<std::uint32_t> first_changed(const format::Image &image, std::size_t length,
                                           const format::RecordFindings &findings) {
    for (std::uint32_t a = 0; a < length; ++a)
        if (findings.covered(a) && image[a] != findings.source_byte(a)) return a;
    return std::nullopt;
}

} // namespace

std::optional<ImageLikeness> judge_image(const format::Image &image, const format::RecordFindings &findings) {
    const std::uint64_t covered = findings.covered_count();
    if (covered == 0 || findings.changed_data_bytes * share_worth_a_look < covered) return std::nullopt;
    ImageLikeness likeness;
    likeness.covered = covered;
    likeness.changed = findings.covered_changes(image);
    const std::optional<std::uint32_t> first = first_changed(image, image.size(), findings);
    if (!first) return likeness;
    // The shift that holds from the lowest address explains the most.
    for (int places = 1; places <= largest_shift; ++places)
        for (const int signed_places : {places, -places}) {
            if (!worth_a_full_look(image, findings, *first, signed_places)) continue;
            const auto shift = shift_by(image, image.size(), findings, *first, signed_places);
            if (shift && (!likeness.shift || shift->from < likeness.shift->from)) likeness.shift = shift;
        }
    if (likeness.shift) likeness.shift = at_addresses(*likeness.shift, image.window());
    return likeness;
}

std::optional<ImageShift> judge_deletion(const format::Image &image, std::size_t length,
                                         const format::RecordFindings &findings) {
    if (length >= image.size()) return std::nullopt;
    const std::optional<std::uint32_t> first = first_changed(image, length, findings);
    if (!first) return std::nullopt;
    const auto shift = shift_by(image, length, findings, *first, -static_cast<int>(image.size() - length));
    if (!shift) return std::nullopt;
    return at_addresses(*shift, image.window());
}

} // namespace remint
