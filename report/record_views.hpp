#pragma once
// The standard-output views a run shows when asked: the list of changed
// records (--changes) and the map of what the records cover (--map).
#include "format/record_changes.hpp"
#include "program/run_views.hpp"
#include "program/screen.hpp"

#include <string>
#include <vector>

namespace report {

// One changed record, in the form the manual page fixes:
//   0x000102 0x08010-0x08019 3 0x08011:34>CD 0x08012:56>EF 0x08015:00>01 ck:45>9A
// its offset, its address range ("-" without data), how many data bytes
// change (decimal), the first 8 of them as ADDRESS:OLD>NEW then "+N" for
// the rest, and "ck:OLD>NEW" ("none" for a checksum the file lacks; no
// field for a record cut inside its data, which gets no checksum). A
// text file's line has its byte offset and then its line number:
//   0x0000A2 7 0x08010-0x0801F 1 0x08011:34>CD ck:45>9A
// Its addresses are shown as those of `window`.
std::string change_line(const format::RecordChange &change, const format::ImageWindow &window = {});

// A line per covered range, then one of them all.
std::vector<std::string> covered_range_lines(const format::Coverage &coverage);

// The covered ranges, then a legend and the map, a character a cell, 64
// cells a line (for the default image, 64 lines of 2 KiB). `shows_edits`
// adds the marks of changed bytes and lost edits.
std::vector<std::string> coverage_lines(const format::Coverage &coverage, bool shows_edits);

// The character of each kind of cell.
char cell_mark(format::Cell cell);

// The views of `request` on standard output, changes first. `image`, for
// remint's map, marks the lost edits; `shows_edits` is remint's legend.
void show_views(program::Screen &screen, const program::ViewRequest &request,
                const format::RecordFindings &findings, const format::RecordCapture *capture,
                const format::Image *image, bool shows_edits);

} // namespace report
