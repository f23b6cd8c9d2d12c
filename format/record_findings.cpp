#include "format/record_findings.hpp"

#include "format/record_changes.hpp"

#include <algorithm>
#include <bitset>
#include <cstring>

namespace format {

namespace {

constexpr std::uint64_t all_bits = ~std::uint64_t{0};

} // namespace

RecordFindings::RecordFindings(Watch watch, const ImageWindow &window) : window_(window) {
    if (watch == Watch::checksums) return;
    const auto size = static_cast<std::size_t>(window.size);
    words_ = (size + 63) / 64;
    covered_.reset(new std::uint64_t[words_]());
    // The places past the image's end count as covered, so that a look at
    // a word's bits never takes them for open places.
    if (size % 64 != 0) covered_[words_ - 1] = all_bits << (size % 64);
    open_words_ = words_;
    keeps_source_ = watch == Watch::everything;
    if (!keeps_source_) return;
    source_pages_.resize((size + shadow_page - 1) / shadow_page);
    own_pages_.resize(source_pages_.size());
}

RecordFindings::RecordFindings(Watch watch, const Image &reference) : RecordFindings(watch, reference.window()) {
    reference_ = reference.data();
    for (std::size_t page = 0; page < source_pages_.size(); ++page)
        source_pages_[page] = reference_ + page * shadow_page;
}

namespace {

// Calls visit(word_index, mask) for the words of a bit per address that
// hold the addresses from `address` on, `length` of them, until it
// returns false. The masks of the first and the last word are made once,
// those between hold every bit.
template <class Visit> void for_each_word(std::uint32_t address, std::size_t length, Visit &&visit) {
    if (length == 0) return;
    const std::size_t last_address = address + length - 1;
    const std::size_t first = address / 64, last = last_address / 64;
    // Addresses 60 to 69 give a head of bits 60 to 63 in word 0 and a tail of bits 0 to 5 in word
    // 1. Within a single word the bits common to both masks are the range.
    const std::uint64_t head = all_bits << (address % 64), tail = all_bits >> (63 - last_address % 64);
    if (first == last) {
        visit(first, head & tail);
        return;
    }
    if (!visit(first, head)) return;
    for (std::size_t word = first + 1; word < last; ++word)
        if (!visit(word, all_bits)) return;
    visit(last, tail);
}

} // namespace

bool RecordFindings::all_covered(std::uint32_t address, std::size_t length) const {
    // Once every word is full no lookup is needed. An empty range also counts as covered.
    if (open_words_ == 0) return true;
    bool all = true;
    for_each_word(address, length, [&](std::size_t word, std::uint64_t mask) {
        all = (covered_[word] & mask) == mask;
        return all;
    });
    return all;
}

bool RecordFindings::any_covered(std::uint32_t address, std::size_t length) const {
    bool any = false;
    for_each_word(address, length, [&](std::size_t word, std::uint64_t mask) {
        any = (covered_[word] & mask) != 0;
        return !any;
    });
    return any;
}

void RecordFindings::cover(std::uint32_t address, std::size_t length) {
    for_each_word(address, length, [&](std::size_t word, std::uint64_t mask) {
        // Only the step from open to full lowers open_words_, so covering a full word again does
        // not count it twice.
        const bool was_open = covered_[word] != ~std::uint64_t{0};
        covered_[word] |= mask;
        open_words_ -= was_open && covered_[word] == ~std::uint64_t{0};
        return true;
    });
}

std::uint64_t RecordFindings::covered_count() const {
    if (!covered_) return 0;
    std::uint64_t count = 0;
    for (std::size_t word = 0; word < words_; ++word) count += std::bitset<64>(covered_[word]).count();
    return count - (64 * words_ - static_cast<std::size_t>(window_.size));
}

void RecordFindings::note_capture(RecordPosition position, const RecordScan &record) {
    capture->note_data_record(position, record);
}

bool RecordFindings::source_holds(std::uint32_t place, const std::uint8_t *data, std::size_t length) const {
    // A record's data span at most two pages; within one, a single compare.
    const std::size_t first = place % shadow_page;
    const std::uint8_t *page = source_pages_[place / shadow_page];
    if (first + length <= shadow_page) return std::memcmp(page + first, data, length) == 0;
    return across_pages(place, data, length);
}

bool RecordFindings::across_pages(std::uint32_t place, const std::uint8_t *data, std::size_t length) const {
    const std::size_t first = place % shadow_page, piece = shadow_page - first;
    return std::memcmp(source_pages_[place / shadow_page] + first, data, piece) == 0 &&
           std::memcmp(source_pages_[place / shadow_page + 1], data + piece, length - piece) == 0;
}

void RecordFindings::keep_source(std::uint32_t place, const std::uint8_t *data, std::size_t length,
                                 bool as_reference) {
    const std::size_t first = place % shadow_page;
    if (first + length <= shadow_page) return keep_in_page(place, data, length, as_reference);
    const std::size_t piece = shadow_page - first;
    keep_in_page(place, data, piece, as_reference);
    keep_in_page(place + static_cast<std::uint32_t>(piece), data + piece, length - piece, as_reference);
}

void RecordFindings::keep_in_page(std::uint32_t place, const std::uint8_t *data, std::size_t length,
                                  bool as_reference) {
    const std::size_t page = place / shadow_page;
    std::unique_ptr<std::uint8_t[]> &own = own_pages_[page];
    if (!own) {
        if (reference_ && (as_reference || std::memcmp(reference_ + place, data, length) == 0)) return;
        own.reset(new std::uint8_t[shadow_page]);
        const std::size_t start = page * shadow_page;
        if (reference_)
            std::memcpy(own.get(), reference_ + start,
                        std::min(shadow_page, static_cast<std::size_t>(window_.size) - start));
        source_pages_[page] = own.get();
    }
    std::memcpy(own.get() + place % shadow_page, data, length);
}

void RecordFindings::note_data(RecordPosition position, const RecordScan &record, bool as_reference) {
    const std::uint32_t place = record.place;
    const std::size_t length = record.data_present;
    const bool covered_before = all_covered(place, length);
    if (keeps_source_) {
        // Most files set each place once, or again with the same value: one
        // wide compare with the shadow settles that.
        if (covered_before && source_holds(place, record.data, length)) return;
        if (covered_before || any_covered(place, length)) note_contradictions(position, record);
        // Data the reference holds need no page of their own, unless one
        // is kept where they lie already.
        if (!as_reference || !reference_ || own_pages_[place / shadow_page] ||
            own_pages_[(place + length - 1) / shadow_page])
            keep_source(place, record.data, length, as_reference);
    }
    if (!covered_before) cover(place, length);
}

std::uint64_t RecordFindings::covered_changes(const Image &image) const {
    std::uint64_t count = 0;
    const std::uint8_t *bytes = image.data();
    for (std::size_t page = 0; page < source_pages_.size(); ++page) {
        const std::size_t start = page * shadow_page, end = std::min(start + shadow_page, image.size());
        const std::uint8_t *source = source_pages_[page];
        // A page read from the image itself, as the reference, differs
        // nowhere; one without a source holds no covered place.
        if (!source || source == bytes + start) continue;
        for (std::size_t at = start; at < end; ++at)
            count += covered(static_cast<std::uint32_t>(at)) && bytes[at] != source[at - start];
    }
    return count;
}

void RecordFindings::note_wrong_checksum(RecordPosition position, std::uint8_t found, std::uint8_t expected) {
    if (wrong_checksums.count < wrong_positions_listed) wrong_checksums.positions[wrong_checksums.count] = position;
    if (wrong_checksums.count++ > 0) return;
    wrong_checksums.first_position = position;
    wrong_checksums.found = found;
    wrong_checksums.expected = expected;
}

void RecordFindings::note_contradictions(RecordPosition position, const RecordScan &record) {
    for (std::size_t i = 0; i < record.data_present; ++i) {
        const std::uint32_t at = record.place + static_cast<std::uint32_t>(i);
        const std::uint64_t bit = std::uint64_t{1} << (at % 64);
        if (!covered(at) || source_byte(at) == record.data[i]) continue;
        if (!contradicted_) contradicted_.reset(new std::uint64_t[words_]());
        if (contradicted_[at / 64] & bit) continue;
        contradicted_[at / 64] |= bit;
        if (contradictions.addresses++ == 0) {
            contradictions.first_address = record.load_address + static_cast<std::uint32_t>(i);
            contradictions.second_position = position;
        }
    }
}

namespace {

// The places no record covers, and how many of them hold 0x00 and 0xFF.
struct UncoveredBytes {
    std::size_t count = 0, zeros = 0, ones = 0;
};

// Images come from the extraction, so the fill is nearly always 0x00 or
// 0xFF and holds most uncovered bytes: a whole uncovered word of places
// of one of them is counted at once.
UncoveredBytes uncovered_bytes(const RecordFindings &findings, const Image &image) {
    const std::uint8_t *bytes = image.data();
    std::uint8_t zero_word[64], ones_word[64];
    std::memset(zero_word, 0x00, sizeof zero_word);
    std::memset(ones_word, 0xFF, sizeof ones_word);
    UncoveredBytes uncovered;
    const std::size_t words = (static_cast<std::size_t>(findings.window().size) + 63) / 64;
    for (std::size_t word = 0; word < words; ++word) {
        const std::uint64_t set = findings.covered_bits(word);
        if (set == all_bits) continue;
        const std::uint8_t *at = bytes + word * 64;
        if (set == 0 && (std::memcmp(at, zero_word, 64) == 0 || std::memcmp(at, ones_word, 64) == 0)) {
            uncovered.count += 64;
            (at[0] == 0 ? uncovered.zeros : uncovered.ones) += 64;
            continue;
        }
        for (std::size_t i = 0; i < 64; ++i)
            if (!(set >> i & 1)) {
                ++uncovered.count;
                uncovered.zeros += at[i] == 0x00;
                uncovered.ones += at[i] == 0xFF;
            }
    }
    return uncovered;
}

// The fill the lost edits are told against (see LostEdits), and whether
// the image looks made with the other fill than the one given. The full
// tally of the uncovered bytes is built only when neither fill is the
// most common there.
void choose_fill(const RecordFindings &findings, const Image &image, const UncoveredBytes &uncovered,
                 std::optional<std::uint8_t> known_fill, RecordFindings::LostEdits &lost) {
    using LostEdits = RecordFindings::LostEdits;
    if (known_fill == 0x00 || known_fill == 0xFF) {
        lost.fill = *known_fill;
        const std::size_t other = *known_fill == 0x00 ? uncovered.ones : uncovered.zeros;
        if (10 * other > 9 * uncovered.count)
            lost.looks_made_with =
                LostEdits::OtherFill{static_cast<std::uint8_t>(*known_fill ^ 0xFF), other, uncovered.count};
        return;
    }
    const std::size_t fill_count = std::max(uncovered.zeros, uncovered.ones);
    lost.fill = uncovered.ones > uncovered.zeros ? 0xFF : 0x00;
    if (2 * fill_count > uncovered.count) return;
    const std::uint8_t *bytes = image.data();
    std::size_t tally[256] = {};
    for (std::uint32_t a = 0; a < image.size(); ++a)
        if (!findings.covered(a)) ++tally[bytes[a]];
    if (*std::max_element(tally + 1, tally + 0xFF) > fill_count) lost.fill = std::nullopt;
}

// The ranges of the lost edits, as addresses: the first `ranges_listed`,
// and how many more.
void list_lost_ranges(const RecordFindings &findings, const Image &image, std::size_t ranges_listed,
                      RecordFindings::LostEdits &lost) {
    const std::uint8_t *bytes = image.data();
    const std::size_t size = image.size();
    // As lost.lost(), with the fill's test taken out of the walk.
    const std::uint8_t fill = lost.fill.value_or(0x00);
    const bool without_fill = !lost.fill;
    const auto lost_at = [&](std::uint32_t a) {
        return !findings.covered(a) && bytes[a] != fill && (!without_fill || bytes[a] != 0xFF);
    };
    // A whole uncovered word of the fill, or without one of either, is
    // passed over at once.
    std::uint8_t fill_word[64], ones_word[64];
    std::memset(fill_word, fill, sizeof fill_word);
    std::memset(ones_word, 0xFF, sizeof ones_word);
    const auto passed_word = [&](const std::uint8_t *at) {
        return std::memcmp(at, fill_word, 64) == 0 || (without_fill && std::memcmp(at, ones_word, 64) == 0);
    };
    for (std::uint32_t a = 0; a < size;) {
        const std::uint64_t set = findings.covered_bits(a / 64);
        if (a % 64 == 0 && (set == all_bits || (set == 0 && passed_word(bytes + a)))) {
            a += 64;
            continue;
        }
        if (!lost_at(a)) {
            ++a;
            continue;
        }
        std::uint32_t last = a;
        while (last + 1 < size && lost_at(last + 1)) ++last;
        if (lost.ranges.size() < ranges_listed)
            lost.ranges.push_back({findings.window().base + a, findings.window().base + last});
        else
            ++lost.more_ranges;
        a = last + 1;
    }
}

} // namespace

RecordFindings::LostEdits RecordFindings::lost_edits(const Image &image, std::size_t ranges_listed,
                                                     std::optional<std::uint8_t> known_fill) const {
    LostEdits lost;
    const UncoveredBytes uncovered = uncovered_bytes(*this, image);
    if (uncovered.count == 0) return lost;
    choose_fill(*this, image, uncovered, known_fill, lost);
    lost.count = uncovered.count - (!lost.fill           ? uncovered.zeros + uncovered.ones
                                    : *lost.fill == 0xFF ? uncovered.ones
                                                         : uncovered.zeros);
    if (lost.count > 0) list_lost_ranges(*this, image, ranges_listed, lost);
    return lost;
}

} // namespace format
