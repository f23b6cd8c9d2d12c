#include "format/record_format.hpp"

#include <algorithm>

namespace format {

std::uint8_t record_checksum(std::uint8_t record_count, const std::uint8_t *load_address_bytes,
                             const std::uint8_t *data, std::size_t length) {
    // Only the sum's low byte counts, so a byte-wide sum is exact, and it
    // lets the compiler add many data bytes per instruction.
    std::uint8_t sum = record_count;
    for (std::size_t i = 0; i < 4; ++i) sum = static_cast<std::uint8_t>(sum + load_address_bytes[i]);
    for (std::size_t i = 0; i < length; ++i) sum = static_cast<std::uint8_t>(sum + data[i]);
    return static_cast<std::uint8_t>(0xFF - sum);
}

RecordScan scan_record(const std::uint8_t *at, std::size_t available) {
    if (at[0] != record_mark) return {RecordStatus::not_a_record};
    if (available < 2) return {RecordStatus::cut};
    if (at[1] == end_record_kind) return {RecordStatus::end_record};
    if (at[1] != data_record_kind) return {RecordStatus::not_a_record};
    if (available < header_length) return {RecordStatus::cut};

    RecordScan scan{RecordStatus::data_record};
    scan.record_count = at[2];
    scan.load_address = decode_load_address(at + 3);
    if (scan.record_count < record_count_overhead) {
        scan.status = RecordStatus::short_count;
        return scan;
    }
    const std::size_t length = data_length(scan.record_count);
    if (length > 0 && std::uint64_t{scan.load_address} + length > image_size) {
        scan.status = RecordStatus::outside_image;
        return scan;
    }
    scan.data = at + header_length;
    scan.data_present = std::min(length, available - header_length);
    scan.length = header_length + length + 1;
    if (available < scan.length)
        scan.status = scan.data_present < length ? RecordStatus::cut : RecordStatus::missing_checksum;
    return scan;
}

} // namespace format
