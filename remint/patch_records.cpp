#include "remint/patch_records.hpp"

#include "format/record_changes.hpp"

#include <algorithm>
#include <cstring>
#include <optional>

namespace remint {

using format::RecordStatus;
using format::WalkEnd;

namespace {

// Sends the record's data from its first difference with the image on,
// and the checksum after them when `with_checksum` is set; nothing when
// neither would change.
void patch_record(const format::RecordScan &record, const std::uint8_t *count_byte, std::uint64_t data_offset,
                  const format::Image &image, const std::uint8_t *old_checksum, bool with_checksum, PatchSink &sink,
                  format::RecordFindings *findings) {
    // A record without data covers no address: its load address may lie
    // anywhere and must not be turned into a place in the image.
    const std::uint8_t *wanted = record.data_present ? image.data() + record.load_address : nullptr;
    std::uint8_t run[format::largest_data_length + 1];
    std::size_t first = 0;
    std::size_t length = 0;
    if (wanted) {
        // Most records match the image: one wide compare settles that, and
        // only a changed record is searched byte by byte.
        first =
            std::memcmp(record.data, wanted, record.data_present) == 0
                ? record.data_present
                : static_cast<std::size_t>(
                      std::mismatch(record.data, record.data + record.data_present, wanted).first - record.data);
        length = record.data_present - first;
        std::memcpy(run, wanted + first, length);
    }
    const std::uint8_t checksum =
        with_checksum ? format::record_checksum(record.record_count, count_byte + 1, wanted, record.data_present)
                      : 0;
    if (findings) {
        // How many data bytes change, and by how much their sum moves, so
        // that the checksum the source should carry follows from the new
        // one. Byte-wide, which is exact for at most 250 bytes and adds many
        // at a time.
        std::uint8_t changed = 0, moved = 0;
        for (std::size_t i = first; i < first + length; ++i) {
            changed = static_cast<std::uint8_t>(changed + (record.data[i] != wanted[i]));
            moved = static_cast<std::uint8_t>(moved + record.data[i] - wanted[i]);
        }
        if (length > 0) findings->note_patched_record(changed);
        // Told before the sink may change the bytes.
        if (findings->capture)
            findings->capture->note_patch(data_offset - format::header_length, record, wanted, first, old_checksum,
                                          with_checksum ? std::optional<std::uint8_t>(checksum) : std::nullopt);
        findings->note_data_record(data_offset - format::header_length, record, old_checksum,
                                   with_checksum
                                       ? std::optional<std::uint8_t>(static_cast<std::uint8_t>(checksum - moved))
                                       : std::nullopt);
    }
    if (with_checksum) {
        if (length == 0 && old_checksum && *old_checksum == checksum) return;
        run[length++] = checksum;
    }
    if (length > 0) sink.write(data_offset + first, run, length);
}

} // namespace

format::WalkStep patch_records(const std::uint8_t *bytes, std::size_t size, std::uint64_t offset, bool final,
                               const format::Image &image, PatchSink &sink, format::RecordFindings *findings) {
    std::size_t at = 0;
    for (;;) {
        if (at == size) return {at, final ? WalkEnd::end_of_file : WalkEnd::need_more};
        // Mark and kind are both read before either is tested.
        if (size - at < 2) return {at, final ? WalkEnd::cut : WalkEnd::need_more};
        const format::RecordScan record = format::scan_record(bytes + at, size - at);
        const std::uint64_t data_offset = offset + at + format::header_length;
        switch (record.status) {
        case RecordStatus::data_record:
            patch_record(record, bytes + at + 2, data_offset, image, record.data + record.data_present, true, sink,
                         findings);
            at += record.length;
            continue;
        case RecordStatus::end_record: return {at, WalkEnd::end_record};
        case RecordStatus::not_a_record:
        case RecordStatus::short_count:
        case RecordStatus::outside_image: return {at, WalkEnd::rejected};
        case RecordStatus::missing_checksum:
        case RecordStatus::cut: {
            if (!final) return {at, WalkEnd::need_more};
            const bool whole_data = record.status == RecordStatus::missing_checksum;
            // A checksum is written without being read, so a record short of
            // only its checksum gets it, and the working copy grows by one.
            if (!record.data) return {at, WalkEnd::cut};
            patch_record(record, bytes + at + 2, data_offset, image, nullptr, whole_data, sink, findings);
            return {at, whole_data ? WalkEnd::end_of_file : WalkEnd::cut};
        }
        }
    }
}

} // namespace remint
