// The page's door to both programs: each run goes through the programs'
// own flow, over files, a screen and breaks that live in memory, and hands
// back what the command line would show and write.
#include "host/memory_host.hpp"
#include "program/error_stop.hpp"
#include "program/key_source.hpp"
#include "remint/run_remint.hpp"
#include "unmint/run_unmint.hpp"
#include "web/walk_facts.hpp"

#include <emscripten/bind.h>
#include <emscripten/val.h>

#include <cstring>
#include <exception>
#include <memory>
#include <string>
#include <vector>

namespace web {

namespace {

using emscripten::val;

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

struct Run {
    int exit_code = 0;
    host::MemoryScreen screen;
    std::string output_name; // the file the run wrote, if it ended with 0
};

// One run of a flow over `files`, ended as main ends it.
template <class Flow> Run run_flow(host::MemoryFileSystem &files, Flow &&flow) {
    Run run;
    host::MemoryBreaks breaks;
    const std::map<std::string, std::shared_ptr<Bytes>> before = files.files;
    try {
        run.exit_code = flow(files, run.screen, breaks);
    } catch (...) {
        run.exit_code = program::report_early_end(std::current_exception(), run.screen, end_by_break);
    }
    if (run.exit_code == 0)
        for (const auto &[name, bytes] : files.files)
            if (before.count(name) == 0) run.output_name = name;
    return run;
}

val facts_to_js(const WalkFacts &facts) {
    val out = val::object();
    out.set("cells", copy_to_js("Uint8Array", reinterpret_cast<const std::uint8_t *>(facts.cells.data()),
                                facts.cells.size()));
    out.set("holders", copy_to_js("Int32Array", facts.holders.data(), facts.holders.size()));
    std::vector<double> records;
    records.reserve(facts.records.size() * 3);
    for (const DataRecord &record : facts.records) {
        records.push_back(static_cast<double>(record.offset));
        records.push_back(record.load_address);
        records.push_back(record.data_length);
    }
    out.set("records", copy_to_js("Float64Array", records.data(), records.size()));
    out.set("changes", val::array(facts.changes));
    out.set("ranges", val::array(facts.ranges));
    out.set("lostEdits", static_cast<double>(facts.lost_edits));
    return out;
}

// The run as the page shows it: the exit code, standard output, the notes
// of standard error as the program prints them, the written file, and the
// image the map draws.
val run_to_js(const char *program, const Run &run, const host::MemoryFileSystem &files, const Bytes *map_image,
              const WalkFacts &facts) {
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
    out.set("facts", facts_to_js(facts));
    return out;
}

val unmint_page(const std::string &record_name, const val &record_bytes, const std::string &fill) {
    host::MemoryFileSystem files;
    files.put(record_name, bytes_of(record_bytes));
    // Held here, so that the walk facts read the bytes as given whatever
    // the run does with the name.
    const std::shared_ptr<const Bytes> records = files.files.at(record_name);
    const Run run = run_flow(files, [&](auto &folder, auto &screen, auto &breaks) {
        return unmint::run_unmint({"--fill", fill, record_name}, folder, screen, breaks,
                                  [] { return std::make_unique<NoKeys>(); });
    });
    return run_to_js("unmint", run, files, run.output_name.empty() ? nullptr : files.find(run.output_name),
                     walk_facts(*records, nullptr, nullptr));
}

val remint_page(const std::string &record_name, const val &record_bytes, const std::string &image_name,
                const val &image_bytes) {
    host::MemoryFileSystem files;
    files.put(record_name, bytes_of(record_bytes));
    files.put(image_name, bytes_of(image_bytes));
    const std::shared_ptr<const Bytes> records = files.files.at(record_name);
    const std::shared_ptr<const Bytes> image = files.files.at(image_name);
    const Run run = run_flow(files, [&](auto &folder, auto &screen, auto &breaks) {
        return remint::run_remint({record_name, image_name}, folder, screen, breaks);
    });
    std::unique_ptr<format::Image> edited;
    if (image->size() >= format::image_size) {
        edited = std::make_unique<format::Image>();
        std::memcpy(edited->data(), image->data(), format::image_size);
    }
    const Bytes *updated = run.output_name.empty() ? nullptr : files.find(run.output_name);
    return run_to_js("remint", run, files, image.get(), walk_facts(*records, edited.get(), updated));
}

// What --version prints in each program, for the page to show.
std::string version_lines() {
    host::MemoryFileSystem files;
    const Run unmint_run = run_flow(files, [](auto &folder, auto &screen, auto &breaks) {
        return unmint::run_unmint({"--version"}, folder, screen, breaks, [] { return std::make_unique<NoKeys>(); });
    });
    const Run remint_run = run_flow(files, [](auto &folder, auto &screen, auto &breaks) {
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
