#include "program/data_extent.hpp"

#include "format/block_feed.hpp"
#include "format/record_walk.hpp"
#include "program/record_file_reads.hpp"

#include <algorithm>

namespace program {

namespace {

// Notes the addresses of each record's data, in either form.
class Extent {
  public:
    explicit Extent(DataExtent &extent) : extent_(extent) {}
    void data_record(std::size_t, const format::RecordScan &record) { note(record); }
    void cut_record(std::size_t, const format::RecordScan &record) { note(record); }
    void data_line(const format::TextDataLine &line) { note(line.record); }
    void other_line(const format::TextRecord &, std::uint64_t) {}

  private:
    void note(const format::RecordScan &record) {
        if (record.data_present == 0) return;
        extent_.lowest = std::min(extent_.lowest, record.load_address);
        extent_.highest =
            std::max(extent_.highest, record.load_address + static_cast<std::uint32_t>(record.data_present - 1));
    }
    DataExtent &extent_;
};

// The file from its start, whatever its own position.
struct FromStart {
    File &file;
    std::uint64_t at = 0;
    std::size_t read_some(std::uint8_t *buffer, std::size_t capacity) {
        const std::size_t got = file.read_at(at, buffer, capacity);
        at += got;
        return got;
    }
};

bool stopped_outside(File &records, const format::FileWalk &walk, const format::ImageWindow &window) {
    if (walk.end != format::WalkEnd::rejected) return false;
    if (walk.form != format::RecordForm::binary)
        return walk.fault.kind == format::TextFault::Kind::past_image ||
               walk.fault.kind == format::TextFault::Kind::before_image;
    std::uint8_t header[format::header_length];
    const std::size_t got = records.read_at(walk.consumed, header, sizeof header);
    return got > 0 && format::scan_record(header, got, window).status == format::RecordStatus::outside_image;
}

} // namespace

std::optional<DataExtent> data_outside_window(File &records, const format::FileWalk &walk,
                                              const format::ImageWindow &window) {
    if (!stopped_outside(records, walk, window)) return std::nullopt;
    DataExtent extent;
    Extent visit(extent);
    extent.walk.form = walk.form;
    FromStart from_start{records};
    if (walk.form == format::RecordForm::binary) {
        static_cast<format::WalkStep &>(extent.walk) = format::feed_in_blocks(
            from_start, [&](const std::uint8_t *bytes, std::size_t size, std::uint64_t, bool final) {
                return format::walk_records<format::LeadRead::mark_judged_first>(bytes, size, final, visit,
                                                                                 format::every_address);
            });
        return extent;
    }
    format::TextWalk text(walk.form, format::every_address);
    static_cast<format::WalkStep &>(extent.walk) = format::feed_in_blocks(
        from_start, [&](const std::uint8_t *bytes, std::size_t size, std::uint64_t offset, bool final) {
            return text.walk(bytes, size, offset, final, visit);
        });
    extent.walk.line = text.line();
    extent.walk.fault = text.fault();
    return extent;
}

std::optional<format::ImageWindow> window_taking(const DataExtent &extent) {
    if (extent.lowest > extent.highest) return std::nullopt;
    constexpr std::uint64_t step = 0x10000;
    const std::uint64_t base = extent.lowest / step * step;
    const std::uint64_t size = (std::uint64_t{extent.highest} + step) / step * step - base;
    if (size > format::largest_image_size) return std::nullopt;
    return format::ImageWindow{static_cast<std::uint32_t>(base), size};
}

} // namespace program
