#pragma once
#include "format/text_records.hpp"
#include "program/file_system.hpp"

namespace program {

// The form of the record file `file`, told by its first line.
inline format::RecordForm form_of_file(File &file) {
    std::uint8_t first[format::longest_text_line];
    return format::form_of(first, file.read_at(0, first, sizeof first));
}

} // namespace program
