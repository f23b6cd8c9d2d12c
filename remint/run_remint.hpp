#pragma once
#include "program/breaks.hpp"
#include "program/file_system.hpp"
#include "program/options.hpp"
#include "program/run_outcome.hpp"
#include "program/run_views.hpp"
#include "program/screen.hpp"

#include <string>
#include <vector>

namespace remint {

// remint from its arguments to how it ended, over any file system,
// screen and breaks: an error stop ends it in the outcome, for the caller
// to tell (report::end_of_run) unless the run told it in its --json
// object. The record file's argument must hold one of
// program::record_extensions and the image's program::image_extension,
// as the host's case rule reads them. A `sink` is handed the walk's
// findings where the run shows its views, and what a run that --strict
// refuses would have shown.
program::RunOutcome run_remint(const std::vector<std::string> &arguments, program::FileSystem &files,
                               program::Screen &screen, program::Breaks &breaks, program::HostSpellings host = {},
                               const program::ViewSink *sink = nullptr);

} // namespace remint
