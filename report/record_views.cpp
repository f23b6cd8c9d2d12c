#include "report/record_views.hpp"

#include "report/findings_report.hpp"

#include <cstdio>

namespace report {

namespace {

constexpr std::size_t cells_per_line = 64; // 72 columns with a five-digit address, 75 with eight

std::string hex_pair(std::uint8_t value) {
    char text[4];
    std::snprintf(text, sizeof text, "%02X", value);
    return text;
}

std::string range_text(std::uint32_t first, std::uint32_t last, const format::ImageWindow &window) {
    return hex_address(first, window) + "-" + hex_address(last, window);
}

// "32 bytes", "2 KiB", "1 MiB".
std::string bytes_text(std::uint64_t bytes) {
    if (bytes < 1024) return std::to_string(bytes) + " bytes";
    return bytes % (1024 * 1024) == 0 ? std::to_string(bytes >> 20) + " MiB" : std::to_string(bytes >> 10) + " KiB";
}

} // namespace

std::string change_line(const format::RecordChange &change, const format::ImageWindow &window) {
    std::string line = hex_offset(change.record_offset);
    if (change.line != 0) line += ' ' + std::to_string(change.line);
    line += ' ';
    line += change.data_length == 0
                ? std::string("-")
                : range_text(change.load_address,
                             change.load_address + static_cast<std::uint32_t>(change.data_length - 1), window);
    line += ' ' + std::to_string(change.changed_bytes);
    const std::size_t listed = std::min(change.changed_bytes, format::RecordChange::bytes_listed);
    for (std::size_t i = 0; i < listed; ++i) {
        const format::ChangedByte &byte = change.first[i];
        line += ' ' + hex_address(byte.address, window) + ":" + hex_pair(byte.old_value) + ">" +
                hex_pair(byte.new_value);
    }
    if (change.changed_bytes > listed) line += " +" + std::to_string(change.changed_bytes - listed);
    if (change.new_checksum)
        line += " ck:" + (change.old_checksum ? hex_pair(*change.old_checksum) : std::string("none")) + ">" +
                hex_pair(*change.new_checksum);
    return line;
}

char cell_mark(format::Cell cell) {
    switch (cell) {
    case format::Cell::not_covered: return '.';
    case format::Cell::partly_covered: return '+';
    case format::Cell::all_covered: return '#';
    case format::Cell::changed: return '*';
    case format::Cell::lost_edit: return '!';
    }
    // Reached only by a value outside the cases above. With no default in the switch, a compiler
    // can warn when a new Cell kind lacks its character.
    return '?';
}

std::vector<std::string> covered_range_lines(const format::Coverage &coverage) {
    std::vector<std::string> lines;
    std::uint64_t bytes = 0, records = 0;
    for (const format::CoveredRange &range : coverage.ranges) {
        const std::uint64_t length = std::uint64_t{range.last} - range.first + 1;
        bytes += length;
        records += range.records;
        lines.push_back("covered " + range_text(range.first, range.last, coverage.window) + ": " +
                        counted(length, "byte", "bytes") + ", " + counted(range.records, "record", "records"));
    }
    lines.push_back("covered in all: " + counted(bytes, "byte", "bytes") + " of " +
                    std::to_string(coverage.window.size) + " in " +
                    counted(coverage.ranges.size(), "range", "ranges") + ", by " +
                    counted(records, "record", "records") + " with data");
    return lines;
}

std::vector<std::string> coverage_lines(const format::Coverage &coverage, bool shows_edits) {
    std::vector<std::string> lines = covered_range_lines(coverage);
    lines.push_back("");
    lines.push_back("map: a line a " + bytes_text(cells_per_line * coverage.cell_size) + ", a character a " +
                    bytes_text(coverage.cell_size));
    lines.push_back(std::string("  ") + cell_mark(format::Cell::all_covered) + " all covered   " +
                    cell_mark(format::Cell::partly_covered) + " partly covered   " +
                    cell_mark(format::Cell::not_covered) + " not covered");
    if (shows_edits)
        lines.push_back(std::string("  ") + cell_mark(format::Cell::changed) + " a byte changed   " +
                        cell_mark(format::Cell::lost_edit) + " an edit lost where no record reaches");
    for (std::size_t start = 0; start < coverage.cells.size(); start += cells_per_line) {
        std::string line = hex_address(coverage.window.base + start * coverage.cell_size, coverage.window) + " ";
        for (std::size_t cell = start; cell < std::min(start + cells_per_line, coverage.cells.size()); ++cell)
            line += cell_mark(coverage.cells[cell]);
        lines.push_back(line);
    }
    return lines;
}

void show_views(program::Screen &screen, const program::ViewRequest &request,
                const format::RecordFindings &findings, const format::RecordCapture *capture,
                const format::Image *image, bool shows_edits) {
    if (!capture) return;
    if (request.changes)
        for (const format::RecordChange &change : capture->changes())
            screen.line(change_line(change, findings.window()));
    if (request.map)
        for (const std::string &line : coverage_lines(format::coverage_of(findings, *capture, image), shows_edits))
            screen.line(line);
}

} // namespace report
