#include "remint/run_remint.hpp"

#include "frame/run_frame.hpp"
#include "program/names.hpp"
#include "program/options.hpp"
#include "program/record_file_reads.hpp"
#include "remint/image_likeness.hpp"
#include "remint/patch_working_copy.hpp"
#include "remint/screen_texts.hpp"
#include "remint/set_bytes.hpp"
#include "remint/working_copy.hpp"
#include "report/findings_report.hpp"
#include "report/json_run.hpp"
#include "report/refusals.hpp"
#include "report/run_notes.hpp"
#include "report/search_miss.hpp"

namespace remint {

using format::WalkEnd;
using program::ArgumentMistake;
using program::Refusal;
using program::RunOutcome;
using program::Screen;

namespace {

int abort_update(Screen &screen) {
    program::show(screen, text::abort_notice);
    return 1;
}

// --set's run names no image: its list holds the record file alone.
void list_found_files(Screen &screen, const std::string &record_name, const std::string &image_name) {
    screen.line(text::all_files_found);
    screen.line(std::string(text::found_name_indent) + program::shown_name(record_name));
    if (!image_name.empty()) screen.line(std::string(text::found_name_indent) + program::shown_name(image_name));
    screen.line("");
    screen.line(text::update_initiated);
}

// Two files dropped together arrive by full name, in an order the user
// cannot choose: then the extensions tell which is which. Names typed
// relative keep their order, and a swap is pointed out.
void order_dropped_files_by_extension(program::Options &options, program::FileSystem &files,
                                      program::NameCase rule) {
    std::vector<std::string> &names = options.positional;
    if (names.size() == 2 && files.is_full_path(names[0]) && files.is_full_path(names[1]) &&
        program::in_swapped_order(names[0], names[1], rule))
        std::swap(names[0], names[1]);
}

// The copy's name where -o gives none.
std::string copy_name_of(program::FileSystem &files, const std::string &record_argument, format::RecordForm form,
                         program::NameCase rule) {
    return program::copy_path_for(record_argument, form, rule, files.file_name_start(record_argument),
                                  files.is_full_path(record_argument));
}

// Why the arguments do not name a record file and an image; Kind::none
// when they do.
ArgumentMistake argument_mistake(const program::Options &options, program::NameCase rule) {
    using Kind = ArgumentMistake::Kind;
    ArgumentMistake mistake;
    const auto mistaken = [&](Kind kind, std::string name = {}, std::string other = {}) {
        mistake.kind = kind;
        mistake.name = std::move(name);
        mistake.other = std::move(other);
        return mistake;
    };
    mistake.option = options.mistake;
    if (options.mistake.kind != program::OptionMistake::Kind::none) return mistaken(Kind::option);
    const std::string record = program::argument(options.positional, 0);
    const std::string image = program::argument(options.positional, 1);
    if (record.empty()) return mistaken(Kind::no_record_file);
    if (program::in_swapped_order(record, image, rule)) return mistaken(Kind::swapped, record, image);
    if (!program::record_extension_in(record, rule)) return mistaken(Kind::record_file_name, record);
    if (!options.set.empty())
        return image.empty() ? mistaken(Kind::none) : mistaken(Kind::set_takes_no_image, image);
    if (image.empty()) return mistaken(Kind::no_image_file);
    if (!program::names_image(image, rule)) return mistaken(Kind::image_name, image);
    return mistaken(Kind::none);
}

struct Warning {
    program::NoteId id;
    std::string subject, text;
};

// An image that is no edit of the record file, shifted or another file's;
// empty for any other.
report::Warning likeness_warning(const std::string &record_path, const format::Image &image,
                                 const format::RecordFindings &findings) {
    const auto likeness = judge_image(image, findings);
    if (!likeness) return {};
    if (const auto &shift = likeness->shift)
        return {program::NoteId::image_shifted,
                report::image_shifted(record_path, shift->places, shift->earliest, shift->from, image.window())};
    if (likeness->looks_like_another_file())
        return {program::NoteId::image_of_another_file,
                report::image_of_another_file(record_path, likeness->changed, likeness->covered)};
    return {};
}

// The warnings that mean data will not arrive where the user expects it.
// `image_path` is empty for --set's image, made of the record file's own
// bytes and those given at addresses it holds: nothing in it can be lost,
// shifted or another file's.
std::vector<Warning> data_warnings(const std::string &record_path, const std::string &image_path,
                                   std::uint64_t image_size, const format::Image &image,
                                   const format::RecordFindings &findings, const report::SourceOutcome &outcome,
                                   report::Places places, bool walked_all, std::optional<std::uint8_t> known_fill) {
    std::vector<Warning> warnings;
    if (std::string text = report::long_image(image_size, image.size()); !text.empty())
        warnings.push_back({program::NoteId::image_long, image_path, text});
    for (report::Warning &warning : report::source_warnings(findings, outcome, places))
        warnings.push_back({warning.id, record_path, std::move(warning.text)});
    if (!walked_all || image_path.empty()) return warnings;
    if (report::Warning likeness = likeness_warning(record_path, image, findings); !likeness.text.empty())
        warnings.push_back({likeness.id, image_path, likeness.text});
    // Changed image bytes where no record reaches cannot be written, and the
    // user should know their edit is lost.
    if (std::string text =
            report::lost_edits(findings.lost_edits(image, 8, known_fill), known_fill.has_value(), image.window());
        !text.empty())
        warnings.push_back({program::NoteId::lost_edits, image_path, text});
    return warnings;
}

// The closing line of a run that walked its records: what changed, or
// why nothing did.
void tell_what_changed(Screen &screen, const format::RecordFindings &findings, const std::string &record_path,
                       const std::string &image_path, const std::string &copy_name, bool dry_run) {
    if (findings.data_records == 0)
        screen.note(program::NoteId::no_data, record_path, report::holds_no_data_record("nothing to patch"));
    else if (findings.changed_data_bytes == 0)
        screen.note(program::NoteId::image_unchanged, image_path, report::changes_no_data_byte(record_path));
    else
        screen.note(program::NoteId::changed, copy_name,
                    dry_run ? report::what_would_change(findings) : report::what_changed(findings));
}

// Nothing is written when the working copy is refused.
int refuse_working_copy(Screen &screen, RunOutcome &outcome, Refusal refusal, const std::string &copy_name) {
    const std::string backup = program::backup_name(copy_name);
    const std::string shown = program::shown_name(copy_name);
    switch (refusal) {
    case Refusal::copy_is_an_input:
        screen.line(shown + std::string(text::input_is_working_copy));
        screen.note(program::NoteId::input_is_copy, copy_name, report::copy_is_an_input());
        break;
    case Refusal::lock_held_elsewhere:
        screen.line(shown + std::string(text::working_copy_in_use));
        screen.note(program::NoteId::lock_held_elsewhere, copy_name, report::lock_held_elsewhere());
        break;
    case Refusal::backup_is_an_input:
        screen.line(program::shown_name(backup) + std::string(text::input_is_working_copy));
        screen.note(program::NoteId::backup_is_an_input, copy_name, report::backup_is_an_input(backup));
        break;
    case Refusal::not_a_file:
    case Refusal::standard_stream:
        screen.line(shown + std::string(text::working_copy_not_a_file));
        screen.note(refusal == Refusal::not_a_file ? program::NoteId::not_a_file : program::NoteId::standard_stream,
                    copy_name,
                    refusal == Refusal::not_a_file ? report::working_copy_not_a_file()
                                                   : report::standard_stream_named("copy"));
        break;
    default: break;
    }
    return outcome.refuse(refusal, copy_name);
}

void tell_about_working_copy(Screen &screen, const WorkingCopy &copy, const std::string &copy_name) {
    if (copy.unguarded) screen.note(program::NoteId::no_locks, copy_name, report::runs_unguarded());
    if (copy.plan.placement == program::Placement::in_place)
        screen.note(program::NoteId::written_in_place, copy_name, report::written_in_place());
}

// Where a dry run would keep the earlier copy.
void tell_where_the_earlier_copy_would_go(Screen &screen, const FinishedCopy &finished,
                                          const std::string &copy_name, const std::string &record_path) {
    if (finished.kept_as)
        screen.note(program::NoteId::backup_kept, copy_name,
                    report::earlier_copy_would_be_kept(record_path, *finished.kept_as));
}

// The other files a pattern matched, so that a user sees which one was taken.
void tell_other_matches(Screen &screen, const std::string &argument, const program::FoundFile &found) {
    if (found.other_match_count > 0)
        screen.note(program::NoteId::several_matches, argument,
                    report::other_matches(found.name, found.other_matches, found.other_match_count));
}

// Arguments that name no record file and image: why, and how to start
// the program instead.
int refuse_arguments(Screen &screen, const program::Options &options, const ArgumentMistake &mistake,
                     program::NameCase rule, RunOutcome &outcome) {
    using Kind = ArgumentMistake::Kind;
    screen.note(program::NoteId::usage, "", report::argument_mistake(mistake));
    // Started with no name or one, as a click on the icon or a single
    // dropped file starts it.
    if (options.positional.size() < 2 &&
        (mistake.kind == Kind::no_record_file || mistake.kind == Kind::no_image_file))
        screen.note(program::NoteId::usage, "", report::remint_takes_a_drop());
    // The text forms' extensions would do as well.
    const std::vector<const char *> record_extensions(std::begin(program::record_extensions),
                                                      std::end(program::record_extensions));
    std::optional<program::Spelling> other_case;
    if (mistake.kind == Kind::record_file_name) {
        screen.note(program::NoteId::usage, "",
                    report::lacks_text_extension(mistake.name,
                                                 {record_extensions.begin() + 1, record_extensions.end()}, rule));
        other_case = program::extension_in_other_case(mistake.name, record_extensions);
    } else if (mistake.kind == Kind::image_name) {
        other_case = program::extension_in_other_case(mistake.name, {program::image_extension});
    }
    // Only a host that tells the cases apart refuses a name for them: the
    // name it would take instead.
    if (other_case && rule == program::NameCase::told_apart)
        screen.note(program::NoteId::usage, "", report::rename_in_either_case(mistake.name, *other_case));
    outcome.arguments = mistake;
    outcome.refuse(Refusal::arguments);
    return abort_update(screen);
}

struct FoundFiles {
    program::FoundFile record, image;
};

// The files the two arguments name, each told missing or, when a pattern
// matched several, which one was taken; nothing when either is missing.
// A --set run names no image: its `image` is then empty.
std::optional<FoundFiles> find_named_files(const program::Options &options, program::FileSystem &files,
                                           Screen &screen, report::JsonRun *json) {
    const bool takes_image = options.set.empty();
    const std::string &record_argument = options.positional[0];
    const std::string image_argument = takes_image ? options.positional[1] : "";
    if (options.positional.size() > 2)
        screen.note(program::NoteId::ignored_arguments, "",
                    report::ignored_arguments({options.positional.begin() + 2, options.positional.end()}));
    const auto record = files.find_first_file(record_argument);
    const auto image = takes_image ? files.find_first_file(image_argument)
                                   : std::optional<program::FoundFile>(program::FoundFile{});
    for (const auto &[found, argument] : {std::pair{&record, &record_argument}, {&image, &image_argument}})
        if (!*found)
            screen.note(program::NoteId::not_found, *argument,
                        report::why_not_found(files.why_not_found(*argument)));
    if (!record || !image) return std::nullopt;
    tell_other_matches(screen, record_argument, *record);
    if (takes_image) tell_other_matches(screen, image_argument, *image);
    if (json) json->found(record->path, takes_image ? std::optional<std::string>(image->path) : std::nullopt);
    if (!options.quiet) list_found_files(screen, record->name, image->name);
    return FoundFiles{*record, *image};
}

// What the run reads and where it writes, all read before the working
// copy is touched, so that a failure leaves an earlier copy as it was.
struct CopyPlan {
    std::unique_ptr<program::File> original;
    std::unique_ptr<format::Image> image;
    std::uint64_t image_size = 0;
    format::RecordForm form = format::RecordForm::binary;
    report::Places places = report::Places::offsets;
    std::string copy_name;
    // What the warnings say becomes of the source's faults.
    report::SourceOutcome outcome;
    // --set's refusal of an address no record holds; empty otherwise.
    std::string set_refusal;
};

CopyPlan plan_copy(program::FileSystem &files, const program::Options &options, const FoundFiles &found,
                   program::NameCase rule) {
    CopyPlan plan;
    plan.original = files.open_existing(found.record.path, program::Role::record_file);
    if (options.set.empty()) {
        // Left unset: load_image fills every byte or stops the run.
        plan.image.reset(new format::Image(options.window()));
        plan.image_size = load_image(files, found.image.path, *plan.image, *plan.original, found.record.path);
    } else {
        SetImage made =
            image_with_set_bytes(*plan.original, options.window(), options.fill.value_or(0xFF), options.set);
        plan.image = std::move(made.image);
        plan.image_size = plan.image->size();
        if (made.first_not_held)
            plan.set_refusal = report::set_not_held(*made.first_not_held, made.others_not_held, options.window());
    }
    // Told by the file's first line, which also names the copy.
    plan.form = program::form_of_file(*plan.original);
    plan.places = report::places_of(plan.form);
    plan.copy_name = options.output.value_or(copy_name_of(files, options.positional[0], plan.form, rule));
    // A dry run writes no copy to correct them in.
    plan.outcome =
        options.dry_run ? report::dry_patch_outcome(plan.copy_name) : report::patch_outcome(plan.copy_name);
    return plan;
}

// --strict's judgement, before anything is written, at the cost of a
// second read: true when it refuses the run. A caller that draws the
// views itself (`sink`) is handed what the refused run would have shown.
bool refused_as_strict(Screen &screen, const FoundFiles &found, const CopyPlan &plan,
                       std::optional<std::uint8_t> known_fill, const program::ViewSink *sink) {
    format::RecordFindings survey(format::RecordFindings::Watch::everything, *plan.image);
    const program::ViewRequest views{false, false, sink};
    const std::unique_ptr<format::RecordCapture> capture = program::capture_for(views, plan.image->window());
    survey.capture = capture.get();
    const bool whole = format::walked_all(survey_records(*plan.original, *plan.image, survey).end);
    const auto warnings = data_warnings(found.record.path, found.image.path, plan.image_size, *plan.image, survey,
                                        plan.outcome, plan.places, whole, known_fill);
    for (const Warning &warning : warnings) screen.note(warning.id, warning.subject, warning.text);
    if (warnings.empty()) return false;
    screen.note(program::NoteId::strict_refusal, "", report::nothing_written_as_strict_asks());
    program::hand_to_sink(views, survey, capture.get(), whole ? plan.image.get() : nullptr);
    return true;
}

struct Patched {
    format::FileWalk walk;
    FinishedCopy finished;
};

// The working copy written whole from the original and the image, and
// what became of an earlier one.
Patched patch_copy(program::FileSystem &files, Screen &screen, program::Breaks &breaks, const FoundFiles &found,
                   CopyPlan &plan, WorkingCopy &copy, format::RecordFindings &findings, report::JsonRun *json) {
    Patched patched;
    try {
        bool earlier_differs = false;
        patched.walk = patch_working_copy(*plan.original, copy.replacement ? &copy.replacement->writer() : nullptr,
                                          copy.earlier, breaks, *plan.image, findings, earlier_differs);
        patched.finished = finish_working_copy(files, copy, *plan.original, found.image.path, plan.copy_name,
                                               earlier_differs, [&](const program::Placed &placed) {
                                                   frame::tell_placed(screen, json, placed, plan.copy_name,
                                                                      found.record.path, report::earlier_copy_kept);
                                               });
    } catch (...) {
        // Only a copy written in place can be left cut; beside, the earlier
        // file stands, and so does the name's emptiness.
        if (copy.replacement) report::tell_name_left(screen, plan.copy_name, copy.replacement->left());
        throw;
    }
    copy.replacement.reset();
    return patched;
}

// What a patch that ran to its end gave, to be told.
struct PatchEnd {
    const FoundFiles &found;
    const CopyPlan &plan;
    const Patched &patched;
    const format::RecordFindings &findings;
    const program::ViewRequest &views;
    const format::RecordCapture *capture;
};

// What the patch found and how it ended: the warnings, then a rejected
// record, or what changed and the closing lines; the views last.
int tell_patch_end(const frame::Run &run, program::FileSystem &files, const PatchEnd &end) {
    Screen &screen = run.screen;
    const program::Options &options = run.options;
    report::JsonRun *json = run.json;
    const FoundFiles &found = end.found;
    const CopyPlan &plan = end.plan;
    const format::RecordFindings &findings = end.findings;
    const format::FileWalk &walk = end.patched.walk;
    const std::string &copy_name = plan.copy_name;
    const bool whole = format::walked_all(walk.end);
    const std::optional<std::uint8_t> known_fill = options.fill;
    const auto show_views = [&] {
        frame::show_views(screen, end.views, findings, end.capture, whole ? plan.image.get() : nullptr, true);
    };
    for (const Warning &warning : data_warnings(found.record.path, found.image.path, plan.image_size, *plan.image,
                                                findings, plan.outcome, plan.places, whole, known_fill))
        screen.note(warning.id, warning.subject, warning.text);
    if (json) {
        json->walked(findings, true);
        if (whole && !found.image.path.empty())
            json->lost(findings.lost_edits(*plan.image, plan.image->size(), known_fill), known_fill.has_value());
    }
    if (walk.end == WalkEnd::rejected) {
        const report::Place place =
            frame::tell_rejected_walk(screen, found.record.path, walk, *plan.original, plan.image->window());
        screen.note(program::NoteId::incomplete, copy_name,
                    options.dry_run ? report::copy_would_be_incomplete_from(place)
                                    : report::copy_incomplete_from(place));
        screen.line("");
        screen.line(text::decode_aborted);
        if (options.dry_run)
            report::tell_dry_run_end(screen, copy_name, files.kind_of(copy_name), options.quiet, true);
        show_views();
        return 1;
    }
    tell_what_changed(screen, findings, found.record.path, found.image.path, copy_name, options.dry_run);
    if (options.dry_run) {
        report::tell_dry_run_end(screen, copy_name, files.kind_of(copy_name), options.quiet, true);
    } else if (walk.end == WalkEnd::end_record && !options.quiet) {
        screen.line("");
        screen.line(text::update_complete);
    }
    show_views();
    return 0;
}

// remint's steps after its banner: check the names, plan the copy, write
// it, tell what came of it. `run.json`, when set, is `run.screen` too.
int run_steps(frame::Run &run, program::FileSystem &files, program::Breaks &breaks, program::NameCase rule,
              const program::ViewSink *sink) {
    program::Options &options = run.options;
    Screen &screen = run.screen;
    report::JsonRun *json = run.json;
    RunOutcome &outcome = run.outcome;
    order_dropped_files_by_extension(options, files, rule);
    if (json) {
        const auto given = [&](std::size_t index) {
            return index < options.positional.size() ? std::optional<std::string>(options.positional[index])
                                                     : std::nullopt;
        };
        json->names(given(0), given(1));
    }
    if (const ArgumentMistake mistake = argument_mistake(options, rule);
        mistake.kind != ArgumentMistake::Kind::none)
        return refuse_arguments(screen, options, mistake, rule, outcome);
    const std::optional<FoundFiles> found = find_named_files(options, files, screen, json);
    if (!found) {
        outcome.refuse(Refusal::not_found);
        return abort_update(screen);
    }

    breaks.defer();
    CopyPlan plan = plan_copy(files, options, *found, rule);
    if (!plan.set_refusal.empty()) {
        screen.note(program::NoteId::set_not_held, found->record.path, plan.set_refusal);
        return outcome.refuse(Refusal::set_not_held, found->record.path);
    }
    if (options.strict && refused_as_strict(screen, *found, plan, options.fill, sink))
        return outcome.refuse(Refusal::strict);
    breaks.stop_if_break_came();

    WorkingCopy copy =
        start_working_copy(files, breaks, *plan.original, found->image.path, plan.copy_name, options.dry_run);
    if (copy.refusal != Refusal::none) return refuse_working_copy(screen, outcome, copy.refusal, plan.copy_name);
    tell_about_working_copy(screen, copy, plan.copy_name);
    format::RecordFindings findings(format::RecordFindings::Watch::everything, *plan.image);
    const program::ViewRequest views{options.changes && !json, options.map && !json, sink};
    std::unique_ptr<format::RecordCapture> capture = program::capture_for(views, plan.image->window());
    // The object's changes are written as the walk finds them, not kept.
    if (json && !capture) capture = std::make_unique<format::RecordCapture>(format::RecordCapture::Keep{});
    if (json) capture->listener = json;
    findings.capture = capture.get();
    const Patched patched = patch_copy(files, screen, breaks, *found, plan, copy, findings, json);
    outcome.walk = patched.walk;

    if (patched.finished.refusal != Refusal::none)
        return refuse_working_copy(screen, outcome, patched.finished.refusal, plan.copy_name);
    if (patched.finished.placed.name == program::NameHolds::changed_by_another)
        return outcome.refuse(Refusal::changed_by_another, plan.copy_name);
    if (!options.dry_run) outcome.written = program::Written{plan.copy_name, patched.finished.placed};
    tell_where_the_earlier_copy_would_go(screen, patched.finished, plan.copy_name, found->record.path);
    if (patched.walk.end == WalkEnd::cut) {
        const report::CutEnd end = program::cut_end(*plan.original, patched.walk.consumed);
        // A dry run made no copy to call incomplete; the stop's own reason says where the file ends.
        if (!options.dry_run)
            screen.note(program::NoteId::incomplete, plan.copy_name,
                        report::copy_incomplete_cut(end, patched.walk.consumed));
        program::error_stop(program::code::short_read, program::Role::working_copy, program::Operation::read,
                            found->record.path, report::ends_inside_record(end, patched.walk.consumed));
    }
    return tell_patch_end(run, files, {*found, plan, patched, findings, views, capture.get()});
}

} // namespace

RunOutcome run_remint(const std::vector<std::string> &arguments, program::FileSystem &files, Screen &screen,
                      program::Breaks &breaks, program::HostSpellings host, const program::ViewSink *sink) {
    const frame::ProgramTexts texts{program::Program::remint, "remint",       text::version, text::banner,
                                    text::help_head,          text::help_tail};
    return frame::run_program(texts, arguments, screen, breaks, host,
                              [&](frame::Run &run) { return run_steps(run, files, breaks, host.name_case, sink); });
}

} // namespace remint
