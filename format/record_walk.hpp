#pragma once
#include "format/record_format.hpp"

namespace format {

// How a walk reads the first two bytes of a record, mark and kind. The
// choice shows only when one byte is left.
enum class LeadRead {
    // The mark is judged on its own: a last byte that is no mark is a
    // rejected record, a lone mark a record cut at the end.
    mark_judged_first,
    // Mark and kind are read together, before either is judged: a lone last
    // byte is a record cut at the end, whatever it holds.
    mark_read_with_kind,
};

// The walk both programs run over one stretch of record bytes (see
// feed_in_blocks and WalkStep); what they do with a record is `visit`'s:
//   visit.data_record(at, record)  a complete data record at `at`
//   visit.cut_record(at, record)   with `final`, the record at `at` that the
//                                  file's end cuts (status cut or
//                                  missing_checksum); the walk stops there
// A record that runs past the stretch without `final` is left for the
// next one, untold. The walk stops at the end record, before a rejected
// one (not a record, a short count, data outside `window`) and at the
// stretch's end. At the file's end, a record short of only its checksum
// ends the walk as end_of_file: whether that checksum is read or written
// is the visitor's to say; a record short of data ends it as cut.
// The window is taken by value: the visitor's writes into an image cannot
// then reach it, and it stays in registers.
template <LeadRead lead, class Visit>
WalkStep walk_records(const std::uint8_t *bytes, std::size_t size, bool final, Visit &visit,
                      const ImageWindow window = {}) {
    std::size_t at = 0;
    for (;;) {
        const std::size_t left = size - at;
        if (left == 0) return {at, final ? WalkEnd::end_of_file : WalkEnd::need_more};
        if (lead == LeadRead::mark_read_with_kind && left < 2)
            return {at, final ? WalkEnd::cut : WalkEnd::need_more};
        const RecordScan record = scan_record(bytes + at, left, window);
        switch (record.status) {
        case RecordStatus::data_record:
            visit.data_record(at, record);
            at += record.length;
            continue;
        case RecordStatus::end_record: return {at, WalkEnd::end_record};
        case RecordStatus::not_a_record:
        case RecordStatus::short_count:
        case RecordStatus::outside_image: return {at, WalkEnd::rejected};
        case RecordStatus::missing_checksum:
        case RecordStatus::cut:
            if (!final) return {at, WalkEnd::need_more};
            visit.cut_record(at, record);
            return {at, record.status == RecordStatus::cut ? WalkEnd::cut : WalkEnd::end_of_file};
        }
    }
}

} // namespace format
