#include "remint/working_copy.hpp"

#include "program/backup.hpp"

namespace remint {

using program::LockResult;
using program::NameKind;
using program::Role;

namespace {

WorkingCopy refused(CopyRefusal refusal) {
    WorkingCopy copy;
    copy.refusal = refusal;
    return copy;
}

// The working copy is read back as it is patched, so only a file will do;
// a name that cannot be looked up is left for the opening to explain.
CopyRefusal refusal_of_name(program::FileSystem &files, NameKind kind, const std::string &name) {
    if (kind == NameKind::other) return CopyRefusal::not_a_file;
    if (files.is_standard_stream(name)) return CopyRefusal::standard_stream;
    return CopyRefusal::none;
}

// Takes the lock; a file this run created is removed again when the lock
// fails for any reason but another run's.
LockResult lock(program::FileSystem &files, program::File &file, NameKind kind, const std::string &name) {
    try {
        return file.try_lock();
    } catch (...) {
        if (kind == NameKind::absent) {
            file.close();
            files.remove(name);
        }
        throw;
    }
}

// One generation: an earlier copy with other bytes than the original,
// most likely an earlier result, goes to NAME~ before the copy replaces it.
std::optional<std::string> keep_earlier_copy(program::FileSystem &files, program::File &earlier,
                                             program::File &original, const std::string &name) {
    if (earlier.size() == 0 || program::same_contents(earlier, original)) return std::nullopt;
    const std::string backup = name + "~";
    program::copy_to_file(files, earlier, backup, Role::working_copy);
    return backup;
}

} // namespace

bool names_an_input(program::FileSystem &files, const program::File &original, const std::string &image_path,
                    const std::string &name) {
    return files.same_file(name, original.name()) || files.same_file(name, image_path);
}

WorkingCopy make_working_copy(program::FileSystem &files, program::File &original, const std::string &image_path,
                              const std::string &name) {
    if (names_an_input(files, original, image_path, name)) return refused(CopyRefusal::input_is_working_copy);
    const NameKind kind = files.kind_of(name);
    if (const CopyRefusal refusal = refusal_of_name(files, kind, name); refusal != CopyRefusal::none)
        return refused(refusal);
    // Opened without truncating, so that a run that loses the race for the
    // lock leaves the winner's copy as it is.
    WorkingCopy copy;
    copy.file = files.open_for_update(name, Role::working_copy);
    switch (lock(files, *copy.file, kind, name)) {
    case LockResult::held_elsewhere: return refused(CopyRefusal::working_copy_in_use);
    case LockResult::not_supported: copy.unguarded = true; break;
    case LockResult::held: break;
    }
    // Judged from what the file holds under the lock, not from the name's
    // kind before it: another run may have made the file and finished its
    // copy in it since.
    copy.kept_as = keep_earlier_copy(files, *copy.file, original, name);
    copy.file->truncate();
    copy.file->copy_from(original);
    return copy;
}

} // namespace remint
