#pragma once
#include "format/record_findings.hpp"
#include "format/record_format.hpp"
#include "program/breaks.hpp"
#include "program/file_system.hpp"

#include <string>

namespace remint {

// Reads the image named `image_path` into `image` and returns the image
// file's size, which may be more than an image; a shorter file is the
// error stop 100, whose reason says how many bytes it lacks and, where
// its bytes are those of the record file `records` (named `record_path`)
// with that many deleted, where they went out.
std::uint64_t load_image(program::FileSystem &files, const std::string &image_path, format::Image &image,
                         program::File &records, const std::string &record_path);

// One pass over the record file: each block is read once, its records
// patched against `image` in memory, and written once to `copy`, so the
// copy's records and checksums agree with the bytes read, whatever
// happens to the record file meanwhile. What follows the walk's end (the
// end record, a rejected record and all after it) is copied as it is.
// Breaks are taken between blocks. `copy` may be null (a dry run): then
// the walk only finds. `earlier`, when given, is read beside the record
// file; `earlier_differs` tells whether it holds other bytes.
format::WalkStep patch_working_copy(program::File &original, program::File *copy, program::File *earlier,
                                    program::Breaks &breaks, const format::Image &image,
                                    format::RecordFindings &findings, bool &earlier_differs);

// The same walk over `records` without writing anything, for its findings.
format::WalkStep survey_records(program::File &records, const format::Image &image,
                                format::RecordFindings &findings);

} // namespace remint
