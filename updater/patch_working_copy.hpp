#pragma once
#include "common/file_system.hpp"
#include "format/record_format.hpp"

#include <string>

namespace updater {

// Loads the image named `image_path` and patches `working_copy` record by
// record, reading the records from the working copy itself, so nothing
// done to the original after the copy can change the result. Returns how
// the walk ended; a record the file cuts is an error stop.
format::WalkEnd patch_working_copy(common::File &working_copy, common::FileSystem &files,
                                   const std::string &image_path);

} // namespace updater
