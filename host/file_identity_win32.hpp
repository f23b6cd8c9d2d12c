#pragma once
// What tells one file from another on Windows, for the host's files and
// for the files that replace others: the volume's serial number and the
// file's index on it.
#include <string>
#include <windows.h>

namespace host {

// The identity of what `name` leads to, read through a handle that asks
// for no access and shares everything: a file that others hold without
// sharing still answers, and a rename that passes it meanwhile is not
// refused for the handle.
bool identity_of(const std::string &name, BY_HANDLE_FILE_INFORMATION &info);

bool same_identity(const BY_HANDLE_FILE_INFORMATION &one, const BY_HANDLE_FILE_INFORMATION &other);

} // namespace host
