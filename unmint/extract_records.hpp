#pragma once
#include "format/record_findings.hpp"
#include "format/record_format.hpp"
#include "format/text_records.hpp"

namespace unmint {

// Writes the data of the records in `bytes` into `image`, in file order.
// With `final` false the bytes are one stretch of a longer file: the walk
// stops with need_more before a record that runs past them. With `final`
// true they end the file, and a cut record's data before the cut are
// written. A rejected record writes nothing. `offset` is where the bytes
// start in the file; `findings`, when given, hears of every data record.
format::WalkStep extract_records(const std::uint8_t *bytes, std::size_t size, std::uint64_t offset, bool final,
                                 format::Image &image, format::RecordFindings *findings = nullptr);

// The same over a stretch of a text record file's lines: `walk` carries
// from one stretch to the next what the lines before leave it.
format::WalkStep extract_text_records(format::TextWalk &walk, const std::uint8_t *bytes, std::size_t size,
                                      std::uint64_t offset, bool final, format::Image &image,
                                      format::RecordFindings *findings = nullptr);

} // namespace unmint
