#include "remint/patch_records.hpp"

#include "format/byte_runs.hpp"
#include "format/record_changes.hpp"
#include "format/record_walk.hpp"

#include <cstring>
#include <optional>

namespace remint {

namespace {

// Sends the record's data from its first difference with the image on,
// and the checksum after them when `with_checksum` is set; nothing when
// neither would change.
void patch_record(const format::RecordScan &record, const std::uint8_t *count_byte, std::uint64_t data_offset,
                  const format::Image &image, const std::uint8_t *old_checksum, bool with_checksum, PatchSink &sink,
                  format::RecordFindings *findings) {
    // A record without data covers no address: its load address may lie
    // anywhere and must not be turned into a place in the image.
    const std::size_t present = record.data_present;
    const std::uint8_t *wanted = present ? image.data() + record.place : nullptr;
    // Most records match the image: one wide compare settles that, and
    // only a changed record is searched for its first difference.
    std::uint8_t run[format::largest_data_length + 1];
    std::size_t first = present;
    std::uint8_t wanted_sum = 0;
    format::RunChange change;
    if (present > 0 && std::memcmp(record.data, wanted, present) != 0) {
        first = format::first_difference(record.data, wanted, present);
        change = format::replace_run(run, record.data + first, wanted + first, present - first);
        wanted_sum = static_cast<std::uint8_t>(format::byte_sum(wanted, first) + change.new_sum);
    } else if (with_checksum) {
        wanted_sum = format::data_sum(wanted, present);
    }
    const std::size_t length = present - first;
    const std::uint8_t checksum =
        with_checksum ? format::record_checksum_of_sum(record.record_count, count_byte + 1, wanted_sum) : 0;
    if (findings) {
        if (length > 0) findings->note_patched_record(change.changed);
        // The checksum the source should carry follows from the new one and
        // how far the data's sum moves. Told before the sink may change the
        // bytes.
        const auto moved = static_cast<std::uint8_t>(change.old_sum - change.new_sum);
        if (findings->capture)
            findings->capture->note_patch(data_offset - format::header_length, record, wanted, first, old_checksum,
                                          with_checksum ? std::optional<std::uint8_t>(checksum) : std::nullopt);
        findings->note_data_record(
            data_offset - format::header_length, record, old_checksum,
            with_checksum ? std::optional<std::uint8_t>(static_cast<std::uint8_t>(checksum - moved)) : std::nullopt,
            first == present);
    }
    if (with_checksum && length == 0 && old_checksum && *old_checksum == checksum) return;
    if (length == 0 && !with_checksum) return;
    if (with_checksum) run[length] = checksum;
    sink.write(data_offset + first, run, length + (with_checksum ? 1 : 0));
}

// Patches each record against the image, as patch_records says.
class Patch {
  public:
    Patch(const std::uint8_t *bytes, std::uint64_t offset, const format::Image &image, PatchSink &sink,
          format::RecordFindings *findings)
        : bytes_(bytes), offset_(offset), image_(image), sink_(sink), findings_(findings) {}

    void data_record(std::size_t at, const format::RecordScan &record) {
        patch_record(record, bytes_ + at + 2, data_offset(at), image_, record.data + record.data_present, true,
                     sink_, findings_);
    }
    // A checksum is written without being read, so a record short of only
    // its checksum gets it, and the working copy grows by one. A record cut
    // inside its header has nothing to patch.
    void cut_record(std::size_t at, const format::RecordScan &record) {
        if (!record.data) return;
        patch_record(record, bytes_ + at + 2, data_offset(at), image_, nullptr,
                     record.status == format::RecordStatus::missing_checksum, sink_, findings_);
    }

  private:
    std::uint64_t data_offset(std::size_t at) const { return offset_ + at + format::header_length; }

    const std::uint8_t *bytes_;
    std::uint64_t offset_;
    const format::Image &image_;
    PatchSink &sink_;
    format::RecordFindings *findings_;
};

// Writes the digits of each data line's changed bytes and, where it
// changes, of its checksum.
class TextPatch {
  public:
    TextPatch(std::uint64_t offset, const format::Image &image, PatchSink &sink, format::RecordFindings *findings)
        : offset_(offset), image_(image), sink_(sink), findings_(findings) {}

    void data_line(const format::TextDataLine &line) {
        const format::RecordScan &record = line.record;
        const std::size_t length = record.data_present;
        const std::uint8_t *wanted = length ? image_.data() + record.place : nullptr;
        std::size_t first = length;
        if (length > 0 && std::memcmp(record.data, wanted, length) != 0)
            first = format::first_difference(record.data, wanted, length);
        const char *digits = line.lower ? "0123456789abcdef" : "0123456789ABCDEF";
        // Both forms' checksums fall by what the data's sum rises.
        std::uint8_t rise = 0;
        std::size_t changed = 0;
        char run[2 * format::longest_text_record];
        for (std::size_t i = first; i < length;) {
            if (record.data[i] == wanted[i]) {
                ++i;
                continue;
            }
            const std::size_t start = i;
            std::size_t filled = 0;
            for (; i < length && record.data[i] != wanted[i]; ++i) {
                rise = static_cast<std::uint8_t>(rise + wanted[i] - record.data[i]);
                run[filled++] = digits[wanted[i] >> 4];
                run[filled++] = digits[wanted[i] & 0xF];
            }
            changed += i - start;
            sink_.write(offset_ + line.data_digits + 2 * start, reinterpret_cast<const std::uint8_t *>(run),
                        filled);
        }
        const auto checksum = static_cast<std::uint8_t>(line.expected - rise);
        if (findings_) {
            if (changed > 0) findings_->note_patched_record(changed);
            if (findings_->capture)
                findings_->capture->note_patch(line.offset, record, wanted, first, &line.checksum, checksum,
                                               line.number);
            findings_->note_data_line(line.number, record, line.checksum, line.expected, first == length);
        }
        if (checksum == line.checksum) return;
        const char pair[2] = {digits[checksum >> 4], digits[checksum & 0xF]};
        sink_.write(offset_ + line.checksum_digits, reinterpret_cast<const std::uint8_t *>(pair), 2);
    }
    void other_line(const format::TextRecord &, std::uint64_t) {}

  private:
    std::uint64_t offset_;
    const format::Image &image_;
    PatchSink &sink_;
    format::RecordFindings *findings_;
};

} // namespace

format::WalkStep patch_text_records(format::TextWalk &walk, const std::uint8_t *bytes, std::size_t size,
                                    std::uint64_t offset, bool final, const format::Image &image, PatchSink &sink,
                                    format::RecordFindings *findings) {
    TextPatch patch(offset, image, sink, findings);
    return walk.walk(bytes, size, offset, final, patch);
}

format::WalkStep patch_records(const std::uint8_t *bytes, std::size_t size, std::uint64_t offset, bool final,
                               const format::Image &image, PatchSink &sink, format::RecordFindings *findings) {
    Patch patch(bytes, offset, image, sink, findings);
    return format::walk_records<format::LeadRead::mark_read_with_kind>(bytes, size, final, patch, image.window());
}

} // namespace remint
