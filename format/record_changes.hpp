#pragma once
// What a walk keeps only when a run asks to show it: each data record a
// patch changes (--changes), which records put data where (--map), and the
// record that holds each address (the page's map). A walk hands the
// records over through RecordFindings::capture, so a run that asks for
// none of it pays one test of a null pointer a record.
#include "format/record_findings.hpp"
#include "format/record_format.hpp"

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

namespace format {

struct ChangedByte {
    std::uint32_t address;
    std::uint8_t old_value, new_value;
};

// One data record a patch changes: its data, its checksum or both.
struct RecordChange {
    static constexpr std::size_t bytes_listed = 8;
    std::uint64_t record_offset = 0;
    std::uint64_t line = 0; // of a text record file, from 1; 0 for a binary one
    std::uint32_t load_address = 0;
    std::size_t data_length = 0;                   // the data bytes the file holds of it
    std::size_t changed_bytes = 0;                 // of those, the ones the image changes
    std::array<ChangedByte, bytes_listed> first{}; // the first of them, up to bytes_listed
    std::optional<std::uint8_t> old_checksum;      // none when the file ends before it
    std::optional<std::uint8_t> new_checksum;      // none when the record is cut inside its data
};

// Hears of each changed record as the patch walk judges it, with every
// changed byte, so that a caller can write them out as the walk goes
// instead of keeping them.
class ChangeListener {
  public:
    virtual void changed_record(const RecordChange &change, const std::vector<ChangedByte> &bytes) = 0;

  protected:
    ~ChangeListener() = default;
};

// Where a data record with data lies: its position in the record file and
// the addresses of the data the file holds of it.
struct RecordPlace {
    RecordPosition position;
    std::uint32_t load_address;
    std::size_t data_length;
};

class RecordCapture {
  public:
    // What to keep: the change list, what the map needs, the record that
    // holds each address; any of them.
    struct Keep {
        bool changes = false, map = false, holders = false;
    };
    // What is kept by place is kept for the places of `window`.
    explicit RecordCapture(Keep keep, const ImageWindow &window = {});

    // Every data record as the source holds it, from RecordFindings.
    void note_data_record(RecordPosition position, const RecordScan &record) {
        if (starts_ && record.data_present) ++starts_[record.place];
        if (holders_ && record.data_present) note_holder(position, record);
    }
    // A record the patch walk has judged, before any of its bytes change:
    // `wanted` is the image at its address (null for a record without
    // data), `first` its first data byte that differs from it.
    // A text line gives its number as `line`.
    void note_patch(std::uint64_t record_offset, const RecordScan &record, const std::uint8_t *wanted,
                    std::size_t first, const std::uint8_t *old_checksum, std::optional<std::uint8_t> new_checksum,
                    std::uint64_t line = 0);

    // In file order.
    const std::vector<RecordChange> &changes() const { return changes_; }
    // Told of every change as the walk finds it; none when null.
    ChangeListener *listener = nullptr;
    // Only when the map is kept; by place in the image.
    bool changed(std::uint32_t place) const { return changed_[place / 64] >> (place % 64) & 1; }
    std::uint32_t records_starting_at(std::uint32_t place) const { return starts_[place]; }
    // Only when the holders are kept: the index in held_records() of the
    // record that set `place` last, as a later record overwrites an
    // earlier one in the extraction; -1 where no record reaches.
    std::int32_t holder(std::uint32_t place) const { return holders_[place]; }
    // The data records with data, in file order.
    const std::vector<RecordPlace> &held_records() const { return held_records_; }

  private:
    void note_holder(RecordPosition position, const RecordScan &record);

    bool keep_changes_;
    std::vector<RecordChange> changes_;
    std::vector<RecordPlace> held_records_;
    std::unique_ptr<std::int32_t[]> holders_;  // an index in held_records_ per place
    std::unique_ptr<std::uint32_t[]> starts_;  // data records whose data start at each place
    std::unique_ptr<std::uint64_t[]> changed_; // a bit per place where a patch changes a byte
    std::vector<ChangedByte> all_bytes_;       // of the record at hand, for the listener
};

// What the records cover, for the map: the runs of covered addresses and
// what each cell of the map holds. A map has 64 cells a line and at most
// 64 lines: a cell is 32 places, or for a larger image the least power of
// two that keeps it to those lines; the last cell ends with the image.
std::size_t map_cell_size(const ImageWindow &window);

struct CoveredRange {
    std::uint32_t first, last;
    std::uint64_t records; // data records whose data lie in it
};

// Ordered so that a cell shows the highest that holds of it.
enum class Cell : std::uint8_t { not_covered, partly_covered, all_covered, changed, lost_edit };

struct Coverage {
    ImageWindow window;
    std::size_t cell_size = 0;
    std::vector<CoveredRange> ranges;
    std::vector<Cell> cells;
};

// What each place shows, by the rules of the map's cells: of a walk
// that watched everything and a capture that kept the map. With `image`,
// the uncovered bytes that differ from its fill are lost edits, as
// RecordFindings::lost_edits counts them.
class AddressMarks {
  public:
    AddressMarks(const RecordFindings &findings, const RecordCapture &capture, const Image *image);
    // The first that holds of: an edit lost, a byte changed, covered
    // (all_covered), not covered.
    Cell at(std::uint32_t place) const;

  private:
    const RecordFindings &findings_;
    const RecordCapture &capture_;
    const Image *image_;
    bool any_lost_ = false;
    RecordFindings::LostEdits lost_; // which uncovered bytes are lost edits
};

// The ranges and the cells, by AddressMarks.
Coverage coverage_of(const RecordFindings &findings, const RecordCapture &capture, const Image *image = nullptr);

} // namespace format
