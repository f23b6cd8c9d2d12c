#include "unmint/extract_records.hpp"

#include <cstring>

namespace unmint {

using format::RecordStatus;
using format::WalkEnd;

namespace {

// A record without data covers no address: its load address may lie
// anywhere and must not be turned into a place in the image.
void put_data(const format::RecordScan &record, format::Image &image) {
    if (record.data_present) std::memcpy(image.data() + record.load_address, record.data, record.data_present);
}

} // namespace

format::WalkStep extract_records(const std::uint8_t *bytes, std::size_t size, std::uint64_t offset, bool final,
                                 format::Image &image, format::RecordFindings *findings) {
    std::size_t at = 0;
    for (;;) {
        if (at == size) return {at, final ? WalkEnd::end_of_file : WalkEnd::need_more};
        const format::RecordScan record = format::scan_record(bytes + at, size - at);
        switch (record.status) {
        case RecordStatus::data_record:
            if (findings) findings->note_data_record(offset + at, record, record.data + record.data_present);
            put_data(record, image);
            at += record.length;
            continue;
        case RecordStatus::end_record: return {at, WalkEnd::end_record};
        case RecordStatus::not_a_record:
        case RecordStatus::short_count:
        case RecordStatus::outside_image: return {at, WalkEnd::rejected};
        case RecordStatus::missing_checksum:
        case RecordStatus::cut:
            if (!final) return {at, WalkEnd::need_more};
            // The checksum is never read, so only missing data is a cut.
            if (findings) findings->note_data_record(offset + at, record, nullptr);
            put_data(record, image);
            return {at, record.status == RecordStatus::cut ? WalkEnd::cut : WalkEnd::end_of_file};
        }
    }
}

} // namespace unmint
