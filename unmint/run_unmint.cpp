#include "unmint/run_unmint.hpp"

#include "program/backup.hpp"
#include "program/options.hpp"
#include "report/findings_report.hpp"
#include "report/record_views.hpp"
#include "report/run_notes.hpp"
#include "report/search_miss.hpp"
#include "unmint/extract_file.hpp"
#include "unmint/image_name.hpp"
#include "unmint/keep_edited_image.hpp"
#include "unmint/screen_texts.hpp"

#include <memory>

namespace unmint {

using format::WalkEnd;
using program::Role;
using program::Screen;

namespace {

// Whole or not at all: the image is written beside its name and takes it
// once whole, `backup` first becoming what stood there; a stop before that
// leaves it as it was. False when another run is writing that name.
bool write_image(program::FileSystem &files, Screen &screen, program::Breaks &breaks, const std::string &image_name,
                 const format::Image &image, const std::optional<std::string> &backup) {
    // A break is taken only where it leaves no temporary file behind.
    breaks.defer();
    const bool existed = files.kind_of(image_name) == program::NameKind::regular_file;
    program::ReplacementStart start = files.start_replacement(image_name, Role::image_file);
    if (start.lock == program::LockResult::held_elsewhere) return false;
    try {
        start.replacement->file().write_all(image.data(), image.size());
        breaks.take_deferred();
        start.replacement->put_in_place(backup);
    } catch (...) {
        // A device written in place keeps nothing to call incomplete.
        if (start.replacement->placement() == program::Placement::beside)
            screen.note(image_name, existed ? report::stands_as_it_was() : report::not_written());
        else if (existed)
            screen.note(image_name, report::copy_incomplete_in_place());
        throw;
    }
    // Once the image is in place, a break has nothing left to cut: the run
    // ends as it would have.
    return true;
}

// In place of a real run's closing line: what it would have written, and
// that an image already there is not this run's.
void tell_dry_run_end(Screen &screen, program::FileSystem &files, const std::string &image_name) {
    screen.line(std::string(text::dry_run_end[0]) + image_name + std::string(text::dry_run_end[1]));
    if (const program::NameKind kind = files.kind_of(image_name);
        kind == program::NameKind::regular_file || kind == program::NameKind::other)
        screen.note(image_name, report::left_as_it_was());
}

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
        screen.note(argument, report::other_matches(found->name, found->other_matches, found->other_match_count));
    return found->path;
}

} // namespace

int run_unmint(const std::vector<std::string> &arguments, program::FileSystem &files, Screen &screen,
               program::Breaks &breaks, const KeyOpener &open_keys, program::HostSpellings host,
               const report::ViewSink *sink) {
    const program::Options options = program::parse_options(arguments, program::Program::unmint, host);
    if (options.help)
        return program::show_help(screen, program::Program::unmint, text::help_head, text::help_tail, host), 0;
    if (options.version) return screen.line(text::version), 0;
    program::show(screen, text::banner);
    const std::optional<std::uint8_t> chosen_fill =
        options.fill ? program::fill_byte_named(*options.fill) : std::nullopt;
    std::string mistake = report::option_mistake(options.mistake);
    if (mistake.empty() && options.fill && !chosen_fill) mistake = report::fill_not_understood(*options.fill);
    if (!mistake.empty() || options.positional.size() != 1) {
        if (!mistake.empty()) screen.note("", mistake);
        if (mistake.empty() && options.positional.size() > 1)
            screen.note("", report::too_many_names(options.positional.size(), "one record file"));
        if (mistake.empty() && options.positional.empty()) screen.note("", report::unmint_takes_a_drop());
        screen.line(text::usage);
        return 1;
    }
    const std::string &argument = options.positional[0];

    std::uint8_t fill = chosen_fill.value_or(0);
    if (!chosen_fill) {
        const PromptAnswer answer = ask_fill_byte(screen, open_keys);
        if (answer.end == PromptEnd::quit) return 0;
        if (answer.end == PromptEnd::end_of_input) {
            screen.note("", report::no_fill_chosen());
            return 1;
        }
        fill = answer.fill_byte;
    }
    if (!options.dry_run) screen.line(text::please_wait);
    const std::string record_name = record_file_named(files, screen, argument, host);
    const auto image = std::make_unique<format::Image>();
    image->fill(fill);
    const std::string image_name =
        options.output.value_or(image_name_for(record_name, files.file_name_start(record_name)));

    const std::unique_ptr<program::File> record_file = files.open_existing(record_name, Role::record_file);
    if (files.same_file(record_name, image_name)) {
        screen.line(std::string(text::image_is_record_file[0]) + image_name +
                    std::string(text::image_is_record_file[1]));
        return 1;
    }
    if (files.is_standard_stream(image_name)) {
        screen.line(std::string(text::image_is_standard_stream[0]) + image_name +
                    std::string(text::image_is_standard_stream[1]));
        screen.note(image_name, report::standard_stream_named("image"));
        return 1;
    }
    // Coverage costs a big file's walk dearly, so it is watched only for a map.
    format::RecordFindings findings(options.map || sink ? format::RecordFindings::Watch::everything
                                                        : format::RecordFindings::Watch::checksums);
    const report::ViewRequest views{false, options.map, sink};
    const std::unique_ptr<format::RecordCapture> capture = report::capture_for(views);
    findings.capture = capture.get();
    const format::FileWalk walk = extract_file(*record_file, *image, &findings);
    const std::vector<std::string> warnings =
        report::source_warnings(findings, report::extraction_outcome(), report::places_of(walk.form));
    for (const std::string &warning : warnings) screen.note(record_name, warning);
    if (options.strict && !warnings.empty()) {
        screen.note("", report::nothing_written_as_strict_asks());
        return 1;
    }
    const EditedImageBackup backup = backup_of_edited_image(files, image_name, *image, fill, record_name);
    if (backup.kind == EditedImageBackup::Kind::no_free_name) {
        screen.note(image_name, report::no_free_backup_name(backup.name, program::numbered_backups));
        return 1;
    }
    if (backup.kind == EditedImageBackup::Kind::kept)
        files.check_replaceable(backup.name, Role::image_file, program::Replaced::backup);
    if (options.dry_run) {
        files.check_replaceable(image_name, Role::image_file, program::Replaced::file);
        if (backup.kind == EditedImageBackup::Kind::kept)
            screen.note(image_name, report::edited_image_would_be_kept(record_name, backup.name));
        tell_dry_run_end(screen, files, image_name);
    } else {
        const std::optional<std::string> kept_as =
            backup.kind == EditedImageBackup::Kind::kept ? std::optional<std::string>(backup.name) : std::nullopt;
        const bool backup_was_a_link = kept_as && files.is_link(*kept_as);
        if (!write_image(files, screen, breaks, image_name, *image, kept_as)) {
            screen.note(image_name, report::lock_held_elsewhere());
            return 1;
        }
        if (backup_was_a_link) screen.note(*kept_as, report::backup_replaced_link());
        if (kept_as) screen.note(image_name, report::edited_image_kept(record_name, *kept_as));
    }
    const auto show_views = [&] { report::show_views(screen, views, findings, capture.get(), nullptr, false); };

    if (findings.data_records == 0 && (walk.end == WalkEnd::end_record || walk.end == WalkEnd::end_of_file))
        screen.note(record_name, report::holds_no_data_record("the image is fill only"));
    switch (walk.end) {
    case WalkEnd::rejected: {
        screen.line(text::source_error);
        const bool is_text = walk.form != format::RecordForm::binary;
        if (is_text)
            report::tell_rejected_line(screen, record_name, walk.line, walk.fault);
        else
            report::tell_rejected_record(screen, *record_file, record_name, walk.consumed);
        const report::Place place = is_text ? report::Place::line(walk.line) : report::Place(walk.consumed);
        screen.note(image_name, options.dry_run ? report::image_would_hold_records_before(place)
                                                : report::image_holds_records_before(place));
        show_views();
        return 1;
    }
    case WalkEnd::cut: {
        const report::CutEnd end = report::cut_end(*record_file, walk.consumed);
        screen.note(image_name, options.dry_run ? report::image_would_hold_records_before_cut(end, walk.consumed)
                                                : report::image_holds_records_before_cut(end, walk.consumed));
        program::error_stop(program::code::short_read, Role::record_file, program::Operation::read, record_name,
                            report::ends_inside_record(end, walk.consumed));
    }
    default:
        if (!options.dry_run) screen.note(image_name, report::image_written(findings.data_records, fill));
        show_views();
        return 0;
    }
}

} // namespace unmint
