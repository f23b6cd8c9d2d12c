#pragma once
#include "format/record_findings.hpp"
#include "format/record_format.hpp"
#include "format/text_records.hpp"

namespace format {

// The image a record file gives, as unmint writes it and remint --set
// starts from: the data of the records in `bytes` go into `image`, in file
// order, each at its place in the image's window.
// With `final` false the bytes are one stretch of a longer file: the walk
// stops with need_more before a record that runs past them. With `final`
// true they end the file, and a cut record's data before the cut are
// written. A rejected record writes nothing. `offset` is where the bytes
// start in the file; `findings`, when given, hears of every data record.
WalkStep extract_records(const std::uint8_t *bytes, std::size_t size, std::uint64_t offset, bool final,
                         Image &image, RecordFindings *findings = nullptr);

// The same over a stretch of a text record file's lines: `walk` carries
// from one stretch to the next what the lines before leave it.
WalkStep extract_text_records(TextWalk &walk, const std::uint8_t *bytes, std::size_t size, std::uint64_t offset,
                              bool final, Image &image, RecordFindings *findings = nullptr);

} // namespace format
