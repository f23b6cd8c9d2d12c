#pragma once
#include "format/record_findings.hpp"
#include "format/record_format.hpp"
#include "program/file_system.hpp"

namespace unmint {

// extract_records over the whole of `record_file`, from its current
// position, block by block.
format::WalkStep extract_file(program::File &record_file, format::Image &image, format::RecordFindings *findings);

} // namespace unmint
