/*
 * Carries one run from its arguments to a filled-in outcome, and tells what both programs share on
 * the way. Help and version requests return before any step runs; otherwise the caller's steps run
 * behind a guard that turns an error stop into an exit code. Their lines go either straight to the
 * screen or into a JSON object that stands in for it. The remaining functions are for the steps to
 * call, and write to whichever of the two they were handed.
 */
#include "frame/run_frame.hpp"

#include "program/data_extent.hpp"
#include "program/record_file_reads.hpp"
#include "program/version.hpp"
#include "report/findings_report.hpp"
#include "report/record_views.hpp"

#include <csignal>
#include <new>

namespace frame {

namespace {

// The steps' exit code, or the code of the error stop that ended them,
// which the outcome then holds.
int until_a_stop(program::RunOutcome &outcome, const std::function<int()> &steps) {
    try {
        return steps();
    } catch (const program::ErrorStop &stop) {
        outcome.stop = stop;
    } catch (const std::bad_alloc &) {
        outcome.stop = program::ErrorStop{program::code::out_of_memory, program::Role::memory,
                                          program::Operation::allocate, "", "Out of memory"};
    }
    // Reached only from the two handlers, each of which has just set the stop, so the dereference
    // holds. Any other exception, a break request among them, passes through.
    return outcome.stop->code;
}

} // namespace

program::RunOutcome run_program(const ProgramTexts &texts, const std::vector<std::string> &arguments,
                                program::Screen &screen, program::Breaks &breaks, program::HostSpellings host,
                                const Steps &steps) {
    program::RunOutcome outcome;
    program::Options options = program::parse_options(arguments, texts.program, host);
    if (options.help) {
        program::show_help(screen, texts.program, texts.help_head, texts.help_tail, host);
        return outcome;
    }
    if (options.version) {
        screen.line(texts.version);
        return outcome;
    }
    // The banner is shown inside the guard, so an error stop thrown while showing it lands in the
    // outcome just as one from the steps does.
    const auto run_steps = [&](program::Screen &lines, report::JsonRun *json) {
        return until_a_stop(outcome, [&] {
            if (!options.quiet) program::show(lines, texts.banner);
            Run run{options, lines, json, outcome};
            return steps(run);
        });
    };
    if (!options.json) {
        outcome.exit_code = run_steps(screen, nullptr);
        return outcome;
    }
    report::JsonRun json(screen, breaks, texts.name, UNMINT_REMINT_VERSION,
                         texts.program == program::Program::remint, options.dry_run, options.fill,
                         options.window());
    try {
        outcome.exit_code = run_steps(json, &json);
    } catch (const program::BreakRequest &request) {
        // An interrupt gets the programs' own break code, any other signal 128 plus its number:
        // signal 15 ends the object with 143. The rethrow leaves the break to the caller.
        json.finish(request.signal_number == SIGINT ? program::code::user_break : 128 + request.signal_number);
        throw;
    }
    // The stop has to go into the object before finish ends it. Setting stop_told lets the caller
    // know it has been reported.
    if (outcome.stop) {
        json.stopped(*outcome.stop);
        outcome.stop_told = true;
    }
    json.finish(outcome.exit_code);
    return outcome;
}

report::Place tell_rejected_walk(program::Screen &screen, const std::string &record_name,
                                 const format::FileWalk &walk, program::File &record_file,
                                 const format::ImageWindow &window) {
    // Text records are located by line number, binary ones by the offset the walk had consumed.
    const bool is_text = walk.form != format::RecordForm::binary;
    if (is_text)
        report::tell_rejected_line(screen, record_name, walk.line, walk.fault);
    else
        report::tell_rejected_record(screen, record_name, program::rejected_record(record_file, walk.consumed));
    report::tell_window_hint(screen, record_name, program::data_outside_window(record_file, walk, window));
    return is_text ? report::Place::line(walk.line) : report::Place(walk.consumed);
}

void tell_placed(program::Screen &screen, report::JsonRun *json, const program::Placed &placed,
                 const std::string &name, const std::string &record_name,
                 std::string (*kept)(const std::string &record_name, const std::string &backup)) {
    // The name does not hold this run's file here, so neither a written file nor a backup is
    // reported.
    if (placed.name == program::NameHolds::changed_by_another)
        return report::tell_name_left(screen, name, placed.name);
    if (json) json->written(name);
    report::tell_backup(screen, placed.backup, name, kept(record_name, placed.backup.name));
}

void show_views(program::Screen &screen, const program::ViewRequest &request,
                const format::RecordFindings &findings, const format::RecordCapture *capture,
                const format::Image *marked, bool shows_edits) {
    report::show_views(screen, request, findings, capture, marked, shows_edits);
    program::hand_to_sink(request, findings, capture, marked);
}

} // namespace frame
