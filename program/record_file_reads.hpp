#pragma once
// What a run reads of a record file beside its walk: its first line (its
// form, or why that line is no record), and how a cut or rejected file ends.
#include "format/text_records.hpp"
#include "program/file_system.hpp"

namespace program {

// Reads into `first` the start of the record file `file` from its first
// line that is not blank, whose number `line` gets; returns the bytes read.
inline std::size_t read_first_line(File &file, std::uint8_t (&first)[format::longest_text_line],
                                   std::uint64_t &line) {
    std::uint64_t at = 0;
    line = 1;
    for (;;) {
        const std::size_t got = file.read_at(at, first, sizeof first);
        std::uint64_t lines = 0;
        const std::size_t blank = format::leading_blank_lines(first, got, lines);
        if (blank == 0) return got;
        line += lines;
        at += blank;
    }
}

// The form of the record file `file`, told by its first line that is not
// blank.
inline format::RecordForm form_of_file(File &file) {
    std::uint8_t first[format::longest_text_line];
    std::uint64_t line = 0;
    return format::form_of(first, read_first_line(file, first, line));
}

// How a record file ends whose last record, at some offset, is cut short:
// a lone byte that is no record mark, a lone mark, or more of a record.
enum class CutEnd { stray_byte, after_mark, inside_record };

inline CutEnd cut_end(File &records, std::uint64_t offset) {
    std::uint8_t first = 0;
    if (records.size() != offset + 1 || records.read_at(offset, &first, 1) != 1) return CutEnd::inside_record;
    return first == format::record_mark ? CutEnd::after_mark : CutEnd::stray_byte;
}

// What the report of a binary file's rejected record tells of the file.
struct RejectedRecord {
    std::uint64_t offset = 0;
    bool last_byte = false; // the record is the file's lone last byte
    // Of the first record only: when the file's first line that is not
    // blank starts as a text line does, why that line is no record, its
    // number and its first two bytes (after a byte-order mark, where one
    // stands before them); Kind::none otherwise.
    format::TextFault first_line;
    std::uint64_t line = 0;
    std::uint8_t lead[2] = {0, 0};
};

inline RejectedRecord rejected_record(File &records, std::uint64_t offset) {
    RejectedRecord rejected;
    rejected.offset = offset;
    rejected.last_byte = records.size() == offset + 1;
    if (offset != 0) return rejected;
    std::uint8_t first[format::longest_text_line];
    const std::size_t got = read_first_line(records, first, rejected.line);
    rejected.first_line = format::first_line_fault(first, got);
    if (rejected.first_line.kind != format::TextFault::Kind::none) {
        const std::size_t lead = rejected.first_line.kind == format::TextFault::Kind::byte_order_mark ? 3 : 0;
        rejected.lead[0] = first[lead];
        rejected.lead[1] = got > lead + 1 ? first[lead + 1] : 0;
    }
    return rejected;
}

} // namespace program
