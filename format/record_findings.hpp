#pragma once
#include "format/record_format.hpp"

#include <cstdint>
#include <memory>

namespace format {

// What a walk notices on its way that no byte of the output shows: source
// checksums that are wrong, addresses that two records give different
// values, which addresses any record covers, and what a patch changed. It
// keeps a shadow of the record data as the source holds it, so one pass
// over the records finds it all.
class RecordFindings {
  public:
    RecordFindings();

    // A data record starting at `record_offset` in the file; `checksum` is
    // its checksum byte, or null when the file ends before it.
    void note_data_record(std::uint64_t record_offset, const RecordScan &record, const std::uint8_t *checksum);
    // A patch changed `data_bytes` data bytes of one record.
    void note_patched_record(std::size_t data_bytes) {
        changed_data_bytes += data_bytes;
        ++changed_records;
    }

    bool covered(std::uint32_t address) const { return covered_[address] != 0; }

    std::uint64_t data_records = 0;
    struct {
        std::uint64_t count = 0;
        std::uint64_t first_offset = 0; // of the record
        std::uint8_t found = 0, expected = 0;
    } wrong_checksums;
    struct {
        std::uint64_t addresses = 0;
        std::uint32_t first_address = 0;
        std::uint64_t second_offset = 0; // of the record that gave it a second value
    } contradictions;
    std::uint64_t changed_data_bytes = 0;
    std::uint64_t changed_records = 0;

  private:
    void note_contradictions(std::uint64_t record_offset, std::uint32_t address, const std::uint8_t *data,
                             std::size_t length);

    std::unique_ptr<std::uint8_t[]> shadow_;       // each address's value in the last record that set it
    std::unique_ptr<std::uint8_t[]> covered_;      // 1 where a record set the address
    std::unique_ptr<std::uint8_t[]> contradicted_; // 1 where two records disagree, counted once
    std::size_t uncovered_ = image_size;
};

} // namespace format
