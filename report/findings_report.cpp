/*
 * Turns what a walk over a record file noticed, and why a record or text line was turned away,
 * into English warnings and notes. Small formatters settle how addresses, offsets, bytes and
 * counts look, and the sentence builders use them. source_warnings and contradictions return their
 * text to the caller, while the tell_ functions send theirs to the Screen. text_fault chooses the
 * wording by the fault's kind and hands those that need numbers or a type to a helper. Its result
 * is a fragment with no full stop, because callers set it after a colon. No state is kept between
 * calls.
 */
#include "report/findings_report.hpp"

#include "program/names.hpp"
#include "program/record_file_reads.hpp"
#include "report/run_notes.hpp"

#include <algorithm>
#include <cstdio>

namespace report {

// The width follows the window and not the address, so addresses of one image line up: 0x1F00
// becomes 0x00001F00 where the window ends past 0xFFFFF, and 0x01F00 otherwise. The width is a
// minimum, so a longer address is still printed in full; the buffer holds the 18 characters of a
// full 64-bit value.
std::string hex_address(std::uint64_t address, const format::ImageWindow &window) {
    char text[24];
    std::snprintf(text, sizeof text, window.last() > 0xFFFFF ? "0x%08llX" : "0x%05llX",
                  static_cast<unsigned long long>(address));
    return text;
}

std::string hex_offset(std::uint64_t offset) {
    char text[24];
    // Six digits are the least and not a limit: 0x1234567 keeps all seven. The cast makes the
    // argument match %llX on hosts where std::uint64_t is another type of the same size.
    std::snprintf(text, sizeof text, "0x%06llX", static_cast<unsigned long long>(offset));
    return text;
}

// Only exactly one takes the singular, so zero reads "0 records". The two forms may carry their
// verb with them, as "data record has" and "data records have" do in source_warnings.
std::string counted(std::uint64_t count, const char *singular, const char *plural) {
    return std::to_string(count) + " " + (count == 1 ? singular : plural);
}

std::string hex_byte(std::uint8_t value) {
    char text[8];
    std::snprintf(text, sizeof text, "0x%02X", value);
    return text;
}

namespace {

// ", then at offsets 0x00000A, 0x000014 and 5 more" (", then at lines 5,
// 7"): the records after the first of those listed, and how many more
// there are.
template <std::size_t n>
std::string later_positions(std::uint64_t count, const std::array<format::RecordPosition, n> &positions,
                            Places places) {
    // A single record needs no list, because the caller's sentence has already named the first
    // position.
    if (count < 2) return "";
    const std::uint64_t listed = std::min<std::uint64_t>(count, n);
    const char *word = places == Places::lines ? "line" : "offset";
    // `listed` counts the first record as well, so 2 means that one position follows and the word
    // stays singular. The loop below starts at 1 for the same reason.
    std::string text = std::string(", then at ") + word + (listed == 2 ? " " : "s ");
    for (std::size_t i = 1; i < listed; ++i)
        text += (i == 1 ? "" : ", ") +
                (places == Places::lines ? std::to_string(positions[i]) : hex_offset(positions[i]));
    // With room for 3 positions and a count of 8, the loop lists two and this adds "and 5 more": 8
    // less the 3 listed, the first among them.
    if (count > listed) text += " and " + std::to_string(count - listed) + " more";
    return text;
}

} // namespace

// Binary is the one form placed by offset; any other form is placed by line.
Places places_of(format::RecordForm form) {
    return form == format::RecordForm::binary ? Places::offsets : Places::lines;
}

// Returns the checksum warning before the one on contradictions, and an empty vector where there
// is nothing to tell. `places` must suit the form that was walked, since the findings hold bare
// numbers that read equally well as lines or as offsets.
std::vector<Warning> source_warnings(const format::RecordFindings &findings, const SourceOutcome &outcome,
                                     Places places) {
    // Both kinds of position are plain integers, so the choice between a line and an offset is
    // made here, before place_text words it.
    const auto place = [&](std::uint64_t at) {
        return place_text(places == Places::lines ? Place::line(at) : Place(at));
    };
    std::vector<Warning> lines;
    if (const auto &wrong = findings.wrong_checksums; wrong.count > 0)
        lines.push_back({program::NoteId::wrong_checksums,
                         counted(wrong.count, "data record has", "data records have") +
                             " a wrong checksum, the first at " + place(wrong.first_position) + " (found " +
                             hex_byte(wrong.found) + ", expected " + hex_byte(wrong.expected) + ")" +
                             later_positions(wrong.count, wrong.positions, places) + "; " + outcome.for_checksums});
    // unmint's image just holds the later record's value: these lines tell
    // of no contradiction, which --strict would then refuse.
    if (!outcome.for_contradictions.empty())
        if (std::string line = contradictions(findings, outcome.for_contradictions, places); !line.empty())
            lines.push_back({program::NoteId::contradictions, std::move(line)});
    return lines;
}

// The count is of addresses, not of records: two records that disagree over 16 bytes count as 16.
// The findings' own window goes to hex_address, so the address gets the width that suits the
// image.
std::string contradictions(const format::RecordFindings &findings, const std::string &consequence, Places places) {
    const auto &both = findings.contradictions;
    if (both.addresses == 0) return "";
    const Place second = places == Places::lines ? Place::line(both.second_position) : Place(both.second_position);
    return counted(both.addresses, "address gets", "addresses get") +
           " different values from two records, the first " + hex_address(both.first_address, findings.window()) +
           ", given its second value by the record at " + place_text(second) + "; " + consequence;
}

std::string extraction_of_contradictions() { return "the image holds the later record's value"; }

// The empty second part is what makes source_warnings leave contradictions out; a text there would
// turn them into a warning.
SourceOutcome extraction_outcome() { return {"the image holds the record's bytes as they stand", ""}; }

SourceOutcome dry_patch_outcome(const std::string &copy_name) {
    return {"a real run would correct them in " + program::shown_name(copy_name),
            "a real run would give every record there the image's byte"};
}

SourceOutcome patch_outcome(const std::string &copy_name) {
    return {"corrected in " + program::shown_name(copy_name), "every record there now holds the image's byte"};
}

// Any form but Intel HEX gets the S-record name, binary included, so ask only for a text form.
const char *text_form_name(format::RecordForm form) {
    return form == format::RecordForm::intel_hex ? "Intel HEX" : "S-record";
}

// Gives one note for the record itself and, where the first line looked like text, a second that
// explains why the file was read as binary. Both go out under `name`, and the first is given
// whatever the fault.
void tell_rejected_record(program::Screen &screen, const std::string &name, const program::RejectedRecord &record) {
    // A lone last byte is worded as remint words it, which reads it as a
    // record cut short.
    if (record.last_byte)
        screen.note(program::NoteId::rejected_record, name, ends_with_stray_byte(record.offset));
    else
        screen.note(program::NoteId::rejected_record, name,
                    "no valid record at offset " + hex_offset(record.offset));
    // A file that starts as text does, but whose first line is no record,
    // is read as binary: say what keeps that line from being one.
    const format::TextFault &fault = record.first_line;
    if (fault.kind == format::TextFault::Kind::none) return;
    // Intel HEX lines open with the colon alone, while an S-record is shown by its first two
    // bytes, such as "S1". The string is built from a count and a character because adding two
    // chars would give a number.
    const std::string start =
        fault.form == format::RecordForm::intel_hex
            ? std::string(":")
            : std::string(1, static_cast<char>(record.lead[0])) + static_cast<char>(record.lead[1]);
    // A byte-order mark stands before the text's own start, so it is named first and the record's
    // opening characters after it.
    const std::string opening = fault.kind == format::TextFault::Kind::byte_order_mark
                                    ? "starts with a UTF-8 byte-order mark, then \"" + start + "\""
                                    : "starts with \"" + start + "\"";
    screen.note(program::NoteId::text_first_line, name,
                opening + " as a text " + text_form_name(fault.form) + " file does, but its line " +
                    std::to_string(record.line) + " is no record: " + text_fault(fault) +
                    "; so it is read as a binary record file");
}

void tell_window_hint(program::Screen &screen, const std::string &name,
                      const std::optional<program::DataExtent> &extent) {
    if (!extent) return;
    // An empty hint means there is nothing useful to say, and then no note is given.
    if (const std::string hint = window_hint(*extent); !hint.empty())
        screen.note(program::NoteId::window_hint, name, hint);
}

// Shares its note id with tell_rejected_record, so a reader of ids sees one kind of refusal
// whether the place is a line or an offset.
void tell_rejected_line(program::Screen &screen, const std::string &name, std::uint64_t line,
                        const format::TextFault &fault) {
    screen.note(program::NoteId::rejected_record, name,
                "no valid record at line " + std::to_string(line) + ": " + text_fault(fault));
}

namespace {

using Kind = format::TextFault::Kind;

std::string not_hex_digit(const format::TextFault &fault) {
    // A control byte or one beyond ASCII would garble the line it is
    // shown in, or be no character at all.
    if (fault.value < 0x20 || fault.value > 0x7E)
        return "the byte " + hex_byte(static_cast<std::uint8_t>(fault.value)) + " is not a hex digit";
    // Only printable ASCII gets here, 0x20 to 0x7E, so a stray G is quoted as it stands, while a
    // tab is told above as the byte 0x09.
    return "\"" + std::string(1, static_cast<char>(fault.value)) + "\" is not a hex digit";
}

std::string no_type(const format::TextFault &fault) {
    // For Intel HEX the type is a byte, and substr(2) drops the "0x" so that it reads as the
    // line's own digits do: 0x06 becomes "type 06". An S-record's type is a single character,
    // taken from `type` and not from `value`.
    if (fault.form == format::RecordForm::intel_hex)
        return "type " + hex_byte(static_cast<std::uint8_t>(fault.value)).substr(2) + " is no Intel HEX type";
    return std::string("\"S") + fault.type + "\" is no S-record type";
}

// The two formats count different things: an Intel HEX count covers the data alone, an S-record
// count also the address and the checksum. So one says "data bytes" and the other just "bytes";
// `value` is the count stated and `other` what was found.
std::string count_mismatch(const format::TextFault &fault) {
    if (fault.form == format::RecordForm::intel_hex)
        return "its count says " + counted(fault.value, "data byte", "data bytes") + ", but " +
               std::to_string(fault.other) + " follow";
    return "its count says " + std::to_string(fault.value) + " bytes follow, but " + std::to_string(fault.other) +
           " do";
}

// What must fit depends on the type character: S5 and S6 hold a count, S7 and above a start
// address, the rest a load address. S5 and S6 are tested by themselves, so the comparison with '7'
// sorts only what remains.
std::string too_short(const format::TextFault &fault) {
    return fault.type == '5' || fault.type == '6' ? "too short for its count"
           : fault.type >= '7'                    ? "too short for its start address"
                                                  : "too short for its address";
}

// Here `other` is the line's type and `value` the length found; the length required is worked out
// from the type. A type 04 line with 3 bytes gives "a type 04 line holds 2 bytes, not 3".
std::string wrong_length(const format::TextFault &fault) {
    char text[128];
    std::snprintf(text, sizeof text, "a type %02X line holds %s, not %u", static_cast<unsigned>(fault.other),
                  fault.other == 1                       ? "no data"
                  : fault.other == 2 || fault.other == 4 ? "2 bytes"
                                                         : "4 bytes",
                  static_cast<unsigned>(fault.value));
    return text;
}

// Where a line's data lie outside the image, or across its page.
std::string misplaced(const format::TextFault &fault) {
    // Serves three kinds. `other` is the image's last address for past_image and its first for
    // before_image; the page case, which takes the last branch, uses `value` alone.
    char text[128];
    if (fault.kind == Kind::past_image)
        std::snprintf(text, sizeof text, "its data at 0x%X reach past 0x%X, %s", static_cast<unsigned>(fault.value),
                      static_cast<unsigned>(fault.other),
                      fault.other == 0xFFFFFFFF ? "the last 32-bit address" : "the image's last address");
    else if (fault.kind == Kind::before_image)
        std::snprintf(text, sizeof text, "its data at 0x%X lie below 0x%X, the image's first address",
                      static_cast<unsigned>(fault.value), static_cast<unsigned>(fault.other));
    else
        std::snprintf(text, sizeof text, "its data from 0x%04X on run past the end of its 64 KiB page",
                      static_cast<unsigned>(fault.value));
    return text;
}

// A count line that disagrees with the data lines before it.
std::string wrong_lines(const format::TextFault &fault) {
    // The count's digits hold the number of lines modulo 65536 (S5)
    // or 16777216 (S6), as readers compare it.
    const std::uint32_t held = fault.type == '6' ? 0xFFFFFF : 0xFFFF;
    // An S5 line's four digits wrap at 65536: with 65541 lines before it they can hold only 65541
    // & 0xFFFF = 5. The sentence then adds ", which its 4 digits count as 5", so that the reader
    // compares the stated count with 5. Below the wrap nothing is added.
    const std::string modulo = fault.other <= held ? ""
                                                   : ", which its " + std::to_string(fault.type == '6' ? 6 : 4) +
                                                         " digits count as " + std::to_string(fault.other & held);
    return "it counts " + counted(fault.value, "data line", "data lines") + " before it, but " +
           std::to_string(fault.other) + (fault.other == 1 ? " comes" : " come") + modulo +
           ": lines are missing or added";
}

} // namespace

std::string text_fault(const format::TextFault &fault) {
    // There is no default case, so compilers that warn about unhandled enumerators can point out a
    // kind added without its wording.
    switch (fault.kind) {
    case Kind::none: return "";
    case Kind::no_mark:
        return fault.form == format::RecordForm::intel_hex ? "does not start with \":\""
                                                           : "does not start with \"S\"";
    case Kind::mark_only: return "ends after the \"S\"";
    case Kind::no_type: return no_type(fault);
    case Kind::odd_digits: return "an odd number of hex digits";
    case Kind::not_hex: return not_hex_digit(fault);
    case Kind::no_count: return "has no count";
    case Kind::count_mismatch: return count_mismatch(fault);
    case Kind::too_short: return too_short(fault);
    case Kind::wrong_length: return wrong_length(fault);
    // These three share a helper that looks at the kind again, so a new kind sent there needs its
    // own branch, or it would be worded as a page overrun.
    case Kind::past_image:
    case Kind::before_image:
    case Kind::wraps_page: return misplaced(fault);
    case Kind::mixed_bases:
        return "both a type 02 segment line and a type 04 page line set its base, and readers do not agree on "
               "how they combine";
    case Kind::wrong_lines: return wrong_lines(fault);
    case Kind::too_long: return "longer than any record";
    case Kind::lower_case_mark: return "its mark is a lower-case \"s\", where an S-record has \"S\"";
    case Kind::byte_order_mark: return "the byte-order mark before it is no part of a record";
    }
    // Reached only by a value that is none of the cases above; it reads as no fault, as `none`
    // does.
    return "";
}

} // namespace report
