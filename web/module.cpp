// The page's door to both programs: each run goes through the programs'
// own flow, over files, a screen and breaks that live in memory, and hands
// back what the command line would show and write.
#include "format/record_changes.hpp"
#include "host/memory_host.hpp"
#include "program/key_source.hpp"
#include "remint/run_remint.hpp"
#include "report/record_views.hpp"
#include "report/stop_report.hpp"
#include "unmint/run_unmint.hpp"

#include <emscripten/bind.h>
#include <emscripten/val.h>

#include <algorithm>
#include <exception>
#include <memory>
#include <string>
#include <vector>

namespace web {

namespace {

using emscripten::val;
using Bytes = std::vector<std::uint8_t>;

// The fill comes with --fill, so the prompt never asks; should it, the
// input is at its end.
class NoKeys final : public program::KeySource {
  public:
    bool next_key(std::uint8_t &) override { return false; }
};

// MemoryBreaks never asks for a break, so this is never called.
int end_by_break(int) { return program::code::user_break; }

Bytes bytes_of(const val &array) { return emscripten::convertJSArrayToNumberVector<std::uint8_t>(array); }

template <class Number> val copy_to_js(const char *type, const Number *data, std::size_t count) {
    return val::global(type).new_(emscripten::typed_memory_view(count, data));
}

// What the page draws and lists of a run, from the findings and capture
// the run hands its views: each address's mark and the record holding
// it, the records, and the changed records and covered ranges in the
// words of --changes and --map.
val views_to_js(const format::RecordFindings &findings, const format::RecordCapture &capture,
                const format::Image *image) {
    const format::AddressMarks marks(findings, capture, image);
    std::vector<std::uint8_t> cells(format::image_size);
    std::vector<std::int32_t> holders(format::image_size);
    for (std::uint32_t address = 0; address < format::image_size; ++address) {
        cells[address] = static_cast<std::uint8_t>(marks.at(address));
        holders[address] = capture.holder(address);
    }
    std::vector<double> records;
    records.reserve(capture.held_records().size() * 3);
    for (const format::RecordPlace &record : capture.held_records()) {
        records.push_back(static_cast<double>(record.record_offset));
        records.push_back(record.load_address);
        records.push_back(static_cast<double>(record.data_length));
    }
    std::vector<std::string> changes;
    for (const format::RecordChange &change : capture.changes()) changes.push_back(report::change_line(change));
    val out = val::object();
    out.set("cells", copy_to_js("Uint8Array", cells.data(), cells.size()));
    out.set("holders", copy_to_js("Int32Array", holders.data(), holders.size()));
    out.set("records", copy_to_js("Float64Array", records.data(), records.size()));
    out.set("changes", val::array(changes));
    out.set("ranges", val::array(report::covered_range_lines(format::coverage_of(findings, capture, image))));
    out.set("dataRecords", static_cast<double>(findings.data_records));
    out.set("lostEdits", image ? static_cast<double>(findings.lost_edits(*image, 0).count) : 0.0);
    return out;
}

struct Run {
    int exit_code = 0;
    host::MemoryScreen screen;
    std::string output_name; // the file the run wrote, if it ended with 0
    val views = val::null(); // what the run handed its views, if it showed them
};

// One run of a flow over `files`, ended as main ends it.
template <class Flow> Run run_flow(host::MemoryFileSystem &files, Flow &&flow) {
    Run run;
    host::MemoryBreaks breaks;
    const std::map<std::string, std::shared_ptr<Bytes>> before = files.files;
    const report::ViewSink sink = [&](const format::RecordFindings &findings, const format::RecordCapture &capture,
                                      const format::Image *image) {
        run.views = views_to_js(findings, capture, image);
    };
    try {
        run.exit_code = flow(files, run.screen, breaks, sink);
    } catch (...) {
        run.exit_code = report::report_early_end(std::current_exception(), run.screen, end_by_break);
    }
    if (run.exit_code == 0)
        for (const auto &[name, bytes] : files.files)
            if (before.count(name) == 0) run.output_name = name;
    return run;
}

// The run as the page shows it: the exit code, standard output, the notes
// of standard error as the program prints them, the written file, the
// image the map draws and the views, null where the run shows none.
val run_to_js(const char *program, const Run &run, const host::MemoryFileSystem &files, const Bytes *map_image) {
    val out = val::object();
    out.set("exitCode", run.exit_code);
    out.set("output", run.screen.output);
    std::vector<std::string> notes;
    for (const std::string &note : run.screen.notes) notes.push_back(std::string(program) + ": " + note);
    out.set("notes", val::array(notes));
    const Bytes *written = run.output_name.empty() ? nullptr : files.find(run.output_name);
    out.set("outputName", written ? val(run.output_name) : val::null());
    out.set("outputBytes", written ? copy_to_js("Uint8Array", written->data(), written->size()) : val::null());
    const std::size_t shown = map_image ? std::min(map_image->size(), format::image_size) : 0;
    out.set("image", map_image ? copy_to_js("Uint8Array", map_image->data(), shown) : val::null());
    out.set("views", run.views);
    return out;
}

val unmint_page(const std::string &record_name, const val &record_bytes, const std::string &fill) {
    host::MemoryFileSystem files;
    files.put(record_name, bytes_of(record_bytes));
    const Run run = run_flow(files, [&](auto &folder, auto &screen, auto &breaks, const report::ViewSink &sink) {
        return unmint::run_unmint(
            {"--fill", fill, record_name}, folder, screen, breaks, [] { return std::make_unique<NoKeys>(); }, {},
            &sink);
    });
    return run_to_js("unmint", run, files, run.output_name.empty() ? nullptr : files.find(run.output_name));
}

// `dry_run`: remint -n, which writes nothing and says what would change.
val remint_page(const std::string &record_name, const val &record_bytes, const std::string &image_name,
                const val &image_bytes, bool dry_run) {
    host::MemoryFileSystem files;
    files.put(record_name, bytes_of(record_bytes));
    files.put(image_name, bytes_of(image_bytes));
    // Held here, so that the map shows the image as given.
    const std::shared_ptr<const Bytes> image = files.files.at(image_name);
    std::vector<std::string> arguments = {record_name, image_name};
    if (dry_run) arguments.insert(arguments.begin(), "-n");
    const Run run = run_flow(files, [&](auto &folder, auto &screen, auto &breaks, const report::ViewSink &sink) {
        return remint::run_remint(arguments, folder, screen, breaks, {}, &sink);
    });
    return run_to_js("remint", run, files, image.get());
}

// What --version prints in each program, for the page to show.
std::string version_lines() {
    host::MemoryFileSystem files;
    const Run unmint_run = run_flow(files, [](auto &folder, auto &screen, auto &breaks, const auto &) {
        return unmint::run_unmint({"--version"}, folder, screen, breaks, [] { return std::make_unique<NoKeys>(); });
    });
    const Run remint_run = run_flow(files, [](auto &folder, auto &screen, auto &breaks, const auto &) {
        return remint::run_remint({"--version"}, folder, screen, breaks);
    });
    return unmint_run.screen.output + remint_run.screen.output;
}

} // namespace

} // namespace web

EMSCRIPTEN_BINDINGS(unmint_remint) {
    emscripten::function("unmint", &web::unmint_page);
    emscripten::function("remint", &web::remint_page);
    emscripten::function("version", &web::version_lines);
}
