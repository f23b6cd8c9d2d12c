#include "program/backup.hpp"

#include <memory>

namespace program {

namespace {

// Free, or already a backup of `current`.
bool can_hold(FileSystem &files, File &current, const std::string &candidate, Role role) {
    switch (files.kind_of(candidate)) {
    case NameKind::absent: return true;
    // Reusing a name that holds the same bytes keeps repeated backups of an unchanged file from
    // piling up.
    case NameKind::regular_file: return same_contents(current, *files.open_existing(candidate, role));
    case NameKind::other:
    case NameKind::unknown: return false;
    }
    return false;
}

} // namespace

std::optional<std::string> free_backup_name(FileSystem &files, File &current, const std::string &name, Role role) {
    const std::string simple = backup_name(name);
    if (can_hold(files, current, simple, role)) return simple;
    for (unsigned number = 1; number <= numbered_backups; ++number) {
        const std::string numbered = numbered_backup_name(name, number);
        if (can_hold(files, current, numbered, role)) return numbered;
    }
    return std::nullopt;
}

} // namespace program
