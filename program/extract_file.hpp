#pragma once
#include "format/record_findings.hpp"
#include "format/record_format.hpp"
#include "format/text_records.hpp"
#include "program/file_system.hpp"

namespace program {

// format::extract_records, or for a text file extract_text_records, over
// the whole of `record_file`, from its start, block by block, into the
// window of `image`.
format::FileWalk extract_file(File &record_file, format::Image &image, format::RecordFindings *findings);

} // namespace program
