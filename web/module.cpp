// The page's door to both programs: each run goes through the programs'
// own flow, over files, a screen and breaks that live in memory, and hands
// back what the command line would show and write, with the facts of the
// run that the page words its verdict from: how the run ended comes as
// its typed outcome, never read from its words.
#include "format/record_changes.hpp"
#include "format/text_records.hpp"
#include "host/line_end.hpp"
#include "host/memory_host.hpp"
#include "program/data_extent.hpp"
#include "program/key_source.hpp"
#include "program/names.hpp"
#include "program/options.hpp"
#include "program/run_outcome.hpp"
#include "remint/image_likeness.hpp"
#include "remint/run_remint.hpp"
#include "report/findings_report.hpp"
#include "report/record_views.hpp"
#include "report/run_notes.hpp"
#include "report/stop_report.hpp"
#include "unmint/run_unmint.hpp"
#include "web/record_index.hpp"

#include <emscripten/bind.h>
#include <emscripten/val.h>

#include <algorithm>
#include <exception>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace web {

namespace {

using emscripten::val;
using Bytes = std::vector<std::uint8_t>;

// How the page's names read: as a browser hands them, file names alone,
// their cases told apart as on POSIX.
const program::HostSpellings page_host = {};

// The fill comes with --fill, so the prompt never asks; should it, the
// input is at its end.
class NoKeys final : public program::KeySource {
  public:
    bool next_key(std::uint8_t &) override { return false; }
};

// Keeps each note with its subject, for the page to show as the program
// prints it.
class PageScreen final : public program::Screen {
  public:
    struct Note {
        std::string subject, text;
    };
    std::string output;
    std::vector<Note> notes;

    void line(std::string_view text) override {
        output += text;
        output += host::line_end;
    }
    void note(program::NoteId, std::string_view subject, std::string_view text) override {
        notes.push_back({std::string(subject), std::string(text)});
    }
    void stop_line(std::string_view text) noexcept override { line(text); }
};

// MemoryBreaks never asks for a break, so this is never called.
int end_by_break(int) { return program::code::user_break; }

Bytes bytes_of(const val &array) { return emscripten::convertJSArrayToNumberVector<std::uint8_t>(array); }

template <class Number> val copy_to_js(const char *type, const Number *data, std::size_t count) {
    return val::global(type).new_(emscripten::typed_memory_view(count, data));
}

// How the findings name a record: a binary file's by its offset, a text
// file's by its line.
const char *places_word(report::Places places) { return places == report::Places::lines ? "lines" : "offsets"; }

val warning(const char *kind) {
    val out = val::object();
    out.set("kind", std::string(kind));
    return out;
}

// The image's addresses as the page shows them: its base, size and last
// address, and the hex digits the programs give an address in it.
val window_to_js(const format::ImageWindow &window) {
    val out = val::object();
    out.set("base", window.base);
    out.set("size", static_cast<double>(window.size));
    out.set("last", window.last());
    out.set("digits", static_cast<int>(report::hex_address(window.last(), window).size() - 2));
    return out;
}

// The arguments that give the page's base and size fields to a program:
// none for a field left empty, which takes the default.
std::vector<std::string> window_arguments(const std::string &base, const std::string &size) {
    std::vector<std::string> arguments;
    if (!base.empty()) arguments.insert(arguments.end(), {"--base", base});
    if (!size.empty()) arguments.insert(arguments.end(), {"--size", size});
    return arguments;
}

// The fields read as the programs read --base and --size.
program::Options window_options(const std::string &base, const std::string &size) {
    std::vector<std::string> arguments = window_arguments(base, size);
    arguments.push_back("records.sb7");
    return program::parse_options(arguments, program::Program::unmint);
}

// The window the fields name; the default where they are not understood,
// which the run then refuses.
format::ImageWindow window_named(const std::string &base, const std::string &size) {
    const program::Options options = window_options(base, size);
    return options.mistake.kind == program::OptionMistake::Kind::none ? options.window() : format::ImageWindow{};
}

// The window the fields name, for the page to show and key its results
// by; or, where a run would refuse them, `mistake`: "base" (no address),
// "size" (no length), "size-range" (0, or more than an image holds) or
// "past-end" (the image would pass the last 32-bit address).
val window_of(const std::string &base, const std::string &size) {
    using Kind = program::OptionMistake::Kind;
    const program::Options options = window_options(base, size);
    const char *mistake = "";
    switch (options.mistake.kind) {
    case Kind::none: return window_to_js(options.window());
    case Kind::address_not_understood: mistake = "base"; break;
    case Kind::size_not_understood: mistake = "size"; break;
    case Kind::size_out_of_range: mistake = "size-range"; break;
    case Kind::window_past_end: mistake = "past-end"; break;
    default: mistake = options.mistake.spelling == "--size" ? "size" : "base"; break;
    }
    val out = val::object();
    out.set("mistake", std::string(mistake));
    return out;
}

// What the page draws and lists of a run, from the findings and capture
// the run hands its views: the image's window, and by place in it each
// address's mark, the record holding it and the record file's byte there;
// the records (each at its offset, a text file's at its line, as `places`
// says), and the changed records and covered ranges in the words of
// --changes and --map.
val views_to_js(const format::RecordFindings &findings, const format::RecordCapture &capture,
                const format::Image *image, report::Places places) {
    const format::AddressMarks marks(findings, capture, image);
    const format::ImageWindow &window = findings.window();
    const std::size_t size = static_cast<std::size_t>(window.size);
    std::vector<std::uint8_t> cells(size);
    std::vector<std::int32_t> holders(size);
    std::vector<std::uint8_t> source(size);
    for (std::uint32_t place = 0; place < size; ++place) {
        cells[place] = static_cast<std::uint8_t>(marks.at(place));
        holders[place] = capture.holder(place);
        if (findings.covered(place)) source[place] = findings.source_byte(place);
    }
    std::vector<double> records;
    records.reserve(capture.held_records().size() * 3);
    for (const format::RecordPlace &record : capture.held_records()) {
        records.push_back(static_cast<double>(record.position));
        records.push_back(record.load_address);
        records.push_back(static_cast<double>(record.data_length));
    }
    std::vector<std::string> changes;
    for (const format::RecordChange &change : capture.changes())
        changes.push_back(report::change_line(change, window));
    val out = val::object();
    out.set("window", window_to_js(window));
    out.set("cells", copy_to_js("Uint8Array", cells.data(), cells.size()));
    out.set("holders", copy_to_js("Int32Array", holders.data(), holders.size()));
    out.set("source", copy_to_js("Uint8Array", source.data(), source.size()));
    out.set("records", copy_to_js("Float64Array", records.data(), records.size()));
    out.set("places", std::string(places_word(places)));
    out.set("changes", val::array(changes));
    out.set("ranges", val::array(report::covered_range_lines(format::coverage_of(findings, capture, image))));
    out.set("dataRecords", static_cast<double>(findings.data_records));
    out.set("lostEdits", image ? static_cast<double>(findings.lost_edits(*image, 0).count) : 0.0);
    return out;
}

val wrong_checksums_to_js(const format::RecordFindings &findings, report::Places places) {
    const auto &wrong = findings.wrong_checksums;
    val out = warning("wrong-checksums");
    out.set("count", static_cast<double>(wrong.count));
    out.set("places", std::string(places_word(places)));
    const std::size_t listed = std::min<std::uint64_t>(wrong.count, wrong.positions.size());
    std::vector<double> positions(wrong.positions.begin(), wrong.positions.begin() + listed);
    out.set("offsets", val::array(positions));
    return out;
}

val contradictions_to_js(const format::RecordFindings &findings) {
    val out = warning("contradictions");
    out.set("addresses", static_cast<double>(findings.contradictions.addresses));
    out.set("first", findings.contradictions.first_address);
    return out;
}

// Whether the image looks shifted or another file's, as remint warns of
// it; null where it looks an edit of its record file.
val likeness_to_js(const format::Image &image, const format::RecordFindings &findings) {
    const auto likeness = remint::judge_image(image, findings);
    if (!likeness) return val::null();
    if (likeness->shift) {
        val shift = warning("shifted-image");
        shift.set("places", likeness->shift->places);
        shift.set("from", likeness->shift->from);
        return shift;
    }
    if (!likeness->looks_like_another_file()) return val::null();
    val other = warning("another-file");
    other.set("changed", static_cast<double>(likeness->changed));
    other.set("covered", static_cast<double>(likeness->covered));
    return other;
}

// The edits no record reaches, the first 8 ranges of them; null where
// there are none.
val lost_edits_to_js(const format::RecordFindings &findings, const format::Image &image,
                     std::optional<std::uint8_t> known_fill) {
    const auto lost = findings.lost_edits(image, 8, known_fill);
    if (lost.count == 0) return val::null();
    val edits = warning("lost-edits");
    edits.set("count", static_cast<double>(lost.count));
    // No fill where the uncovered bytes hold neither 00 nor FF most.
    edits.set("fill", lost.fill ? val(*lost.fill) : val::null());
    edits.set("fillGiven", known_fill.has_value());
    val ranges = val::array();
    for (const auto &range : lost.ranges) {
        val pair = val::array();
        pair.call<void>("push", range.first);
        pair.call<void>("push", range.last);
        ranges.call<void>("push", pair);
    }
    edits.set("ranges", ranges);
    edits.set("moreRanges", static_cast<double>(lost.more_ranges));
    return edits;
}

// What a remint run warns of that --strict refuses, in the order it gives
// them, each as a fact for the page to word. The rules are the run's own:
// these are the same calls its warnings are made from.
val data_warnings(const format::RecordFindings &findings, const format::Image *image, std::size_t image_bytes,
                  std::optional<std::uint8_t> known_fill, report::Places places) {
    val out = val::array();
    if (image_bytes > findings.window().size) {
        val long_image = warning("long-image");
        long_image.set("bytes", static_cast<double>(image_bytes));
        out.call<void>("push", long_image);
    }
    if (findings.wrong_checksums.count > 0) out.call<void>("push", wrong_checksums_to_js(findings, places));
    if (findings.contradictions.addresses > 0) out.call<void>("push", contradictions_to_js(findings));
    // The run judges the image and its lost edits only when it walked
    // every record, which is when it hands the image to its views.
    if (!image) return out;
    for (const val &fact : {likeness_to_js(*image, findings), lost_edits_to_js(findings, *image, known_fill)})
        if (!fact.isNull()) out.call<void>("push", fact);
    return out;
}

// The facts of a remint run's findings: its counts, its data warnings and
// then the closing note's.
val remint_facts(const format::RecordFindings &findings, const val &warnings) {
    val facts = val::object();
    facts.set("dataRecords", static_cast<double>(findings.data_records));
    facts.set("changedBytes", static_cast<double>(findings.changed_data_bytes));
    facts.set("changedRecords", static_cast<double>(findings.changed_records));
    facts.set("correctedChecksums", static_cast<double>(findings.wrong_checksums.count));
    val all = warnings.call<val>("slice");
    if (findings.data_records == 0)
        all.call<void>("push", warning("no-data"));
    else if (findings.changed_data_bytes == 0)
        all.call<void>("push", warning("no-change"));
    facts.set("warnings", all);
    return facts;
}

// The page's walk watches what --map needs, so it tells of contradictions
// as a run with --map does.
val unmint_warnings(const format::RecordFindings &findings, report::Places places) {
    val out = val::array();
    if (findings.wrong_checksums.count > 0) out.call<void>("push", wrong_checksums_to_js(findings, places));
    if (findings.contradictions.addresses > 0) out.call<void>("push", contradictions_to_js(findings));
    if (findings.data_records == 0) out.call<void>("push", warning("no-data"));
    return out;
}

struct Run {
    program::RunOutcome outcome;
    PageScreen screen;
    // The file the run wrote, if it ended with 0.
    std::string output_name;
    val views = val::null(); // what the run handed its views, if it showed them
    val facts = val::object();
};

// One run of a flow over `files`, ended as main ends it. `facts` makes
// what the run's findings say for the verdict, where it shows its views.
template <class Flow, class Facts>
Run run_flow(host::MemoryFileSystem &files, Flow &&flow, Facts &&facts,
             report::Places places = report::Places::offsets) {
    Run run;
    host::MemoryBreaks breaks;
    const program::ViewSink sink = [&](const format::RecordFindings &findings, const format::RecordCapture &capture,
                                       const format::Image *image) {
        run.views = views_to_js(findings, capture, image, places);
        run.facts = facts(findings, image);
    };
    try {
        run.outcome = flow(files, run.screen, breaks, sink);
        run.outcome.exit_code = report::end_of_run(run.outcome, run.screen);
    } catch (...) {
        run.outcome.exit_code = report::report_early_end(std::current_exception(), run.screen, end_by_break);
    }
    if (run.outcome.exit_code == 0 && run.outcome.written) run.output_name = run.outcome.written->name;
    return run;
}

val end_of(const char *kind) {
    val out = val::object();
    out.set("kind", std::string(kind));
    return out;
}

const char *role_word(program::Role role) {
    switch (role) {
    case program::Role::record_file: return "records";
    case program::Role::image_file: return "image";
    case program::Role::working_copy: return "copy";
    case program::Role::console: return "console";
    case program::Role::memory: return "memory";
    }
    return "";
}

// Why a file that starts as a text one does is read as binary: its first
// line is no record, as the programs say it; null for any other file.
val first_line_to_js(const Bytes &records) {
    const format::TextFault fault = format::first_line_fault(records.data(), records.size());
    if (fault.kind == format::TextFault::Kind::none) return val::null();
    std::uint64_t blank_lines = 0;
    format::leading_blank_lines(records.data(), records.size(), blank_lines);
    val out = val::object();
    out.set("firstLine", static_cast<double>(blank_lines + 1));
    out.set("firstLineForm", std::string(report::text_form_name(fault.form)));
    out.set("firstLineFault", report::text_fault(fault));
    return out;
}

// Where and why the walk rejected a record: a text file's line and its
// fault; a binary file's offset, and at its start why its first line is
// no text one (`first_line`, from first_line_to_js).
val rejected_end(const format::FileWalk &walk, const val &first_line) {
    val out = end_of("rejected");
    out.set("at", static_cast<double>(walk.consumed));
    if (walk.form != format::RecordForm::binary) {
        out.set("line", static_cast<double>(walk.line));
        out.set("fault", report::text_fault(walk.fault));
    } else if (walk.consumed == 0 && !first_line.isNull()) {
        for (const char *key : {"firstLine", "firstLineForm", "firstLineFault"}) out.set(key, first_line[key]);
    }
    return out;
}

// Where the data of a record file refused for data outside the image
// lie, and the window that takes them (null where none does: more than
// an image holds), the addresses, base and size spelled as the programs'
// hint spells them; null for any other refusal. `whole`: whether the walk
// over every address read the whole file, else `at` is where it stopped.
val hint_to_js(host::MemoryFileSystem &files, const std::string &record_name, const format::FileWalk &walk,
               const format::ImageWindow &window) {
    const auto record_file = files.open_existing(record_name, program::Role::record_file);
    const std::optional<program::DataExtent> extent = program::data_outside_window(*record_file, walk, window);
    if (!extent || extent->lowest > extent->highest) return val::null();
    val out = val::object();
    out.set("lowestText", report::hex_address(extent->lowest, format::every_address));
    out.set("highestText", report::hex_address(extent->highest, format::every_address));
    out.set("whole", format::walked_all(extent->walk.end));
    out.set("at", static_cast<double>(extent->walk.form == format::RecordForm::binary ? extent->walk.consumed
                                                                                      : extent->walk.line));
    const std::optional<format::ImageWindow> taking = program::window_taking(*extent);
    out.set("window", taking ? window_to_js(*taking) : val::null());
    if (taking) {
        out.set("baseText", report::hex_address(taking->base, format::every_address));
        out.set("sizeText", report::size_text(taking->size));
    }
    return out;
}

// The page's name for a refusal whose words it gives itself; null for
// the others, which the programs' own lines explain.
const char *refusal_word(const program::RunOutcome &outcome) {
    using Kind = program::ArgumentMistake::Kind;
    switch (outcome.refusal) {
    case program::Refusal::arguments:
        return outcome.arguments.kind == Kind::record_file_name ? "record-name"
               : outcome.arguments.kind == Kind::swapped        ? "swapped"
               : outcome.arguments.kind == Kind::image_name     ? "image-name"
                                                                : nullptr;
    case program::Refusal::copy_is_an_input: return "copy-is-input";
    case program::Refusal::image_is_record_file: return "image-is-record-file";
    default: return nullptr;
    }
}

// How a run into `window` ended, for the verdict: "done" (exit 0); an
// error stop with its code, role and reason, "cut" where the record file
// ends inside a record; "refused" with the refusal the page words itself;
// "strict"; a record the walk rejected, with the hint where its data lie
// outside the window; or "refused" for any other end.
val run_end(const Run &run, host::MemoryFileSystem &files, const std::string &record_name,
            const format::ImageWindow &window) {
    const program::RunOutcome &outcome = run.outcome;
    if (outcome.exit_code == 0) return end_of("done");
    const std::optional<format::FileWalk> &walk = outcome.walk;
    if (const std::optional<program::ErrorStop> &stop = outcome.stop) {
        const bool records_cut = walk && walk->end == format::WalkEnd::cut;
        val out = end_of(records_cut ? "cut" : "stop");
        out.set("code", stop->code);
        out.set("role", std::string(role_word(stop->role)));
        out.set("short", stop->code == program::code::short_read);
        out.set("subject", stop->subject);
        out.set("reason", stop->reason);
        out.set("at", static_cast<double>(walk ? walk->consumed : 0));
        return out;
    }
    if (const char *refusal = refusal_word(outcome)) {
        val out = end_of("refused");
        out.set("refusal", std::string(refusal));
        return out;
    }
    if (outcome.refusal == program::Refusal::strict) return end_of("strict");
    if (walk && walk->end == format::WalkEnd::rejected) {
        val out = rejected_end(*walk, first_line_to_js(*files.files.at(record_name)));
        out.set("hint", hint_to_js(files, record_name, *walk, window));
        return out;
    }
    return end_of("refused");
}

// The run as the page shows it: the exit code, standard output, the notes
// of standard error as the program prints them, the written file, the
// image the map draws, the views (null where the run shows none), how it
// ended and the facts of its findings.
val run_to_js(const char *program, const Run &run, const host::MemoryFileSystem &files, const Bytes *map_image,
              const format::ImageWindow &window, val end) {
    val out = val::object();
    out.set("exitCode", run.outcome.exit_code);
    out.set("output", run.screen.output);
    std::vector<std::string> notes;
    for (const PageScreen::Note &note : run.screen.notes)
        notes.push_back(std::string(program) + ": " + program::note_text(note.subject, note.text));
    out.set("notes", val::array(notes));
    const Bytes *written = run.output_name.empty() ? nullptr : files.find(run.output_name);
    out.set("outputName", written ? val(run.output_name) : val::null());
    out.set("outputBytes", written ? copy_to_js("Uint8Array", written->data(), written->size()) : val::null());
    const std::size_t shown = map_image ? std::min<std::uint64_t>(map_image->size(), window.size) : 0;
    out.set("image", map_image ? copy_to_js("Uint8Array", map_image->data(), shown) : val::null());
    out.set("views", run.views);
    out.set("end", end);
    out.set("facts", run.facts);
    return out;
}

// `base` and `size`: --base and --size, none for an empty one.
val unmint_page(const std::string &record_name, const val &record_bytes, const std::string &fill,
                const std::string &base, const std::string &size) {
    host::MemoryFileSystem files;
    files.put(record_name, bytes_of(record_bytes));
    const Bytes &records = *files.files.at(record_name);
    const report::Places places = report::places_of(format::form_of(records.data(), records.size()));
    std::vector<std::string> arguments = window_arguments(base, size);
    arguments.insert(arguments.end(), {"--fill", fill, record_name});
    const Run run = run_flow(
        files,
        [&](auto &folder, auto &screen, auto &breaks, const program::ViewSink &sink) {
            return unmint::run_unmint(
                arguments, folder, screen, breaks, [] { return std::make_unique<NoKeys>(); }, page_host, &sink);
        },
        [&](const format::RecordFindings &findings, const format::Image *) {
            val facts = val::object();
            facts.set("dataRecords", static_cast<double>(findings.data_records));
            facts.set("warnings", unmint_warnings(findings, places));
            return facts;
        },
        places);
    const format::ImageWindow window = window_named(base, size);
    return run_to_js("unmint", run, files, run.output_name.empty() ? nullptr : files.find(run.output_name), window,
                     run_end(run, files, record_name, window));
}

// remint's arguments for the page's choices, as remint_page takes them.
std::vector<std::string> remint_arguments(const std::string &record_name, const std::string &image_name,
                                          const std::string &fill, bool strict, bool dry_run,
                                          const std::string &base, const std::string &size) {
    std::vector<std::string> arguments = window_arguments(base, size);
    arguments.insert(arguments.end(), {record_name, image_name});
    if (!fill.empty()) arguments.insert(arguments.begin(), {"--fill", fill});
    if (strict) arguments.insert(arguments.begin(), "--strict");
    if (dry_run) arguments.insert(arguments.begin(), "-n");
    return arguments;
}

// `fill`: "00", "FF", or empty for the fill the image shows (no --fill);
// `strict`: --strict; `dry_run`: -n, which writes nothing and says what
// would change; `base` and `size` as unmint_page takes them. A run that
// --strict stops hands its views the walk it judged, for the map and the
// facts of what it would not write.
val remint_page(const std::string &record_name, const val &record_bytes, const std::string &image_name,
                const val &image_bytes, const std::string &fill, bool strict, bool dry_run, const std::string &base,
                const std::string &size) {
    host::MemoryFileSystem files;
    files.put(record_name, bytes_of(record_bytes));
    files.put(image_name, bytes_of(image_bytes));
    const Bytes &records = *files.files.at(record_name);
    // Held here, so that the map shows the image as given.
    const std::shared_ptr<const Bytes> image = files.files.at(image_name);
    // Told as the run tells it, from the record file's first line; the
    // page gives no -o.
    const format::RecordForm form = format::form_of(records.data(), records.size());
    const std::string copy_name =
        program::copy_path_for(record_name, form, page_host.name_case, files.file_name_start(record_name),
                               files.is_full_path(record_name));
    const report::Places places = report::places_of(form);
    const std::vector<std::string> arguments =
        remint_arguments(record_name, image_name, fill, strict, dry_run, base, size);
    const std::optional<std::uint8_t> known_fill = program::fill_byte_named(fill);
    const Run run = run_flow(
        files,
        [&](auto &folder, auto &screen, auto &breaks, const program::ViewSink &sink) {
            return remint::run_remint(arguments, folder, screen, breaks, page_host, &sink);
        },
        [&](const format::RecordFindings &findings, const format::Image *walked) {
            return remint_facts(findings, data_warnings(findings, walked, image->size(), known_fill, places));
        },
        places);
    const format::ImageWindow window = window_named(base, size);
    val out = run_to_js("remint", run, files, image.get(), window, run_end(run, files, record_name, window));
    out.set("copyName", copy_name);
    return out;
}

// Which of remint's two files a name can be, by the programs' rule of
// names: "records", "image", or empty for neither. A name that can be
// either goes by the extension that comes last in it.
std::string kind_of_name(const std::string &name) {
    switch (program::file_named(name, page_host.name_case)) {
    case program::NamedFile::record_file: return "records";
    case program::NamedFile::image: return "image";
    case program::NamedFile::neither: break;
    }
    return "";
}

// What --version prints in each program, for the page to show.
std::string version_lines() {
    host::MemoryFileSystem files;
    const auto no_facts = [](const format::RecordFindings &, const format::Image *) { return val::null(); };
    const Run unmint_run = run_flow(
        files,
        [](auto &folder, auto &screen, auto &breaks, const auto &) {
            return unmint::run_unmint({"--version"}, folder, screen, breaks,
                                      [] { return std::make_unique<NoKeys>(); });
        },
        no_facts);
    const Run remint_run = run_flow(
        files,
        [](auto &folder, auto &screen, auto &breaks, const auto &) {
            return remint::run_remint({"--version"}, folder, screen, breaks);
        },
        no_facts);
    return unmint_run.screen.output + remint_run.screen.output;
}

// The extensions of a record file's name, as remint takes them: the
// binary form's first, then the text forms'.
val record_extensions() {
    val out = val::array();
    for (const char *extension : program::record_extensions) out.call<void>("push", std::string(extension));
    return out;
}

// The numbers views_to_js gives the map's marks, by the names the page
// draws them by.
val map_marks() {
    val out = val::object();
    out.set("notCovered", static_cast<int>(format::Cell::not_covered));
    out.set("partlyCovered", static_cast<int>(format::Cell::partly_covered));
    out.set("covered", static_cast<int>(format::Cell::all_covered));
    out.set("changed", static_cast<int>(format::Cell::changed));
    out.set("lost", static_cast<int>(format::Cell::lost_edit));
    return out;
}

// The write-back's record file, walked once and kept (RecordIndex), so
// that each byte typed into its image is judged as remint -n would judge
// the edited image, without a new walk: the new mark of the byte, and the
// facts and end of the run that the verdict is worded from.
class TypedImage {
  public:
    TypedImage(const val &records, const format::ImageWindow &window) {
        Bytes bytes = bytes_of(records);
        const val first_line = first_line_to_js(bytes);
        index_ = std::make_unique<RecordIndex>(std::move(bytes), window);
        const format::FileWalk &walk = index_->walk();
        whole_ = format::walked_all(walk.end);
        places_ = report::places_of(walk.form);
        unwhole_end_ = walk.end == format::WalkEnd::rejected ? rejected_end(walk, first_line) : end_of("cut");
        // A file refused for data outside the window is read again for
        // the hint: only then.
        if (walk.end == format::WalkEnd::rejected) {
            host::MemoryFileSystem files;
            files.put("records", bytes_of(records));
            unwhole_end_.set("hint", hint_to_js(files, "records", walk, window));
        }
        if (walk.end == format::WalkEnd::cut) unwhole_end_.set("at", static_cast<double>(walk.consumed));
    }

    // `size`: the image file's, which may be longer than an image.
    void set_image(const val &bytes) {
        const Bytes image = bytes_of(bytes);
        image_bytes_ = image.size();
        index_->set_image(image.data(), image.size());
        lost_ = lost_marks();
    }

    // The mark of the byte at `place` with `value` there, or -1 when the
    // marks of every place no record covers may have changed with it: the
    // fill the map tells lost edits by.
    int set_byte(std::uint32_t place, std::uint8_t value) {
        index_->set_byte(place, value);
        if (whole_ && !index_->findings().covered(place)) {
            const auto lost = lost_marks();
            const bool refill = lost.fill != lost_.fill;
            lost_ = lost;
            if (refill) return -1;
        }
        return static_cast<int>(mark(place));
    }

    // Every place's mark, as the views' cells hold them.
    val cells() const {
        std::vector<std::uint8_t> cells(index_->image().size());
        for (std::uint32_t place = 0; place < cells.size(); ++place)
            cells[place] = static_cast<std::uint8_t>(mark(place));
        return copy_to_js("Uint8Array", cells.data(), cells.size());
    }

    // What a remint -n run on the image, with `fill` ("00", "FF" or empty)
    // and `strict`, would end with and find; the map's counts beside.
    val judge(const std::string &fill, bool strict) const {
        const format::RecordFindings &findings = index_->findings();
        const format::Image *image = whole_ ? &index_->image() : nullptr;
        const val warnings = data_warnings(findings, image, image_bytes_, program::fill_byte_named(fill), places_);
        val out = val::object();
        out.set("facts", remint_facts(findings, warnings));
        out.set("end", strict && warnings["length"].as<int>() > 0 ? end_of("strict")
                       : whole_                                   ? end_of("done")
                                                                  : unwhole_end_);
        out.set("lostEdits", static_cast<double>(lost_.count));
        out.set("changeCount", static_cast<double>(index_->change_count()));
        return out;
    }

    // The changed records, as --changes lists them.
    val changes() const {
        std::vector<std::string> lines;
        for (const format::RecordChange &change : index_->changes())
            lines.push_back(report::change_line(change, index_->image().window()));
        return val::array(lines);
    }

  private:
    // As AddressMarks tells them: from the fill the image shows.
    format::RecordFindings::LostEdits lost_marks() const {
        return whole_ ? index_->findings().lost_edits(index_->image(), 0) : format::RecordFindings::LostEdits{};
    }
    format::Cell mark(std::uint32_t place) const {
        if (index_->findings().covered(place))
            return index_->changed(place) ? format::Cell::changed : format::Cell::all_covered;
        return lost_.count > 0 && lost_.lost(index_->image()[place]) ? format::Cell::lost_edit
                                                                     : format::Cell::not_covered;
    }

    std::unique_ptr<RecordIndex> index_;
    bool whole_ = false;
    report::Places places_ = report::Places::offsets;
    val unwhole_end_ = val::null();
    std::size_t image_bytes_ = 0;
    format::RecordFindings::LostEdits lost_;
};

// The page types into one image at a time, so the module keeps one.
std::unique_ptr<TypedImage> typed;

// Typing starts over the record file `records`, walked once into the
// window of the fields `base` and `size`.
void type_into(const val &records, const std::string &base, const std::string &size) {
    typed = std::make_unique<TypedImage>(records, window_named(base, size));
}
void typed_image(const val &bytes) { typed->set_image(bytes); }
int type_byte(std::uint32_t place, std::uint8_t value) { return typed->set_byte(place, value); }
val typed_cells() { return typed->cells(); }
val judge_typed(const std::string &fill, bool strict) { return typed->judge(fill, strict); }
val typed_changes() { return typed->changes(); }

} // namespace

} // namespace web

EMSCRIPTEN_BINDINGS(unmint_remint) {
    emscripten::function("unmint", &web::unmint_page);
    emscripten::function("remint", &web::remint_page);
    emscripten::function("version", &web::version_lines);
    emscripten::function("kindOfName", &web::kind_of_name);
    emscripten::function("recordExtensions", &web::record_extensions);
    emscripten::function("mapMarks", &web::map_marks);
    emscripten::function("windowOf", &web::window_of);
    emscripten::function("typeInto", &web::type_into);
    emscripten::function("typedImage", &web::typed_image);
    emscripten::function("typeByte", &web::type_byte);
    emscripten::function("typedCells", &web::typed_cells);
    emscripten::function("judgeTyped", &web::judge_typed);
    emscripten::function("typedChanges", &web::typed_changes);
}
