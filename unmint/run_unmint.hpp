#pragma once
#include "program/breaks.hpp"
#include "program/file_system.hpp"
#include "program/options.hpp"
#include "program/run_outcome.hpp"
#include "program/run_views.hpp"
#include "program/screen.hpp"
#include "unmint/fill_prompt.hpp"

#include <string>
#include <vector>

namespace unmint {

// unmint from its arguments to how it ended, over any file system,
// screen, breaks and keys: an error stop ends it in the outcome, for the
// caller to tell (report::end_of_run) unless the run told it in its
// --json object. A `sink` is handed the walk's findings where the run
// shows its views; the walk then watches what --map needs, so the run
// reports what a run with --map reports (addresses two records give
// different values).
program::RunOutcome run_unmint(const std::vector<std::string> &arguments, program::FileSystem &files,
                               program::Screen &screen, program::Breaks &breaks, const KeyOpener &open_keys,
                               program::HostSpellings host = {}, const program::ViewSink *sink = nullptr);

} // namespace unmint
