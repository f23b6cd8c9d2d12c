#include "format/extract_records.hpp"

#include "format/record_walk.hpp"

#include <cstring>

namespace format {

namespace {

// Writes each record's data into the image and tells the findings of it.
class Extraction {
  public:
    Extraction(std::uint64_t offset, format::Image &image, format::RecordFindings *findings)
        : offset_(offset), image_(image.data()), findings_(findings) {}

    // The data are summed as they are copied, so the findings need not
    // read them again for the checksum.
    void data_record(std::size_t at, const format::RecordScan &record) {
        const std::uint8_t data_sum = put_data(record);
        if (findings_)
            findings_->note_data_record(
                offset_ + at, record, record.data + record.data_present,
                format::record_checksum_of_sum(record.record_count, record.data - 4, data_sum));
    }
    // The checksum is never read, so a record short of only its checksum
    // is whole here. A record cut inside its header is no data record of the
    // file: a lone "S" may as well be an end record's start.
    void cut_record(std::size_t at, const format::RecordScan &record) {
        if (!record.data) return;
        if (findings_) findings_->note_data_record(offset_ + at, record, nullptr);
        put_data(record);
    }

  private:
    // Returns the sum of the data. A record without data covers no address:
    // its load address may lie anywhere and must not be turned into a place
    // in the image.
    std::uint8_t put_data(const format::RecordScan &record) {
        if (record.data_present == 0) return 0;
        return format::copy_data(image_ + record.place, record.data, record.data_present);
    }

    std::uint64_t offset_;
    // The image's bytes, held here so that no write into them makes the
    // walk read the image's own pointer again.
    std::uint8_t *image_;
    format::RecordFindings *findings_;
};

// Puts each data line's bytes into the image and tells the findings of
// them.
class TextExtraction {
  public:
    TextExtraction(format::Image &image, format::RecordFindings *findings)
        : image_(image.data()), findings_(findings) {}

    void data_line(const format::TextDataLine &line) {
        const format::RecordScan &record = line.record;
        if (record.data_present > 0) std::memcpy(image_ + record.place, record.data, record.data_present);
        if (findings_) findings_->note_data_line(line.number, record, line.checksum, line.expected);
    }
    void other_line(const format::TextRecord &, std::uint64_t) {}

  private:
    // The image's bytes, held here so that no write into them makes the
    // walk read the image's own pointer again.
    std::uint8_t *image_;
    format::RecordFindings *findings_;
};

} // namespace

WalkStep extract_text_records(TextWalk &walk, const std::uint8_t *bytes, std::size_t size, std::uint64_t offset,
                              bool final, Image &image, RecordFindings *findings) {
    TextExtraction extraction(image, findings);
    return walk.walk(bytes, size, offset, final, extraction);
}

WalkStep extract_records(const std::uint8_t *bytes, std::size_t size, std::uint64_t offset, bool final,
                         Image &image, RecordFindings *findings) {
    Extraction extraction(offset, image, findings);
    return walk_records<LeadRead::mark_judged_first>(bytes, size, final, extraction, image.window());
}

} // namespace format
