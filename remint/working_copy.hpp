#pragma once
#include "program/file_system.hpp"

#include <memory>
#include <string>

namespace remint {

constexpr const char *working_copy_name = "updated.sb7";

enum class CopyRefusal { none, input_is_working_copy, working_copy_in_use };

struct WorkingCopy {
    CopyRefusal refusal = CopyRefusal::none;
    std::unique_ptr<program::File> file; // locked until it is closed
};

// `name` as a byte copy of `original`. It is refused, with nothing
// written, when it is one of the inputs itself or when another run holds
// it; the inputs are compared before anything is opened for writing.
WorkingCopy make_working_copy(program::FileSystem &files, program::File &original, const std::string &image_path,
                              const std::string &name);

} // namespace remint
