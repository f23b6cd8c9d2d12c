#include "remint/working_copy.hpp"

namespace remint {

WorkingCopy make_working_copy(program::FileSystem &files, program::File &original, const std::string &image_path,
                              const std::string &name) {
    if (files.same_file(name, original.name()) || files.same_file(name, image_path))
        return {CopyRefusal::input_is_working_copy, nullptr};
    // Opened without truncating, so that a run that loses the race for the
    // lock leaves the winner's copy as it is.
    std::unique_ptr<program::File> file = files.open_for_update(name, program::Role::working_copy);
    if (!file->try_lock()) return {CopyRefusal::working_copy_in_use, nullptr};
    file->truncate();
    file->copy_from(original);
    return {CopyRefusal::none, std::move(file)};
}

} // namespace remint
