/*
 * Classifies the record at the start of a byte stretch, checking how much is available before it
 * reads further.
 */
#include "format/record_format.hpp"

#include <algorithm>

namespace format {

RecordScan scan_record(const std::uint8_t *at, std::size_t available) {
    if (at[0] != record_mark) return {RecordStatus::not_a_record};
    if (available < 2) return {RecordStatus::cut};
    if (at[1] == end_record_kind) return {RecordStatus::end_record};
    if (at[1] != data_record_kind) return {RecordStatus::not_a_record};
    if (available < header_length) return {RecordStatus::cut};

    RecordScan scan{RecordStatus::data_record};
    scan.record_count = at[2];
    scan.load_address = decode_load_address(at + 3);
    // Must precede data_length, where a count of 4 would wrap to a huge length.
    if (scan.record_count < record_count_overhead) {
        scan.status = RecordStatus::short_count;
        return scan;
    }
    const std::size_t length = data_length(scan.record_count);
    // Summed in 64 bits so that an address near 0xFFFFFFFF cannot wrap. At 0x1FFF0, 16 bytes fit
    // and 17 do not.
    if (length > 0 && std::uint64_t{scan.load_address} + length > image_size) {
        scan.status = RecordStatus::outside_image;
        return scan;
    }
    scan.data = at + header_length;
    scan.data_present = std::min(length, available - header_length);
    scan.length = header_length + length + 1;
    // With a count of 21 the record takes 24 bytes: 23 available lack only the checksum, 20 hold
    // 13 data bytes and are cut.
    if (available < scan.length)
        scan.status = scan.data_present < length ? RecordStatus::cut : RecordStatus::missing_checksum;
    return scan;
}

} // namespace format
