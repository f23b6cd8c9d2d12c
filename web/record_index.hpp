#pragma once
// The data records of one record file, read once by remint's own walk
// into the image's window and kept, so that a byte typed into the image is
// judged without walking the file again: the records sorted by where
// their data start, so that those holding a place of the image are found
// by interval, and for the image at hand how many of each record's data
// bytes it changes and the checksum the record then gets. What the walk
// finds of the file alone (what is covered, by which bytes, wrong
// checksums, contradictions) is a run's RecordFindings, whose changed
// counts follow the image.
#include "format/record_changes.hpp"
#include "format/record_findings.hpp"
#include "format/text_records.hpp"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

namespace web {

class RecordIndex {
  public:
    // Walks `records` as remint walks a record file into `window`; the
    // image is blank until set_image.
    RecordIndex(std::vector<std::uint8_t> records, const format::ImageWindow &window);

    // How the walk ended, in the form's terms: the image's own findings
    // count only when it read every record.
    const format::FileWalk &walk() const { return walk_; }
    const format::RecordFindings &findings() const { return findings_; }

    // The image judged: the first bytes of `size`, as many as the window
    // holds (an image shorter than that stops a run before it is judged).
    void set_image(const std::uint8_t *bytes, std::size_t size);
    void set_byte(std::uint32_t place, std::uint8_t value);
    const format::Image &image() const { return *image_; }

    // Whether a record holding `place` gets another byte from the image,
    // as the patch marks a changed byte.
    bool changed(std::uint32_t place) const { return changed_holders_[place] > 0; }
    // The records the image changes, their data or their checksum, in file
    // order, as a patch captures them; and how many there are.
    std::vector<format::RecordChange> changes() const;
    std::size_t change_count() const { return changed_entries_; }

  private:
    struct Record {
        std::uint64_t offset;                 // of the record, or of a text line's first byte
        std::uint64_t line;                   // a text line's number; 0 in a binary file
        std::uint64_t data;                   // where its data start in data_
        std::uint32_t address;                // of its first data byte
        std::uint32_t place;                  // of that byte in the image
        std::uint32_t length;                 // of its data the file holds
        std::uint8_t data_sum;                // of those data, modulo 256
        std::uint8_t expected;                // the checksum those data call for
        std::optional<std::uint8_t> checksum; // as the file holds it; none when the file ends first
        bool gets_checksum;                   // the patch writes it one: all but a record cut inside its data
    };
    class Reader;

    // Calls visit(record) for each record whose data hold `place`.
    template <class Visit> void for_each_holder(std::uint32_t place, Visit &&visit);
    std::uint8_t new_checksum(std::size_t record) const;
    bool is_change(std::size_t record) const;
    void count_change(std::size_t record, bool was_change);

    std::vector<std::uint8_t> data_;      // a binary file's bytes, or a text file's data decoded
    std::vector<Record> records_;         // the data records, in file order
    std::vector<std::uint32_t> by_start_; // of those with data, by their first place, then in file order
    std::size_t longest_ = 0;
    format::FileWalk walk_;
    format::RecordFindings findings_;

    std::unique_ptr<format::Image> image_;
    std::vector<std::uint32_t> changed_bytes_;         // of each record
    std::vector<std::uint8_t> image_sums_;             // of the image over each record's data
    std::unique_ptr<std::uint32_t[]> changed_holders_; // of each place
    std::size_t changed_entries_ = 0;
};

} // namespace web
