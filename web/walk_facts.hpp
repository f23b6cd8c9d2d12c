#pragma once
// What the page draws and lists about a run beside its own lines: which
// addresses the records cover, which bytes the write-back changed, which
// edits are lost, and the record that holds each address. Everything the
// page shows of a walk comes from this one function, so that no record
// rule is read a second time anywhere else.
#include "format/record_format.hpp"

#include <cstdint>
#include <string>
#include <vector>

namespace web {

using Bytes = std::vector<std::uint8_t>;

// What an address of the map shows, the first that holds of these.
enum class Cell : std::uint8_t { not_covered = 0, covered = 1, changed = 2, lost_edit = 3 };

struct DataRecord {
    std::uint64_t offset;       // of its first byte in the record file
    std::uint32_t load_address; // of its first data byte
    std::uint32_t data_length;  // the data bytes the file holds
};

struct WalkFacts {
    std::vector<Cell> cells;           // one per address of the image
    std::vector<std::int32_t> holders; // the index in `records` of the last record setting each address, or -1
    std::vector<DataRecord> records;   // the data records the walk took, in file order
    std::vector<std::string> changes;  // one line per changed record
    std::vector<std::string> ranges;   // one line per run of covered addresses
    std::uint64_t lost_edits = 0;      // changed bytes no record reaches
};

// The facts of `records` as the programs' walk takes them. With `edited`
// (an image the user changed) the lost edits; with `updated` (the record
// file remint wrote from them) the changed bytes and records, found by
// comparing it with `records` record by record.
WalkFacts walk_facts(const Bytes &records, const format::Image *edited, const Bytes *updated);

} // namespace web
