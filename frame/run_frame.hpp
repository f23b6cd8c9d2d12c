#pragma once
// One frame for both programs' runs: the options parsed, help and the
// version answered, the --json object begun and ended, the banner shown,
// an error stop taken into the run's outcome; and what both tell at the
// end of a walk, a rejected record and the views. Each program brings its
// own lines and its own steps.
#include "format/record_changes.hpp"
#include "format/record_findings.hpp"
#include "format/text_records.hpp"
#include "program/breaks.hpp"
#include "program/file_system.hpp"
#include "program/options.hpp"
#include "program/run_outcome.hpp"
#include "program/run_views.hpp"
#include "program/screen.hpp"
#include "report/json_run.hpp"
#include "report/run_notes.hpp"

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace frame {

// A program's own lines, as the frame shows them.
struct ProgramTexts {
    program::Program program;
    std::string_view name;    // as the --json object names the program
    std::string_view version; // the line --version shows
    program::Lines banner, help_head, help_tail;
};

// What the frame hands a program's steps: the options, where the run's
// lines go (the --json object, which tells the notes on, where the run
// asked for one), and the outcome they fill in as they learn it.
struct Run {
    program::Options &options;
    program::Screen &screen;
    report::JsonRun *json;
    program::RunOutcome &outcome;
};

// A program's steps after its banner; they return the exit code.
using Steps = std::function<int(Run &run)>;

// The whole run from its arguments. An error stop, or memory that could
// not be had, ends it in the outcome: told in the --json object where it
// asked for one, otherwise left to the caller (report::end_of_run). A
// break leaves as the exception it is, the --json object ended first.
program::RunOutcome run_program(const ProgramTexts &texts, const std::vector<std::string> &arguments,
                                program::Screen &screen, program::Breaks &breaks, program::HostSpellings host,
                                const Steps &steps);

// The lines on the record a walk rejected: which one and why, and where
// the file's data lie where they lie outside the image's `window`. Returns
// where the record lies, for the program's own line on what it made of
// the records before it.
report::Place tell_rejected_walk(program::Screen &screen, const std::string &record_name,
                                 const format::FileWalk &walk, program::File &record_file,
                                 const format::ImageWindow &window);

// What the names hold once a run's file has taken `name`, told as soon as
// they hold it: the file, in the --json object, and what became of the
// earlier one, whose backup `kept` words with the record file's name; or
// that another program changed the name meanwhile.
void tell_placed(program::Screen &screen, report::JsonRun *json, const program::Placed &placed,
                 const std::string &name, const std::string &record_name,
                 std::string (*kept)(const std::string &record_name, const std::string &backup));

// The views `request` asks for, after the run's own lines, and to a
// caller that draws them itself. `marked` is the image whose lost edits
// remint's map marks (`shows_edits`), or null.
void show_views(program::Screen &screen, const program::ViewRequest &request,
                const format::RecordFindings &findings, const format::RecordCapture *capture,
                const format::Image *marked, bool shows_edits);

} // namespace frame
