#include "unmint/run_unmint.hpp"

#include "frame/run_frame.hpp"
#include "program/backup.hpp"
#include "program/extract_file.hpp"
#include "program/names.hpp"
#include "program/options.hpp"
#include "program/record_file_reads.hpp"
#include "replacement/replacement.hpp"
#include "report/findings_report.hpp"
#include "report/json_run.hpp"
#include "report/refusals.hpp"
#include "report/run_notes.hpp"
#include "report/search_miss.hpp"
#include "unmint/keep_edited_image.hpp"
#include "unmint/screen_texts.hpp"

#include <memory>

namespace unmint {

using format::WalkEnd;
using program::Refusal;
using program::Role;
using program::RunOutcome;
using program::Screen;

namespace {

// The record file the argument names: itself, or where the host leaves
// patterns to the program, the first file that a pattern in its last part
// matches, the others named on standard error. A pattern that matches
// nothing stops the run as a missing file does.
std::string record_file_named(program::FileSystem &files, Screen &screen, const std::string &argument,
                              program::HostSpellings host) {
    if (!host.unmint_matches_patterns ||
        argument.find_first_of("*?", files.file_name_start(argument)) == std::string::npos)
        return argument;
    const std::optional<program::FoundFile> found = files.find_first_file(argument);
    if (!found)
        program::error_stop(program::code::file_not_found, Role::record_file, program::Operation::open, argument,
                            report::why_not_found(files.why_not_found(argument)));
    if (found->other_match_count > 0)
        screen.note(program::NoteId::several_matches, argument,
                    report::other_matches(found->name, found->other_matches, found->other_match_count));
    return found->path;
}

// Options that leave the run nothing to do: why, and the usage line.
// False when there are none.
bool refused_usage(const program::Options &options, Screen &screen, report::JsonRun *json) {
    std::string mistake = report::option_mistake(options.mistake);
    // A script's run asks nothing.
    if (mistake.empty() && json && !options.fill) mistake = report::json_needs_fill();
    if (mistake.empty() && options.positional.size() == 1) return false;
    if (!mistake.empty()) screen.note(program::NoteId::usage, "", mistake);
    if (mistake.empty() && options.positional.size() > 1)
        screen.note(program::NoteId::usage, "",
                    report::too_many_names(options.positional.size(), "one record file"));
    if (mistake.empty() && options.positional.empty())
        screen.note(program::NoteId::usage, "", report::unmint_takes_a_drop());
    if (json) json->refused(std::string(text::usage));
    screen.line(text::usage);
    return true;
}

// The fill byte: --fill's, or the one the user chooses at the prompt.
PromptAnswer choose_fill(const program::Options &options, Screen &screen, const KeyOpener &open_keys) {
    if (options.fill) return {PromptEnd::fill_chosen, *options.fill};
    return ask_fill_byte(screen, open_keys);
}

// The image's name where -o gives none.
std::string image_name_of(program::FileSystem &files, const std::string &record_name) {
    return program::image_name_for(record_name, files.file_name_start(record_name));
}

// An image name that reaches the record file itself, as an image given to
// unmint gives: writing it would replace the record file, so the run is
// refused. True when it is.
bool refused_as_the_record_file(program::FileSystem &files, Screen &screen, const program::Options &options,
                                const std::string &record_name, const std::string &image_name,
                                program::NameCase rule, report::JsonRun *json, RunOutcome &outcome) {
    if (!files.same_file(record_name, image_name)) return false;
    if (json) json->names(record_name, image_name);
    const std::string refusal = std::string(text::image_is_record_file[0]) + program::shown_name(image_name) +
                                std::string(text::image_is_record_file[1]);
    if (json) json->refused(refusal);
    screen.line(refusal);
    // Named as its own image, as an image is, rather than reached through
    // a link or -o.
    if (!options.output && program::same_spelling(record_name, image_name, rule))
        screen.note(program::NoteId::usage, record_name, report::image_given_to_unmint());
    outcome.refuse(Refusal::image_is_record_file, image_name);
    return true;
}

// The same, before the fill is asked, for a name that is no pattern: the
// answer could change nothing.
bool refused_before_the_prompt(program::FileSystem &files, Screen &screen, const program::Options &options,
                               program::HostSpellings host, report::JsonRun *json, RunOutcome &outcome) {
    const std::string &argument = options.positional[0];
    if (host.unmint_matches_patterns &&
        argument.find_first_of("*?", files.file_name_start(argument)) != std::string::npos)
        return false;
    return refused_as_the_record_file(files, screen, options, argument,
                                      options.output.value_or(image_name_of(files, argument)), host.name_case, json,
                                      outcome);
}

struct NamedFiles {
    std::string record_name, image_name;
    std::unique_ptr<program::File> record_file;
};

// The record file opened and the image's name, or a refusal when that
// name is the record file's or a standard stream's.
std::optional<NamedFiles> open_named_files(const program::Options &options, program::FileSystem &files,
                                           Screen &screen, program::HostSpellings host, report::JsonRun *json,
                                           RunOutcome &outcome) {
    NamedFiles named;
    named.record_name = record_file_named(files, screen, options.positional[0], host);
    const std::string &record_name = named.record_name;
    named.image_name = options.output.value_or(image_name_of(files, record_name));
    const std::string &image_name = named.image_name;
    if (json) json->names(record_name, image_name);
    // Two record files whose names differ only after their first "." share
    // one image name: the user sees which name it is before it is written.
    if (!options.output && program::shares_image_name(record_name, files.file_name_start(record_name)))
        screen.note(program::NoteId::image_named_to_first_dot, record_name,
                    report::image_named_to_first_dot(image_name.substr(files.file_name_start(image_name))));
    // A name typed in the wrong case still stops as a missing file does;
    // the file meant is named first.
    if (files.kind_of(record_name) == program::NameKind::absent)
        if (const program::SearchMiss miss = files.why_not_found(record_name); !miss.differs_in_case.empty())
            screen.note(program::NoteId::name_in_other_case, record_name,
                        report::did_you_mean(miss.differs_in_case));
    named.record_file = files.open_existing(record_name, Role::record_file);
    if (refused_as_the_record_file(files, screen, options, record_name, image_name, host.name_case, json, outcome))
        return std::nullopt;
    if (files.is_standard_stream(image_name)) {
        screen.line(std::string(text::image_is_standard_stream[0]) + program::shown_name(image_name) +
                    std::string(text::image_is_standard_stream[1]));
        screen.note(program::NoteId::standard_stream, image_name, report::standard_stream_named("image"));
        outcome.refuse(Refusal::standard_stream, image_name);
        return std::nullopt;
    }
    return named;
}

// The walk's warnings about the record file; true when --strict then
// refuses the run.
bool tell_source_warnings(Screen &screen, const program::Options &options, const NamedFiles &named,
                          const format::FileWalk &walk, const format::RecordFindings &findings,
                          bool watches_coverage) {
    const std::vector<report::Warning> warnings =
        report::source_warnings(findings, report::extraction_outcome(), report::places_of(walk.form));
    for (const report::Warning &warning : warnings) screen.note(warning.id, named.record_name, warning.text);
    if (options.strict && !warnings.empty()) {
        screen.note(program::NoteId::strict_refusal, "", report::nothing_written_as_strict_asks());
        return true;
    }
    if (watches_coverage)
        if (const std::string both = report::contradictions(findings, report::extraction_of_contradictions(),
                                                            report::places_of(walk.form));
            !both.empty())
            screen.note(program::NoteId::contradictions, named.record_name, both);
    return false;
}

// The backup of an edited image at the name, or the note on why there is
// no name for it; false for that refusal.
bool edited_image_backup(program::FileSystem &files, Screen &screen, program::File *existing,
                         const NamedFiles &named, const format::Image &image, std::uint8_t fill,
                         EditedImageBackup &backup) {
    backup = backup_of_edited_image(files, existing, named.image_name, image, fill, named.record_name);
    if (backup.kind != EditedImageBackup::Kind::no_free_name) return true;
    screen.note(program::NoteId::no_free_backup_name, named.image_name,
                report::no_free_backup_name(backup.name, program::numbered_backups));
    return false;
}

// A dry run: every check a real run makes before it writes, and what it
// would do. False when no backup name is free.
bool check_image(program::FileSystem &files, Screen &screen, const program::Options &options,
                 const NamedFiles &named, const format::Image &image, std::uint8_t fill) {
    const std::string &image_name = named.image_name;
    replacement::plan(files, image_name, Role::image_file, program::Replaced::file);
    const std::unique_ptr<program::File> existing = files.kind_of(image_name) == program::NameKind::regular_file
                                                        ? files.open_existing(image_name, Role::image_file)
                                                        : nullptr;
    EditedImageBackup backup;
    if (!edited_image_backup(files, screen, existing.get(), named, image, fill, backup)) return false;
    if (backup.kind == EditedImageBackup::Kind::kept)
        replacement::plan(files, backup.name, Role::image_file, program::Replaced::backup);
    if (backup.kind == EditedImageBackup::Kind::kept)
        screen.note(program::NoteId::backup_kept, image_name,
                    report::edited_image_would_be_kept(named.record_name, backup.name));
    report::tell_dry_run_end(screen, image_name, files.kind_of(image_name), options.quiet, false);
    return true;
}

// Whole or not at all: the image is written beside its name and takes it
// once whole, an edited image that stood there under the lock kept first;
// a stop before that leaves the name as it was. Refused when another run
// writes the name, no backup name is free, or another program changed the
// name meanwhile.
Refusal write_image(program::FileSystem &files, Screen &screen, program::Breaks &breaks, const NamedFiles &named,
                    const format::Image &image, std::uint8_t fill, report::JsonRun *json, RunOutcome &outcome) {
    const std::string &image_name = named.image_name;
    // A break is taken only where it leaves no temporary file behind.
    breaks.defer();
    const replacement::Started start = replacement::start(files, breaks, image_name, Role::image_file);
    if (start.lock == program::LockResult::held_elsewhere) {
        screen.note(program::NoteId::lock_held_elsewhere, image_name, report::lock_held_elsewhere());
        return Refusal::lock_held_elsewhere;
    }
    replacement::Replacement &writing = *start.replacement;
    // Judged under the lock; a backup that cannot be made stops the run
    // before the image is begun.
    EditedImageBackup backup;
    if (!edited_image_backup(files, screen, writing.earlier(), named, image, fill, backup))
        return Refusal::no_free_backup_name;
    if (backup.kind == EditedImageBackup::Kind::kept) writing.keep_earlier_as(backup.name);
    try {
        writing.writer().write_all(image.data(), image.size());
        breaks.stop_if_break_came();
        const program::Placed placed = writing.put_in_place([&](const program::Placed &now) {
            frame::tell_placed(screen, json, now, image_name, named.record_name, report::edited_image_kept);
        });
        // Once the image is in place, a break has nothing left to cut: the
        // run ends as it would have.
        if (placed.name == program::NameHolds::changed_by_another) return Refusal::changed_by_another;
        outcome.written = program::Written{image_name, placed};
        return Refusal::none;
    } catch (...) {
        report::tell_name_left(screen, image_name, writing.left());
        throw;
    }
}

// How the walk ended: the closing note, a rejected record or a cut one;
// the views last.
int tell_walk_end(Screen &screen, const program::Options &options, const NamedFiles &named,
                  const format::FileWalk &walk, const format::RecordFindings &findings, std::uint8_t fill,
                  const program::ViewRequest &views, const format::RecordCapture *capture) {
    const std::string &record_name = named.record_name;
    const std::string &image_name = named.image_name;
    if (findings.data_records == 0 && format::walked_all(walk.end))
        screen.note(program::NoteId::no_data, record_name, report::holds_no_data_record("the image is fill only"));
    switch (walk.end) {
    case WalkEnd::rejected: {
        screen.line(text::source_error);
        const report::Place place =
            frame::tell_rejected_walk(screen, record_name, walk, *named.record_file, options.window());
        screen.note(program::NoteId::incomplete, image_name,
                    options.dry_run ? report::image_would_hold_records_before(place)
                                    : report::image_holds_records_before(place));
        frame::show_views(screen, views, findings, capture, nullptr, false);
        return 1;
    }
    case WalkEnd::cut: {
        const report::CutEnd end = program::cut_end(*named.record_file, walk.consumed);
        screen.note(program::NoteId::incomplete, image_name,
                    options.dry_run ? report::image_would_hold_records_before_cut(end, walk.consumed)
                                    : report::image_holds_records_before_cut(end, walk.consumed));
        program::error_stop(program::code::short_read, Role::record_file, program::Operation::read, record_name,
                            report::ends_inside_record(end, walk.consumed));
    }
    default:
        if (!options.dry_run)
            screen.note(program::NoteId::written, image_name, report::image_written(findings.data_records, fill));
        frame::show_views(screen, views, findings, capture, nullptr, false);
        return 0;
    }
}

// unmint's steps after its banner: check the options and choose the fill,
// open the named files, extract the image, write it, tell how the walk
// ended. `run.json`, when set, is `run.screen` too.
int run_steps(frame::Run &run, program::FileSystem &files, program::Breaks &breaks, const KeyOpener &open_keys,
              program::HostSpellings host, const program::ViewSink *sink) {
    const program::Options &options = run.options;
    Screen &screen = run.screen;
    report::JsonRun *json = run.json;
    RunOutcome &outcome = run.outcome;
    if (json)
        json->names(options.positional.empty() ? std::nullopt : std::optional<std::string>(options.positional[0]),
                    options.output);
    if (refused_usage(options, screen, json)) return outcome.refuse(Refusal::usage);
    if (refused_before_the_prompt(files, screen, options, host, json, outcome)) return 1;
    const PromptAnswer choice = choose_fill(options, screen, open_keys);
    if (choice.end == PromptEnd::quit) return 0;
    if (choice.end == PromptEnd::end_of_input) {
        screen.note(program::NoteId::no_fill_chosen, "", report::no_fill_chosen());
        return outcome.refuse(Refusal::no_fill_chosen);
    }
    const std::uint8_t fill = choice.fill_byte;
    if (!options.dry_run && !options.quiet) screen.line(text::please_wait);
    const std::optional<NamedFiles> named = open_named_files(options, files, screen, host, json, outcome);
    if (!named) return 1;

    const auto image = std::make_unique<format::Image>(options.window());
    image->fill(fill);
    // Coverage costs a big file's walk dearly, so it is watched only for a map.
    const bool watches_coverage = options.map || sink || json;
    format::RecordFindings findings(watches_coverage ? format::RecordFindings::Watch::everything
                                                     : format::RecordFindings::Watch::checksums,
                                    image->window());
    const program::ViewRequest views{false, options.map && !json, sink};
    const std::unique_ptr<format::RecordCapture> capture = program::capture_for(views, image->window());
    findings.capture = capture.get();
    const format::FileWalk walk = program::extract_file(*named->record_file, *image, &findings);
    outcome.walk = walk;
    if (json) json->walked(findings, true);
    if (tell_source_warnings(screen, options, *named, walk, findings, watches_coverage))
        return outcome.refuse(Refusal::strict);

    if (options.dry_run && !check_image(files, screen, options, *named, *image, fill))
        return outcome.refuse(Refusal::no_free_backup_name, named->image_name);
    if (!options.dry_run)
        if (const Refusal refusal = write_image(files, screen, breaks, *named, *image, fill, json, outcome);
            refusal != Refusal::none)
            return outcome.refuse(refusal, named->image_name);
    return tell_walk_end(screen, options, *named, walk, findings, fill, views, capture.get());
}

} // namespace

RunOutcome run_unmint(const std::vector<std::string> &arguments, program::FileSystem &files, Screen &screen,
                      program::Breaks &breaks, const KeyOpener &open_keys, program::HostSpellings host,
                      const program::ViewSink *sink) {
    const frame::ProgramTexts texts{program::Program::unmint, "unmint",       text::version, text::banner,
                                    text::help_head,          text::help_tail};
    return frame::run_program(texts, arguments, screen, breaks, host, [&](frame::Run &run) {
        return run_steps(run, files, breaks, open_keys, host, sink);
    });
}

} // namespace unmint
