#pragma once
#include "common/console.hpp"
#include "common/file_system.hpp"

#include <string>
#include <vector>

namespace updater {

// remint from its arguments to its exit code, over any file system and
// screen. Failures leave as exceptions, for main to report. The record
// file's argument must hold ".sb7" or ".SB7" and the image's ".bin" or
// ".BIN", anywhere and in exactly that case.
int run_remint(const std::vector<std::string> &arguments, common::FileSystem &files, common::Screen &screen);

} // namespace updater
