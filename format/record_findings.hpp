#pragma once
#include "format/record_format.hpp"

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

namespace format {

class RecordCapture;

// What a walk notices on its way that no byte of the output shows: source
// checksums that are wrong, addresses that two records give different
// values, which addresses any record covers, and what a patch changed. It
// compares each record's data with a shadow of the data as the source
// holds it, so one pass over the records finds it all. Addresses are
// told as the records give them; what is asked by place (covered,
// source_byte) is by the place in the image of the walk's window.
class RecordFindings {
  public:
    // Only the checksums and the count of data records; those and which
    // places the records cover; or all of it.
    enum class Watch { checksums, coverage, everything };
    explicit RecordFindings(Watch watch = Watch::everything, const ImageWindow &window = {});
    // All of it, for a walk that compares the records with `reference`,
    // an image that the source's data mostly equal and that stays as it
    // is while the walk goes on (remint's): the shadow then keeps the
    // source's bytes only in the pages where they differ from it.
    RecordFindings(Watch watch, const Image &reference);

    // A data record starting at `record_offset` in the file; `checksum` is
    // its checksum byte, or null when the file ends before it. A walk that
    // has summed the data already gives the checksum it should carry, and
    // one that found them equal to the reference's bytes at their place
    // says so (`as_reference`), which spares comparing them again.
    // Inline: a walk tells it of every record.
    void note_data_record(std::uint64_t record_offset, const RecordScan &record, const std::uint8_t *checksum,
                          std::optional<std::uint8_t> expected = std::nullopt, bool as_reference = false) {
        ++data_records;
        if (capture) note_capture(record_offset, record);
        const std::size_t length = record.data_present;
        if (checksum && length == data_length(record.record_count)) {
            if (!expected) expected = record_checksum(record.record_count, record.data - 4, record.data, length);
            if (*checksum != *expected) note_wrong_checksum(record_offset, *checksum, *expected);
        }
        if (covered_ && length > 0) note_data(record_offset, record, as_reference);
    }
    // A data line of a text record file, numbered `line`: whole, with the
    // checksum it holds and the one it should hold. Its findings name the
    // line where a binary record's name its offset.
    void note_data_line(std::uint64_t line, const RecordScan &record, std::uint8_t checksum, std::uint8_t expected,
                        bool as_reference = false) {
        ++data_records;
        if (capture) note_capture(line, record);
        if (checksum != expected) note_wrong_checksum(line, checksum, expected);
        if (covered_ && record.data_present > 0) note_data(line, record, as_reference);
    }
    // A patch changed `data_bytes` data bytes of one record.
    void note_patched_record(std::size_t data_bytes) {
        changed_data_bytes += data_bytes;
        ++changed_records;
    }

    const ImageWindow &window() const { return window_; }
    // Not with Watch::checksums.
    bool covered(std::uint32_t place) const { return covered_[place / 64] >> (place % 64) & 1; }
    // Whether every place from `place` on, `length` of them, is covered.
    bool all_covered(std::uint32_t place, std::size_t length) const;
    // A bit for each of the 64 places from `word * 64` on, the first place
    // the lowest, set where a record covers it (and past the image's end).
    std::uint64_t covered_bits(std::size_t word) const { return covered_[word]; }
    // How many places a record covers.
    std::uint64_t covered_count() const;
    // Only with Watch::everything: how many covered places of `image`, of
    // the walk's window, hold another byte than the record file.
    std::uint64_t covered_changes(const Image &image) const;
    // Only with Watch::everything: the record file's byte at a covered
    // `place`, as the file holds it.
    std::uint8_t source_byte(std::uint32_t place) const {
        return source_pages_[place / shadow_page][place % shadow_page];
    }

    std::uint64_t data_records = 0;
    static constexpr std::size_t wrong_positions_listed = 8;
    struct {
        std::uint64_t count = 0;
        RecordPosition first_position = 0; // of the record
        std::uint8_t found = 0, expected = 0;
        std::array<RecordPosition, wrong_positions_listed> positions{}; // of the first records, up to that many
    } wrong_checksums;
    struct {
        std::uint64_t addresses = 0;
        std::uint32_t first_address = 0;
        RecordPosition second_position = 0; // of the record that gave it a second value
    } contradictions;
    std::uint64_t changed_data_bytes = 0;
    std::uint64_t changed_records = 0;
    // Hears of every data record too, when a run asks for its changes or
    // its map.
    RecordCapture *capture = nullptr;

    // Bytes of `image` (of the walk's window) at places no record covers
    // that differ from the fill: edits that cannot reach the record file.
    // The ranges are addresses. The fill is
    // `known_fill` when it is 0x00 or 0xFF, otherwise the commoner of those
    // two, the only fills unmint writes, if it is the commonest value
    // there. If another value is, no fill is taken: the lost edits are then
    // the bytes that are neither 0x00 nor 0xFF, which differ from either.
    struct LostEdits {
        std::optional<std::uint8_t> fill;
        bool lost(std::uint8_t byte) const { return fill ? byte != *fill : byte != 0x00 && byte != 0xFF; }
        std::size_t count = 0;
        struct Range {
            std::uint32_t first, last;
        };
        std::vector<Range> ranges; // the first few
        std::size_t more_ranges = 0;
        // With a known fill: the other fill, where more than nine in ten of
        // the uncovered bytes hold it, so that the image looks made with
        // that one instead; `holding` of the `uncovered` bytes do.
        struct OtherFill {
            std::uint8_t fill;
            std::size_t holding, uncovered;
        };
        std::optional<OtherFill> looks_made_with;
    };
    LostEdits lost_edits(const Image &image, std::size_t ranges_listed,
                         std::optional<std::uint8_t> known_fill = std::nullopt) const;

  private:
    static constexpr std::size_t shadow_page = 4096;

    void note_wrong_checksum(RecordPosition position, std::uint8_t found, std::uint8_t expected);
    void note_capture(RecordPosition position, const RecordScan &record);
    void note_data(RecordPosition position, const RecordScan &record, bool as_reference);
    void note_contradictions(RecordPosition position, const RecordScan &record);
    bool any_covered(std::uint32_t place, std::size_t length) const;
    void cover(std::uint32_t place, std::size_t length);
    inline bool source_holds(std::uint32_t place, const std::uint8_t *data, std::size_t length) const;
    bool across_pages(std::uint32_t place, const std::uint8_t *data, std::size_t length) const;
    void keep_source(std::uint32_t place, const std::uint8_t *data, std::size_t length, bool as_reference);
    void keep_in_page(std::uint32_t place, const std::uint8_t *data, std::size_t length, bool as_reference);

    ImageWindow window_;
    std::size_t words_ = 0;                         // of `covered_`
    std::unique_ptr<std::uint64_t[]> covered_;      // a bit per place a record set
    std::unique_ptr<std::uint64_t[]> contradicted_; // a bit per place two records disagree on; made at the first
    std::size_t open_words_ = 0;                    // words of `covered_` with a place not covered yet
    bool keeps_source_ = false;                     // Watch::everything
    // The shadow, a page of shadow_page places at a time, each only read
    // where covered: the source's bytes of each page are read from
    // `source_pages_`, which points to the page's own copy, kept in
    // `own_pages_`, or to the reference's bytes there. Without a reference
    // a copy is made at the page's first covered place; with one, at the
    // first place whose source byte differs from the reference's, which
    // the places before it then hold.
    std::vector<const std::uint8_t *> source_pages_;
    std::vector<std::unique_ptr<std::uint8_t[]>> own_pages_;
    const std::uint8_t *reference_ = nullptr;
};

} // namespace format
