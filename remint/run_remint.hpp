#pragma once
#include "program/breaks.hpp"
#include "program/file_system.hpp"
#include "program/options.hpp"
#include "program/run_views.hpp"
#include "program/screen.hpp"

#include <string>
#include <vector>

namespace remint {

// remint from its arguments to its exit code, over any file system,
// screen and breaks. Failures leave as exceptions, for main to report. The record
// file's argument must hold ".sb7" or ".SB7" and the image's ".bin" or
// ".BIN", anywhere and in exactly that case. A `sink` is handed the
// walk's findings where the run shows its views.
int run_remint(const std::vector<std::string> &arguments, program::FileSystem &files, program::Screen &screen,
               program::Breaks &breaks, program::HostSpellings host = {}, const program::ViewSink *sink = nullptr);

} // namespace remint
