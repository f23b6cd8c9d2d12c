#pragma once
#include "common/byte_file.hpp"

#include <string>

namespace updater {

// Loads the image named `image_path` and patches `working_copy`, a fresh
// copy of `original`, record by record, reading the records from the
// original. Reports the outcome and ends the program.
[[noreturn]] void patch_working_copy(common::ByteFile &original, common::ByteFile &working_copy,
                                     const std::string &image_path);

} // namespace updater
