#pragma once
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

} // namespace program
