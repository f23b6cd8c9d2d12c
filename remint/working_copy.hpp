#pragma once
#include "program/file_system.hpp"

#include <memory>
#include <optional>
#include <string>

namespace remint {

constexpr const char *working_copy_name = "updated.sb7";

enum class CopyRefusal { none, input_is_working_copy, working_copy_in_use, not_a_file, standard_stream };

struct WorkingCopy {
    CopyRefusal refusal = CopyRefusal::none;
    std::unique_ptr<program::File> file; // locked until it is closed
    bool unguarded = false;              // the file system gave no lock
    std::optional<std::string> kept_as;  // where the earlier copy went
};

// Whether `name` is the record file or the image itself.
bool names_an_input(program::FileSystem &files, const program::File &original, const std::string &image_path,
                    const std::string &name);

// `name` as a byte copy of `original`. It is refused, with nothing
// written, when it is one of the inputs itself, when another run holds
// it, or when it is no file that reads back what is written to it; the
// names are judged before anything is opened for writing. An earlier
// copy that differs from `original` is kept as NAME~ first.
WorkingCopy make_working_copy(program::FileSystem &files, program::File &original, const std::string &image_path,
                              const std::string &name);

} // namespace remint
