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

// Patches `working_copy` against `image` record by record, reading the
// records from the working copy itself, so nothing done to the original
// after the copy can change the result. Returns where and how the walk
// ended. `patched_before` always tells the record boundary before which
// every record is patched, also when a failure leaves this early.
format::WalkStep patch_working_copy(program::File &working_copy, program::Breaks &breaks,
                                    const format::Image &image, format::RecordFindings &findings,
                                    std::uint64_t &patched_before);

// The same walk over `records` without writing anything, for its findings.
format::WalkStep survey_records(program::File &records, const format::Image &image,
                                format::RecordFindings &findings);

} // namespace remint
