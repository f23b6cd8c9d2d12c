#pragma once
#include "common/console.hpp"
#include "common/file_system.hpp"
#include "extractor/fill_prompt.hpp"

#include <string>
#include <vector>

namespace extractor {

// unmint from its arguments to its exit code, over any file system, screen
// and keys. Failures leave as exceptions, for main to report.
int run_unmint(const std::vector<std::string> &arguments, common::FileSystem &files, common::Screen &screen,
               const KeyOpener &open_keys);

} // namespace extractor
