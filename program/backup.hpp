#pragma once
// Backups of a file a run is about to replace.
#include "program/file_system.hpp"
#include "program/names.hpp"

#include <optional>
#include <string>

namespace program {

// Where a backup of `current`, named `name`, can go without overwriting
// other bytes: NAME~ when it is free or holds these bytes already,
// otherwise the first NAME.~N~ that is; nothing when none of them is.
std::optional<std::string> free_backup_name(FileSystem &files, File &current, const std::string &name, Role role);

} // namespace program
