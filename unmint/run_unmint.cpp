#include "unmint/run_unmint.hpp"

#include "program/options.hpp"
#include "report/findings_report.hpp"
#include "report/run_notes.hpp"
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

template <std::size_t n> void show(Screen &screen, const std::string_view (&lines)[n]) {
    for (const std::string_view line : lines) screen.line(line);
}

void show_help(Screen &screen) {
    show(screen, text::help_head);
    for (const std::string &line : program::option_help_lines(program::Program::unmint)) screen.line(line);
    show(screen, text::help_tail);
}

void write_image(program::FileSystem &files, program::Breaks &breaks, const std::string &image_name,
                 const format::Image &image) {
    // A break between creating and filling the image would leave it empty.
    breaks.defer();
    const std::unique_ptr<program::File> image_file = files.create(image_name, Role::image_file);
    image_file->write_all(image.data(), image.size());
    image_file->close();
    breaks.take_deferred();
}

} // namespace

int run_unmint(const std::vector<std::string> &arguments, program::FileSystem &files, Screen &screen,
               program::Breaks &breaks, const KeyOpener &open_keys) {
    const program::Options options = program::parse_options(arguments, program::Program::unmint);
    if (options.help) return show_help(screen), 0;
    if (options.version) return screen.line(text::version), 0;
    show(screen, text::banner);
    const std::optional<std::uint8_t> chosen_fill =
        options.fill ? program::fill_byte_named(*options.fill) : std::nullopt;
    std::string mistake = report::option_mistake(options.mistake);
    if (mistake.empty() && options.fill && !chosen_fill) mistake = report::fill_not_understood(*options.fill);
    if (!mistake.empty() || options.positional.size() != 1) {
        if (!mistake.empty()) screen.note("", mistake);
        screen.line(text::usage);
        return 1;
    }
    const std::string &record_name = options.positional[0];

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
    screen.line(text::please_wait);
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
    format::RecordFindings findings(format::RecordFindings::Watch::checksums);
    if (files.is_standard_stream(image_name)) {
        screen.line(std::string(text::image_is_standard_stream[0]) + image_name +
                    std::string(text::image_is_standard_stream[1]));
        screen.note(image_name, report::image_is_standard_stream());
        return 1;
    }
    const format::WalkStep walk = extract_file(*record_file, *image, &findings);
    const std::vector<std::string> warnings = report::source_warnings(findings, report::extraction_outcome());
    for (const std::string &warning : warnings) screen.note(record_name, warning);
    if (options.strict && !warnings.empty()) {
        screen.note("", report::nothing_written_as_strict_asks());
        return 1;
    }
    if (const auto kept_as = keep_edited_image(files, image_name, *image, fill, record_name))
        screen.note(image_name, report::edited_image_kept(record_name, *kept_as));
    write_image(files, breaks, image_name, *image);

    if (findings.data_records == 0 && (walk.end == WalkEnd::end_record || walk.end == WalkEnd::end_of_file))
        screen.note(record_name, report::holds_no_data_record("the image is fill only"));
    switch (walk.end) {
    case WalkEnd::rejected:
        screen.line(text::source_error);
        report::tell_rejected_record(screen, *record_file, record_name, walk.consumed);
        screen.note(image_name, report::image_holds_records_before(walk.consumed));
        return 1;
    case WalkEnd::cut: {
        const report::CutEnd end = report::cut_end(*record_file, walk.consumed);
        screen.note(image_name, report::image_holds_records_before_cut(end, walk.consumed));
        program::error_stop(program::code::short_read, Role::record_file, program::Operation::read, record_name,
                            report::ends_inside_record(end, walk.consumed));
    }
    default: return 0;
    }
}

} // namespace unmint
