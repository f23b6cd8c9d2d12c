/*
 * Collects what a walk over data records shows and changes, then reduces it to a map of the image.
 * The walk feeds note_data_record and note_patch, which fill tables indexed by address; only the
 * tables asked for exist, and a null pointer marks one that was not. After the walk, coverage_of
 * joins them with the coverage in RecordFindings, taking the runs from covered_ranges and the
 * marks of single addresses from AddressMarks.
 */
#include "format/record_changes.hpp"

#include <algorithm>
#include <utility>

namespace format {

RecordCapture::RecordCapture(Keep keep) : keep_changes_(keep.changes) {
    if (keep.holders) {
        // Plain new leaves these integers unset, and 0 is a valid index, so each address has to
        // start at -1.
        holders_.reset(new std::int32_t[image_size]);
        std::fill_n(holders_.get(), image_size, -1);
    }
    if (!keep.map) return;
    starts_.reset(new std::uint32_t[image_size]());
    changed_.reset(new std::uint64_t[image_size / 64]());
}

void RecordCapture::note_holder(std::uint64_t record_offset, const RecordScan &record) {
    // The index is the size before the push below, so this fill must come first.
    std::fill_n(holders_.get() + record.load_address, record.data_present,
                static_cast<std::int32_t>(held_records_.size()));
    held_records_.push_back({record_offset, record.load_address, record.data_present});
}

void RecordCapture::note_patch(std::uint64_t record_offset, const RecordScan &record, const std::uint8_t *wanted,
                               std::size_t first, const std::uint8_t *old_checksum,
                               std::optional<std::uint8_t> new_checksum, std::uint64_t line) {
    const std::size_t length = record.data_present;
    // A checksum gained where the file had none counts as a change; without a new checksum only
    // the data can make one.
    const bool checksum_changes = new_checksum && (!old_checksum || *old_checksum != *new_checksum);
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
        // Ten differing bytes fill the eight listed places while changed_bytes goes on to 10.
        if (change.changed_bytes < RecordChange::bytes_listed)
            change.first[change.changed_bytes] = {address, record.data[i], wanted[i]};
        if (listener) all_bytes_.push_back({address, record.data[i], wanted[i]});
        ++change.changed_bytes;
        // Address 0x105 is 261, so it sets bit 5 of word 4.
        if (changed_) changed_[address / 64] |= std::uint64_t{1} << (address % 64);
    }
    if (keep_changes_) changes_.push_back(change);
    if (listener) listener->changed_record(change, all_bytes_);
}

namespace {

std::vector<CoveredRange> covered_ranges(const RecordFindings &findings, const RecordCapture &capture) {
    std::vector<CoveredRange> ranges;
    for (std::uint32_t at = 0; at < image_size;) {
        if (!findings.covered(at)) {
            ++at;
            continue;
        }
        CoveredRange range{at, at, 0};
        // Adjoining records merge: 16 bytes at 0x100 and 16 at 0x110 give one range, 0x100 to
        // 0x11F, with 2 records.
        for (; at < image_size && findings.covered(at); ++at) {
            range.last = at;
            range.records += capture.records_starting_at(at);
        }
        ranges.push_back(range);
    }
    return ranges;
}

} // namespace

AddressMarks::AddressMarks(const RecordFindings &findings, const RecordCapture &capture, const Image *image)
    : findings_(findings), capture_(capture), image_(image) {
    if (image)
        if (RecordFindings::LostEdits lost = findings.lost_edits(*image, 0); lost.count > 0) {
            any_lost_ = true;
            lost_ = std::move(lost);
        }
}

Cell AddressMarks::at(std::uint32_t address) const {
    if (findings_.covered(address)) return capture_.changed(address) ? Cell::changed : Cell::all_covered;
    // any_lost_ is set only with an image, so testing it first also guards the dereference.
    return any_lost_ && lost_.lost((*image_)[address]) ? Cell::lost_edit : Cell::not_covered;
}

Coverage coverage_of(const RecordFindings &findings, const RecordCapture &capture, const Image *image) {
    Coverage coverage;
    coverage.ranges = covered_ranges(findings, capture);
    const AddressMarks marks(findings, capture, image);
    for (std::size_t cell = 0; cell < cell_count; ++cell) {
        std::size_t covered = 0;
        Cell mark = Cell::not_covered;
        for (std::uint32_t at = static_cast<std::uint32_t>(cell * cell_size); at < (cell + 1) * cell_size; ++at) {
            const Cell address = marks.at(at);
            covered += address == Cell::all_covered || address == Cell::changed;
            // Only changed and lost_edit pass from a single address to its cell; one covered
            // address must not make the cell all_covered. With 31 of 32 covered it is
            // partly_covered, and one changed byte raises it to changed.
            if (address >= Cell::changed) mark = std::max(mark, address);
        }
        const Cell covering = covered == cell_size ? Cell::all_covered
                              : covered > 0        ? Cell::partly_covered
                                                   : Cell::not_covered;
        coverage.cells[cell] = std::max(mark, covering);
    }
    return coverage;
}

} // namespace format
