#include "remint/image_likeness.hpp"

namespace remint {

namespace {

// Below one changed byte in eight covered ones neither a wrong image nor
// a shift is possible (a shift changes nearly every byte after it, and a
// shift near the end is too short to tell from an edit).
constexpr std::uint64_t share_worth_a_look = 8;
// A shift needs this many telling addresses behind it, and this share of
// them must agree, so that other edits in the moved part do not hide it.
constexpr std::uint64_t least_telling = 32;
constexpr std::uint64_t agreeing_percent = 90;

// The image's byte at `address` would be the record file's byte at
// `address - places` if that many bytes were inserted before it. Only
// addresses where both are covered and the two record bytes differ tell
// anything: a run of one repeated byte matches every shift.
bool telling(const format::RecordFindings &findings, std::int64_t address, int places) {
    const std::int64_t source = address - places;
    if (source < 0 || source >= static_cast<std::int64_t>(format::image_size)) return false;
    const auto at = static_cast<std::uint32_t>(address), from = static_cast<std::uint32_t>(source);
    return findings.covered(at) && findings.covered(from) && findings.source_byte(at) != findings.source_byte(from);
}

// A shift over at least the share of the image that the look needs shows
// in a sample of the telling addresses; an image of another file matches
// only one sampled byte in 256, so nearly every shift is ruled out here.
constexpr std::uint32_t sample_step = 61;
constexpr std::uint64_t sampled_share = 16;

bool worth_a_full_look(const format::Image &image, const format::RecordFindings &findings, int places) {
    std::uint64_t sampled = 0, moved = 0;
    for (std::int64_t a = 0; a < static_cast<std::int64_t>(format::image_size); a += sample_step) {
        if (!telling(findings, a, places)) continue;
        ++sampled;
        moved += image[static_cast<std::size_t>(a)] == findings.source_byte(static_cast<std::uint32_t>(a - places));
    }
    return moved * sampled_share >= sampled && moved > 0;
}

// The address from which the image is best explained as moved by
// `places` and below which as unchanged, if the moved part holds.
std::optional<ImageShift> shift_by(const format::Image &image, const format::RecordFindings &findings, int places) {
    const auto unchanged = [&](std::uint32_t a) { return image[a] == findings.source_byte(a); };
    const auto moved = [&](std::uint32_t a) {
        return image[a] == findings.source_byte(static_cast<std::uint32_t>(static_cast<std::int64_t>(a) - places));
    };
    std::uint64_t unchanged_in_all = 0;
    for (std::int64_t a = 0; a < static_cast<std::int64_t>(format::image_size); ++a)
        if (telling(findings, a, places)) unchanged_in_all += unchanged(static_cast<std::uint32_t>(a));
    // From the top down: the telling addresses from `a` on, those of them
    // that the shift explains, and those that are unchanged.
    std::uint64_t above = 0, moved_above = 0, unchanged_above = 0, best_score = 0;
    std::uint64_t best_above = 0, best_moved = 0;
    std::uint32_t best = 0;
    for (std::int64_t a = static_cast<std::int64_t>(format::image_size) - 1; a >= 0; --a) {
        if (!telling(findings, a, places)) continue;
        const auto at = static_cast<std::uint32_t>(a);
        ++above;
        moved_above += moved(at);
        unchanged_above += unchanged(at);
        const std::uint64_t score = moved_above + unchanged_in_all - unchanged_above;
        if (moved(at) && score >= best_score) {
            best_score = score;
            best = at;
            best_above = above;
            best_moved = moved_above;
        }
    }
    if (best_above < least_telling || best_moved * 100 < best_above * agreeing_percent) return std::nullopt;
    // Where the change begins: below the first moved byte, down through
    // bytes that are changed or that the shift explains as well (runs, and
    // the inserted bytes themselves), to the first unchanged byte that the
    // shift does not explain.
    std::uint32_t from = best;
    for (std::uint32_t a = best; a-- > 0;) {
        if (!findings.covered(a)) continue;
        const std::int64_t source = static_cast<std::int64_t>(a) - places;
        const bool explained = source >= 0 && source < static_cast<std::int64_t>(format::image_size) &&
                               findings.covered(static_cast<std::uint32_t>(source)) &&
                               image[a] == findings.source_byte(static_cast<std::uint32_t>(source));
        if (unchanged(a) && !explained) break;
        if (!unchanged(a)) from = a;
    }
    return ImageShift{places, from};
}

} // namespace

std::optional<ImageLikeness> judge_image(const format::Image &image, const format::RecordFindings &findings) {
    const std::uint64_t covered = findings.covered_count();
    if (covered == 0 || findings.changed_data_bytes * share_worth_a_look < covered) return std::nullopt;
    ImageLikeness likeness;
    likeness.covered = covered;
    for (std::uint32_t a = 0; a < format::image_size; ++a)
        likeness.changed += findings.covered(a) && image[a] != findings.source_byte(a);
    // The shift that holds from the lowest address explains the most.
    for (int places = 1; places <= largest_shift; ++places)
        for (const int signed_places : {places, -places}) {
            if (!worth_a_full_look(image, findings, signed_places)) continue;
            const auto shift = shift_by(image, findings, signed_places);
            if (shift && (!likeness.shift || shift->from < likeness.shift->from)) likeness.shift = shift;
        }
    return likeness;
}

} // namespace remint
