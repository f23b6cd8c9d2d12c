#include "remint/run_remint.hpp"

#include "program/options.hpp"
#include "remint/patch_working_copy.hpp"
#include "remint/screen_texts.hpp"
#include "remint/working_copy.hpp"
#include "report/findings_report.hpp"
#include "report/search_miss.hpp"

namespace remint {

using format::WalkEnd;
using program::Screen;

namespace {

template <std::size_t n> void show(Screen &screen, const std::string_view (&lines)[n]) {
    for (const std::string_view line : lines) screen.line(line);
}

int abort_update(Screen &screen) {
    show(screen, text::abort_notice);
    return 1;
}

void list_found_files(Screen &screen, const std::string &record_name, const std::string &image_name) {
    screen.line(text::all_files_found);
    screen.line(std::string(text::found_name_indent) + record_name);
    screen.line(std::string(text::found_name_indent) + image_name);
    screen.line("");
    screen.line(text::update_initiated);
}

// Why the arguments do not name a record file and an image, or nothing.
std::string argument_mistake(const program::Options &options) {
    if (!options.mistake.empty()) return options.mistake;
    const auto holds = [](std::string_view text, std::string_view lower, std::string_view upper) {
        return text.find(lower) != std::string_view::npos || text.find(upper) != std::string_view::npos;
    };
    const std::string record = program::argument(options.positional, 0);
    const std::string image = program::argument(options.positional, 1);
    if (record.empty()) return "no record file given";
    if (!holds(record, ".sb7", ".SB7")) return record + ": holds neither \".sb7\" nor \".SB7\"";
    if (image.empty()) return "no image file given";
    if (!holds(image, ".bin", ".BIN")) return image + ": holds neither \".bin\" nor \".BIN\"";
    return "";
}

// Changed image bytes where no record reaches: they cannot be written,
// and the user should know their edit is lost.
std::string lost_edits(const format::Image &image, const format::RecordFindings &findings) {
    const format::RecordFindings::LostEdits lost = findings.lost_edits(image, 8);
    if (lost.count == 0) return "";
    std::string ranges;
    for (const auto &range : lost.ranges) {
        if (!ranges.empty()) ranges += ", ";
        ranges += report::hex_address(range.first);
        if (range.last > range.first) ranges += "-" + report::hex_address(range.last);
    }
    if (lost.more_ranges > 0) ranges += " and " + std::to_string(lost.more_ranges) + " more";
    return report::counted(lost.count, "changed byte lies", "changed bytes lie") + " where no record reaches and " +
           (lost.count == 1 ? "is" : "are") + " not written: " + ranges + " (fill taken as " +
           report::hex_byte(lost.fill) + ")";
}

std::string long_image(std::uint64_t image_size) {
    if (image_size <= format::image_size) return "";
    return "holds " + std::to_string(image_size) + " bytes; only the first " + std::to_string(format::image_size) +
           " are read, the other " + std::to_string(image_size - format::image_size) + " are ignored";
}

struct Warning {
    std::string subject, text;
};

// The warnings that mean data will not arrive where the user expects it.
std::vector<Warning> data_warnings(const std::string &record_path, const std::string &image_path,
                                   std::uint64_t image_size, const format::Image &image,
                                   const format::RecordFindings &findings, const std::string &copy_name,
                                   bool walked_all) {
    std::vector<Warning> warnings;
    if (std::string text = long_image(image_size); !text.empty()) warnings.push_back({image_path, text});
    for (std::string &text : report::source_warnings(
             findings, {"corrected in " + copy_name, "every record there now holds the image's byte"}))
        warnings.push_back({record_path, std::move(text)});
    if (walked_all)
        if (std::string text = lost_edits(image, findings); !text.empty()) warnings.push_back({image_path, text});
    return warnings;
}

// The closing line of a run that walked its records: what changed, or
// why nothing did.
void tell_what_changed(Screen &screen, const format::RecordFindings &findings, const std::string &record_path,
                       const std::string &image_path, const std::string &copy_name) {
    if (findings.data_records == 0)
        screen.note(record_path, "holds no data record; nothing to patch");
    else if (findings.changed_data_bytes == 0)
        screen.note(image_path, "changes no data byte of " + record_path + "; is it the right image?");
    else
        screen.note(copy_name, report::counted(findings.changed_data_bytes, "data byte", "data bytes") + " in " +
                                   report::counted(findings.changed_records, "record", "records") + " changed, " +
                                   report::counted(findings.wrong_checksums.count, "checksum", "checksums") +
                                   " corrected");
}

bool walked_all(WalkEnd end) { return end == WalkEnd::end_record || end == WalkEnd::end_of_file; }

} // namespace

int run_remint(const std::vector<std::string> &arguments, program::FileSystem &files, Screen &screen,
               program::Breaks &breaks) {
    const program::Options options = program::parse_options(arguments, false);
    if (options.help) return show(screen, text::help), 0;
    if (options.version) return screen.line(text::version), 0;
    show(screen, text::banner);
    if (const std::string mistake = argument_mistake(options); !mistake.empty()) {
        screen.note("", mistake);
        return abort_update(screen);
    }
    const std::string &record_argument = options.positional[0];
    const std::string &image_argument = options.positional[1];
    if (options.positional.size() > 2) {
        std::string ignored;
        for (std::size_t i = 2; i < options.positional.size(); ++i) ignored += " " + options.positional[i];
        screen.note("", "ignoring the arguments after the image:" + ignored);
    }
    const auto record = files.find_first_file(record_argument);
    const auto image = files.find_first_file(image_argument);
    for (const auto &[found, argument] : {std::pair{&record, &record_argument}, {&image, &image_argument}})
        if (!*found) screen.note(*argument, report::why_not_found(files.why_not_found(*argument)));
    if (!record || !image) return abort_update(screen);
    list_found_files(screen, record->name, image->name);

    const std::string copy_name = options.output.value_or(working_copy_name);
    breaks.defer();
    const std::unique_ptr<program::File> original = files.open_existing(record->path, program::Role::record_file);
    // Left unset: load_image fills every byte or stops the run.
    const std::unique_ptr<format::Image> image_data(new format::Image);
    std::uint64_t image_size = 0;
    if (options.strict) {
        // Judged before anything is written, at the cost of a second read.
        image_size = load_image(files, image->path, *image_data);
        format::RecordFindings survey;
        const WalkEnd end = survey_records(*original, *image_data, survey).end;
        const auto warnings =
            data_warnings(record->path, image->path, image_size, *image_data, survey, copy_name, walked_all(end));
        for (const Warning &warning : warnings) screen.note(warning.subject, warning.text);
        if (!warnings.empty()) {
            screen.note("", "nothing written, as --strict asks");
            return 1;
        }
    }
    const WorkingCopy copy = make_working_copy(files, *original, image->path, copy_name);
    switch (copy.refusal) {
    case CopyRefusal::input_is_working_copy:
        screen.line(copy_name + std::string(text::input_is_working_copy));
        return 1;
    case CopyRefusal::working_copy_in_use:
        screen.line(copy_name + std::string(text::working_copy_in_use));
        screen.note(copy_name, "another run holds its lock");
        return 1;
    case CopyRefusal::none: break;
    }

    format::RecordFindings findings;
    std::uint64_t patched_before = 0;
    const auto incomplete = [&](std::uint64_t from) {
        screen.note(copy_name,
                    "incomplete: the records from offset " + std::to_string(from) + " on are not patched");
    };
    format::WalkStep walk{};
    try {
        breaks.take_deferred();
        if (!options.strict) image_size = load_image(files, image->path, *image_data);
        walk = patch_working_copy(*copy.file, breaks, *image_data, findings, patched_before);
    } catch (...) {
        incomplete(patched_before);
        throw;
    }
    if (walk.end == WalkEnd::cut) {
        screen.note(copy_name, "incomplete: the record at offset " + std::to_string(walk.consumed) +
                                   " ends with the file, so it has no checksum");
        program::error_stop(program::code::short_read, program::Role::working_copy, program::Operation::read,
                            record->path,
                            "the file ends inside the record at offset " + std::to_string(walk.consumed));
    }
    copy.file->close();

    for (const Warning &warning : data_warnings(record->path, image->path, image_size, *image_data, findings,
                                                copy_name, walked_all(walk.end)))
        screen.note(warning.subject, warning.text);
    if (walk.end == WalkEnd::rejected) {
        report::tell_rejected_record(screen, *original, record->path, walk.consumed);
        incomplete(walk.consumed);
        screen.line("");
        screen.line(text::decode_aborted);
        return 1;
    }
    tell_what_changed(screen, findings, record->path, image->path, copy_name);
    if (walk.end == WalkEnd::end_record) {
        screen.line("");
        screen.line(text::update_complete);
    }
    return 0;
}

} // namespace remint
