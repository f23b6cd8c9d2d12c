#pragma once
// The standard-error lines both programs give about what a walk noticed.
#include "format/record_findings.hpp"
#include "format/text_records.hpp"
#include "program/data_extent.hpp"
#include "program/file_system.hpp"
#include "program/note_id.hpp"
#include "program/record_file_reads.hpp"
#include "program/screen.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace report {

// "0x1F000": every address of the image in five digits, or in eight where
// the image's window reaches past 0xFFFFF ("0x08001F00").
std::string hex_address(std::uint64_t address, const format::ImageWindow &window = {});

// "0x0A".
std::string hex_byte(std::uint8_t value);

// "0x00002C": a byte's offset in a record file, in six digits or more, as
// a hex editor shows it.
std::string hex_offset(std::uint64_t offset);

// "1 record", "3 records".
std::string counted(std::uint64_t count, const char *singular, const char *plural);

// Source checksums that are wrong and records that contradict each other:
// the warnings that mean the data will not arrive as the source holds it.
// `outcome` ends each line with what the program made of it.
struct SourceOutcome {
    std::string for_checksums;      // e.g. "corrected in updated.sb7"
    std::string for_contradictions; // e.g. "every record there now holds the image's byte"; empty: not told
};
// How the findings name a record: a binary file's by its offset, a text
// file's by its line.
enum class Places { offsets, lines };
Places places_of(format::RecordForm form);
// A warning's words and what it is about.
struct Warning {
    program::NoteId id = program::NoteId::usage;
    std::string text;
};
std::vector<Warning> source_warnings(const format::RecordFindings &findings, const SourceOutcome &outcome,
                                     Places places = Places::offsets);
// Addresses that two records give different values, the first of them
// and what `consequence` the program made of it; empty when there are none.
// unmint tells it only where it looked for them, for its map, and
// --strict does not refuse it: the image holds a value of the file's.
std::string contradictions(const format::RecordFindings &findings, const std::string &consequence,
                           Places places = Places::offsets);
std::string extraction_of_contradictions();
// What each program makes of them: unmint's image holds the bytes as they
// stand; remint's working copy `copy_name` is corrected.
SourceOutcome extraction_outcome();
SourceOutcome patch_outcome(const std::string &copy_name);
// What a dry run, which writes no copy, says instead.
SourceOutcome dry_patch_outcome(const std::string &copy_name);

// "S-record" or "Intel HEX": what a text form is called.
const char *text_form_name(format::RecordForm form);
// That the rejected record is none, and, for the first record, what the
// file may be instead.
void tell_rejected_record(program::Screen &screen, const std::string &name, const program::RejectedRecord &record);
// That line `line` of the text file `name` is no record, or one the
// programs cannot take, and why.
void tell_rejected_line(program::Screen &screen, const std::string &name, std::uint64_t line,
                        const format::TextFault &fault);
// After a rejection of data outside the image, where `extent` says the
// record file's data lie (window_hint); nothing without one.
void tell_window_hint(program::Screen &screen, const std::string &name,
                      const std::optional<program::DataExtent> &extent);
// Why a text line is no record, or none the programs take:
// "its count says 16 bytes follow, but 15 do".
std::string text_fault(const format::TextFault &fault);

} // namespace report
