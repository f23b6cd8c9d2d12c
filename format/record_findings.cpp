#include "format/record_findings.hpp"

#include <cstring>

namespace format {

RecordFindings::RecordFindings()
    : shadow_(new std::uint8_t[image_size]), covered_(new std::uint8_t[image_size]()),
      contradicted_(new std::uint8_t[image_size]()) {}

void RecordFindings::note_data_record(std::uint64_t record_offset, const RecordScan &record,
                                      const std::uint8_t *checksum) {
    ++data_records;
    const std::size_t length = record.data_present;
    if (checksum && length == data_length(record.record_count)) {
        const std::uint8_t expected =
            record_checksum(record.record_count, record.data - 4, record.data, record.data_present);
        if (*checksum != expected && wrong_checksums.count++ == 0) {
            wrong_checksums.first_offset = record_offset;
            wrong_checksums.found = *checksum;
            wrong_checksums.expected = expected;
        }
    }
    if (length == 0) return;
    const std::uint32_t address = record.load_address;
    std::uint8_t *covered = covered_.get() + address;
    std::uint8_t *shadow = shadow_.get() + address;
    // Most files set each address once, or again with the same value: a
    // record over addresses all set already and equal costs one compare.
    const bool all_covered = uncovered_ == 0 || std::memchr(covered, 0, length) == nullptr;
    if (all_covered && std::memcmp(shadow, record.data, length) == 0) return;
    note_contradictions(record_offset, address, record.data, length);
    std::memcpy(shadow, record.data, length);
    if (!all_covered)
        for (std::size_t i = 0; i < length; ++i) {
            uncovered_ -= covered[i] == 0;
            covered[i] = 1;
        }
}

void RecordFindings::note_contradictions(std::uint64_t record_offset, std::uint32_t address,
                                         const std::uint8_t *data, std::size_t length) {
    for (std::size_t i = 0; i < length; ++i) {
        const std::uint32_t at = address + static_cast<std::uint32_t>(i);
        if (!covered_[at] || shadow_[at] == data[i] || contradicted_[at]) continue;
        contradicted_[at] = 1;
        if (contradictions.addresses++ == 0) {
            contradictions.first_address = at;
            contradictions.second_offset = record_offset;
        }
    }
}

} // namespace format
