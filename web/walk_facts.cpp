/*
 * Turns a record file into the tables and text lines the page shows about a run. The extraction
 * runs first and fills the findings that say which addresses are covered; a separate scan then
 * lists the data records with their offsets. From these two come the cell map, the holder of each
 * address and the covered ranges. The two optional inputs add to that: an edited image yields the
 * lost edits, and a rewritten record file yields the change lines. The cell map is shared state,
 * set to covered or not covered first and then overwritten by the later steps.
 */
#include "web/walk_facts.hpp"

#include "format/record_findings.hpp"
#include "report/findings_report.hpp"
#include "unmint/extract_records.hpp"

#include <algorithm>
#include <cstdio>
#include <limits>
#include <memory>

namespace web {

namespace {

// The data records the extraction takes, in file order: it reads them with
// the format's own scan_record and stops where it stops.
std::vector<DataRecord> data_records(const Bytes &records) {
    std::vector<DataRecord> found;
    for (std::size_t at = 0; at < records.size();) {
        const format::RecordScan scan = format::scan_record(records.data() + at, records.size() - at);
        const bool data = scan.status == format::RecordStatus::data_record ||
                          scan.status == format::RecordStatus::missing_checksum ||
                          scan.status == format::RecordStatus::cut;
        if (!data || !scan.data) break;
        // The length kept is the count of data bytes present, so a cut record lists just what the
        // file holds and later loops can index its data without running past the end.
        found.push_back({at, scan.load_address, static_cast<std::uint32_t>(scan.data_present)});
        // A record that is cut or lacks its checksum still counts, but is the last one taken.
        if (scan.status != format::RecordStatus::data_record) break;
        at += scan.length;
    }
    return found;
}

// The digits are a minimum width, padded with zeros: 5 at width 2 gives "05", while a value too
// wide for it is printed in full.
std::string hex(std::uint64_t value, int digits) {
    char text[24];
    std::snprintf(text, sizeof text, "%0*llX", digits, static_cast<unsigned long long>(value));
    return text;
}

// "0x000102 0x08010-0x08019 3 0x08011:34>CD ... ck:45>9A": the record's
// offset, its addresses, how many data bytes changed, the first eight of
// them (then +N) and its checksum before and after.
std::string change_line(const DataRecord &record, const Bytes &records, const Bytes &updated,
                        std::vector<Cell> &cells) {
    // The same offsets serve both files, so the updated one must be at least as long as the
    // records; walk_facts checks this before calling.
    const std::size_t data = record.offset + format::header_length;
    std::size_t changed = 0;
    std::string listed;
    for (std::uint32_t i = 0; i < record.data_length; ++i) {
        if (records[data + i] == updated[data + i]) continue;
        const std::uint32_t address = record.load_address + i;
        cells[address] = Cell::changed;
        // Counting goes on past eight so that the total stays exact: ten changed bytes list eight
        // and then " +2".
        if (++changed <= 8)
            listed += " " + report::hex_address(address) + ":" + hex(records[data + i], 2) + ">" +
                      hex(updated[data + i], 2);
    }
    const std::size_t checksum = data + record.data_length;
    // A record without its checksum at the end of the file has no byte to read here and shows
    // "--".
    const std::string old_checksum = checksum < records.size() ? hex(records[checksum], 2) : "--";
    const std::string new_checksum = checksum < updated.size() ? hex(updated[checksum], 2) : "--";
    // An empty string tells the caller to leave the record out. A checksum that differs is enough
    // for a line, even with 0 changed bytes.
    if (changed == 0 && old_checksum == new_checksum) return "";
    if (changed > 8) listed += " +" + std::to_string(changed - 8);
    // Without data, subtracting one would wrap around, so the load address stands for both ends.
    const std::uint32_t last = record.load_address + (record.data_length ? record.data_length - 1 : 0);
    return "0x" + hex(record.offset, 6) + " " + report::hex_address(record.load_address) + "-" +
           report::hex_address(last) + " " + std::to_string(changed) + listed + " ck:" + old_checksum + ">" +
           new_checksum;
}

// The runs of covered addresses, each with the number of records in it.
std::vector<std::string> covered_ranges(const format::RecordFindings &findings,
                                        const std::vector<DataRecord> &records) {
    struct Range {
        std::uint32_t first, last;
        std::uint64_t records = 0;
    };
    std::vector<Range> ranges;
    // Walking upwards leaves the ranges sorted and apart, which the binary search below depends
    // on.
    for (std::uint32_t a = 0; a < format::image_size; ++a) {
        if (!findings.covered(a)) continue;
        if (!ranges.empty() && ranges.back().last + 1 == a)
            ranges.back().last = a;
        else
            ranges.push_back({a, a});
    }
    for (const DataRecord &record : records) {
        if (record.data_length == 0) continue;
        // Finds the first range ending at or after the load address. With ranges 0x100-0x1FF and
        // 0x300-0x33F, a record at 0x300 passes over the first and counts in the second. Records
        // that overwrite each other are each counted.
        const auto range = std::partition_point(ranges.begin(), ranges.end(),
                                                [&](const Range &r) { return r.last < record.load_address; });
        if (range != ranges.end()) ++range->records;
    }
    std::vector<std::string> lines;
    for (const Range &range : ranges)
        lines.push_back(report::hex_address(range.first) + "-" + report::hex_address(range.last) + " " +
                        report::counted(range.last - range.first + 1, "byte", "bytes") + ", " +
                        report::counted(range.records, "record", "records"));
    return lines;
}

} // namespace

WalkFacts walk_facts(const Bytes &records, const format::Image *edited, const Bytes *updated) {
    WalkFacts facts;
    format::RecordFindings findings(format::RecordFindings::Watch::everything);
    const auto extracted = std::make_unique<format::Image>();
    // Called for what it notes in the findings; the extracted image is not read afterwards. It has
    // to run before any question about coverage.
    unmint::extract_records(records.data(), records.size(), 0, true, *extracted, &findings);
    facts.records = data_records(records);

    facts.cells.resize(format::image_size);
    for (std::uint32_t a = 0; a < format::image_size; ++a)
        facts.cells[a] = findings.covered(a) ? Cell::covered : Cell::not_covered;
    // A later record overwrites an earlier one, as in the extraction.
    facts.holders.assign(format::image_size, -1);
    for (std::size_t index = 0; index < facts.records.size(); ++index) {
        const DataRecord &record = facts.records[index];
        // A record without data may name any address, inside the image or not.
        if (record.data_length == 0) continue;
        // Going in file order lets the last writer win: if records 0 and 2 both set an address,
        // its holder is 2.
        std::fill_n(facts.holders.begin() + record.load_address, record.data_length,
                    static_cast<std::int32_t>(index));
    }
    facts.ranges = covered_ranges(findings, facts.records);

    if (edited) {
        const format::RecordFindings::LostEdits lost =
            findings.lost_edits(*edited, std::numeric_limits<std::size_t>::max());
        facts.lost_edits = lost.count;
        // The last address of a range is inclusive, hence the + 1 for the end iterator.
        for (const auto &range : lost.ranges)
            std::fill(facts.cells.begin() + range.first, facts.cells.begin() + range.last + 1, Cell::lost_edit);
    }
    // A missing or shorter updated file gives no change lines and leaves the cells as they are.
    if (updated && updated->size() >= records.size())
        for (const DataRecord &record : facts.records)
            if (std::string line = change_line(record, records, *updated, facts.cells); !line.empty())
                facts.changes.push_back(std::move(line));
    return facts;
}

} // namespace web
