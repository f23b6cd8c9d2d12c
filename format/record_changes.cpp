/*
 * Collects what a patch alters in each record and turns that, together with the findings, into a
 * coverage map of the image window. A RecordCapture is filled first, through note_holder and
 * note_patch; coverage_of then reads it, so a map drawn earlier would miss later changes. Inside,
 * arrays are indexed by place, the distance from the window's base, while ranges and listed bytes
 * carry full addresses.
 */
#include "format/record_changes.hpp"

#include <algorithm>
#include <utility>

namespace format {

RecordCapture::RecordCapture(Keep keep, const ImageWindow &window) : keep_changes_(keep.changes) {
    const auto size = static_cast<std::size_t>(window.size);
    if (keep.holders) {
        holders_.reset(new std::int32_t[size]);
        // -1 marks a place no record holds, since 0 is a valid index into held_records_.
        std::fill_n(holders_.get(), size, -1);
    }
    if (!keep.map) return;
    starts_.reset(new std::uint32_t[size]());
    // One bit per place, rounded up to whole words: 100 places take (100 + 63) / 64 = 2 words.
    changed_.reset(new std::uint64_t[(size + 63) / 64]());
}

// Needs the holders array, so the capture must have been built with keep.holders. A later record
// overwrites the places of an earlier one, leaving the last in file order as holder.
void RecordCapture::note_holder(RecordPosition position, const RecordScan &record) {
    std::fill_n(holders_.get() + record.place, record.data_present,
                static_cast<std::int32_t>(held_records_.size()));
    // Pushed after the fill, which used the size before the push as this record's index.
    held_records_.push_back({position, record.load_address, record.data_present});
}

void RecordCapture::note_patch(std::uint64_t record_offset, const RecordScan &record, const std::uint8_t *wanted,
                               std::size_t first, const std::uint8_t *old_checksum,
                               std::optional<std::uint8_t> new_checksum, std::uint64_t line) {
    const std::size_t length = record.data_present;
    const bool checksum_changes = new_checksum && (!old_checksum || *old_checksum != *new_checksum);
    // `first` at or past the length means no data byte differs; a checksum change alone still
    // counts, also where the record had no old checksum.
    if (first >= length && !checksum_changes) return;
    RecordChange change;
    change.record_offset = record_offset;
    change.line = line;
    change.load_address = record.load_address;
    change.data_length = length;
    if (old_checksum) change.old_checksum = *old_checksum;
    change.new_checksum = new_checksum;
    all_bytes_.clear();
    for (std::size_t i = first; i < length; ++i) {
        if (record.data[i] == wanted[i]) continue;
        const std::uint32_t address = record.load_address + static_cast<std::uint32_t>(i);
        // Only the first bytes_listed differences are stored in the change, but changed_bytes
        // counts them all.
        if (change.changed_bytes < RecordChange::bytes_listed)
            change.first[change.changed_bytes] = {address, record.data[i], wanted[i]};
        if (listener) all_bytes_.push_back({address, record.data[i], wanted[i]});
        ++change.changed_bytes;
        const std::uint32_t place = record.place + static_cast<std::uint32_t>(i);
        // Place 70 sets bit 6 of word 1.
        if (changed_) changed_[place / 64] |= std::uint64_t{1} << (place % 64);
    }
    if (keep_changes_) changes_.push_back(change);
    if (listener) listener->changed_record(change, all_bytes_);
}

namespace {

std::vector<CoveredRange> covered_ranges(const RecordFindings &findings, const RecordCapture &capture) {
    std::vector<CoveredRange> ranges;
    const std::uint32_t base = findings.window().base;
    const auto size = static_cast<std::uint32_t>(findings.window().size);
    for (std::uint32_t at = 0; at < size;) {
        if (!findings.covered(at)) {
            ++at;
            continue;
        }
        CoveredRange range{base + at, base + at, 0};
        for (; at < size && findings.covered(at); ++at) {
            range.last = base + at;
            range.records += capture.records_starting_at(at);
        }
        ranges.push_back(range);
    }
    return ranges;
}

} // namespace

std::size_t map_cell_size(const ImageWindow &window) {
    constexpr std::size_t cells = 64 * 64;
    // Doubles from 32 until 4096 cells span the window: 128 KiB keeps 32, 1 MiB needs 256.
    std::size_t cell = 32;
    while (cell * cells < window.size) cell *= 2;
    return cell;
}

AddressMarks::AddressMarks(const RecordFindings &findings, const RecordCapture &capture, const Image *image)
    : findings_(findings), capture_(capture), image_(image) {
    if (image)
        if (RecordFindings::LostEdits lost = findings.lost_edits(*image, 0); lost.count > 0) {
            any_lost_ = true;
            lost_ = std::move(lost);
        }
}

Cell AddressMarks::at(std::uint32_t place) const {
    if (findings_.covered(place)) return capture_.changed(place) ? Cell::changed : Cell::all_covered;
    // any_lost_ is set only when an image was given, so image_ is not null here.
    return any_lost_ && lost_.lost((*image_)[place]) ? Cell::lost_edit : Cell::not_covered;
}

Coverage coverage_of(const RecordFindings &findings, const RecordCapture &capture, const Image *image) {
    Coverage coverage;
    coverage.window = findings.window();
    coverage.cell_size = map_cell_size(coverage.window);
    coverage.ranges = covered_ranges(findings, capture);
    const AddressMarks marks(findings, capture, image);
    const auto size = static_cast<std::size_t>(coverage.window.size);
    for (std::size_t start = 0; start < size; start += coverage.cell_size) {
        const std::size_t end = std::min(size, start + coverage.cell_size);
        std::size_t covered = 0;
        Cell mark = Cell::not_covered;
        for (std::size_t at = start; at < end; ++at) {
            const Cell place = marks.at(static_cast<std::uint32_t>(at));
            covered += place == Cell::all_covered || place == Cell::changed;
            if (place >= Cell::changed) mark = std::max(mark, place);
        }
        // Measured against end - start because the last cell may be short: with 100 places and
        // cells of 32 it has 4.
        const Cell covering = covered == end - start ? Cell::all_covered
                              : covered > 0          ? Cell::partly_covered
                                                     : Cell::not_covered;
        // The larger enumerator wins, so the order within Cell decides what a mixed cell shows.
        coverage.cells.push_back(std::max(mark, covering));
    }
    return coverage;
}

} // namespace format
