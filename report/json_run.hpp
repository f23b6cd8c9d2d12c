#pragma once
// --json: one JSON object of the run on standard output and nothing else.
// The run's own standard-output lines go into the object; its notes go to
// standard error as ever and into the object too. The changed records are
// written out as the walk finds them, so a file of any size costs no more
// memory than a record's bytes; everything else is small and written at
// the end, which every run reaches: a refusal, an error stop and a break
// too. A signal that ends the program at once writes that end itself, as
// the run stands when it comes (program::Breaks::end_output_on_signal).
#include "format/record_changes.hpp"
#include "format/record_findings.hpp"
#include "program/breaks.hpp"
#include "program/error_stop.hpp"
#include "program/screen.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace report {

// `text` as a JSON string, quotes and all: a byte that is no part of valid
// UTF-8 becomes U+FFFD, each such byte one, and every control character
// an escape.
std::string json_string(std::string_view text);

class JsonRun final : public program::Screen, public format::ChangeListener {
  public:
    // Writes the object's start. `console` is where the object and the
    // notes go; `fill` is the byte --fill names, if it names one, and
    // `window` the image's (--base and --size); only remint lists changes,
    // lost edits and the files its search found. `breaks` hold what an
    // ending signal writes: the rest of the object.
    JsonRun(program::Screen &console, program::Breaks &breaks, std::string_view program, std::string_view version,
            bool remint, bool dry_run, std::optional<std::uint8_t> fill, const format::ImageWindow &window);

    void line(std::string_view text) override;
    void note(program::NoteId id, std::string_view subject, std::string_view text) override;
    void stop_line(std::string_view text) noexcept override;
    void changed_record(const format::RecordChange &change, const std::vector<format::ChangedByte> &bytes) override;

    // The names as the command line gives them; an image none names is null.
    void names(const std::optional<std::string> &record_file, const std::optional<std::string> &image);
    // The files the folder search found; no image for --set.
    void found(const std::string &record_file, const std::optional<std::string> &image);
    // The file the run put in place.
    void written(const std::string &name);
    // Why the run refused to go on; a note of a refusal's kind says it
    // too, and the first reason counts.
    void refused(const std::string &reason);
    // What the walk found: its data records and, where it watched them,
    // the ranges the records cover.
    void walked(const format::RecordFindings &findings, bool watched_coverage);
    // remint's lost edits, every range of them, and its guess of the fill.
    void lost(const format::RecordFindings::LostEdits &lost, bool fill_given);
    // The error stop that ended the run, told on standard error too.
    void stopped(const program::ErrorStop &stop);

    // Writes the rest of the object.
    void finish(int exit_code);

  private:
    struct Range {
        std::uint32_t first, last;
    };
    void put(const std::string &text) { console_.line(text); }
    // The object's lines after the changes, the last one up to its exit
    // code.
    std::vector<std::string> closing_lines() const;
    // Hands what an ending signal writes the end as the run stands now.
    void arm();

    program::Screen &console_;
    program::Breaks &breaks_;
    bool remint_;
    bool dry_run_;
    std::optional<std::uint8_t> fill_;
    format::ImageWindow window_;
    bool first_change_ = true;
    std::optional<std::string> record_file_, image_;
    std::optional<std::pair<std::string, std::optional<std::string>>> found_;
    std::optional<std::string> written_;
    std::optional<std::string> refusal_;
    std::optional<std::uint64_t> records_;
    std::optional<std::vector<Range>> covered_, lost_;
    std::optional<std::uint8_t> fill_guess_;
    struct Told {
        program::NoteId id;
        std::string text;
    };
    std::vector<Told> warnings_;
    std::vector<std::string> lines_;
    std::optional<program::ErrorStop> stop_;
};

} // namespace report
