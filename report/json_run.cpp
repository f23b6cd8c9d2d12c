/*
 * Tells a run as one JSON object that can be closed at any moment. The constructor puts out the
 * object's start, changed_record streams entries of the "changes" array, and the other calls
 * gather facts in fields. arm() hands the breaks a full set of closing lines built from those
 * fields, so that a signal ending the program can still complete the object. finish() comes last:
 * it withdraws that ending and writes the same lines with the exit code. Fields not yet known
 * appear as null, so an early end has the same keys as a full one.
 */
#include "report/json_run.hpp"

#include "program/names.hpp"
#include "report/stop_report.hpp"

#include <cstdio>

namespace report {

namespace {

// The cast to unsigned char matters where char is signed: byte 0xE9 would otherwise be widened to
// ffffffe9 and cut to "ff" by the three-character buffer.
std::string hex_of(std::string_view text) {
    std::string hex;
    char pair[3];
    for (const char c : text) {
        std::snprintf(pair, sizeof pair, "%02x", static_cast<unsigned char>(c));
        hex += pair;
    }
    return hex;
}

std::string number(std::uint64_t value) { return std::to_string(value); }

// Passing through number() widens the value first, so a std::uint8_t such as a fill byte comes out
// as digits and not as a character.
template <class T> std::string or_null(const std::optional<T> &value) {
    return value ? number(*value) : std::string("null");
}

// `"key": "name"`, and where the name is no valid UTF-8 also
// `"key_hex": "..."`, its bytes.
std::string name_fields(const char *key, const std::optional<std::string> &name) {
    // A missing name gives a bare null and no hex field. For the bytes 61 FF the first field holds
    // "a" and a replacement character, which loses the second byte; the hex field, "61ff", keeps
    // it.
    std::string fields = std::string("\"") + key + "\": " + (name ? json_string(*name) : "null");
    if (name && !program::valid_utf8(*name))
        fields += std::string(", \"") + key + "_hex\": \"" + hex_of(*name) + "\"";
    return fields;
}

// Null means that nobody looked, while "[]" means that a look found nothing; the two must stay
// apart. Both ends of a range are inclusive, as in [[0, 15], [32, 47]].
template <class Range> std::string ranges_text(const std::optional<std::vector<Range>> &ranges) {
    if (!ranges) return "null";
    std::string text = "[";
    for (const Range &range : *ranges) {
        // The opening bracket is the first character, so a length above 1 means a range is already
        // there and a comma is due.
        if (text.size() > 1) text += ", ";
        text += "[" + number(range.first) + ", " + number(range.last) + "]";
    }
    return text + "]";
}

} // namespace

// Returns the text quoted, and valid JSON whatever bytes it is given. It goes one UTF-8 sequence
// at a time, so a character of several bytes is copied or escaped as a whole.
std::string json_string(std::string_view text) {
    std::string out = "\"";
    for (std::size_t at = 0; at < text.size();) {
        const std::size_t length = program::utf8_sequence_at(text, at);
        const unsigned char c = static_cast<unsigned char>(text[at]);
        if (length == 0) {
            // A byte that starts no valid sequence becomes U+FFFD, and only that byte is skipped,
            // so a good character right after it is kept.
            out += "\xEF\xBF\xBD";
            ++at;
            continue;
        }
        if (c == '"' || c == '\\') {
            out += '\\';
            out += static_cast<char>(c);
        } else if (program::control_character_at(text, at, length)) {
            // DEL and C1 too, which JSON lets stand raw but a terminal
            // showing the object would act on. A C1 character's code point
            // is its second byte.
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\u%04x",
                          length == 1 ? c : static_cast<unsigned char>(text[at + 1]));
            out += escaped;
        } else {
            out.append(text.substr(at, length));
        }
        at += length;
    }
    return out + "\"";
}

JsonRun::JsonRun(program::Screen &console, program::Breaks &breaks, std::string_view program,
                 std::string_view version, bool remint, bool dry_run, std::optional<std::uint8_t> fill,
                 const format::ImageWindow &window)
    : console_(console), breaks_(breaks), remint_(remint), dry_run_(dry_run), fill_(fill), window_(window) {
    // The object's start and what a signal writes after it go out together.
    const program::EndingSignalsHeld held(breaks_);
    put("{\"program\": " + json_string(program) + ", \"version\": " + json_string(version) + ",");
    // This opens the array that closing_lines closes with its first line. Both test remint_, so
    // the brackets match.
    if (remint_) put("\"changes\": [");
    arm();
}

void JsonRun::line(std::string_view text) {
    lines_.emplace_back(text);
    arm();
}

void JsonRun::note(program::NoteId id, std::string_view subject, std::string_view text) {
    // The line on standard error and the object that tells it too.
    const program::EndingSignalsHeld held(breaks_);
    console_.note(id, subject, text);
    std::string told = program::note_text(subject, text);
    // The first refusal stays, whether it comes from here or from refused(). It is copied before
    // `told` is moved into the warnings below.
    if (program::note_row(id).kind == program::NoteKind::refusal && !refusal_) refusal_ = told;
    warnings_.push_back({id, std::move(told)});
    arm();
}

void JsonRun::stop_line(std::string_view text) noexcept {
    try {
        lines_.emplace_back(text);
        arm();
    } catch (...) {
        // Memory that cannot be had for one line: the stop itself is told.
    }
}

// Meant for a remint run, since only there is the "changes" array open. It does not call arm(),
// because the closing lines hold nothing that changes here.
void JsonRun::changed_record(const format::RecordChange &change, const std::vector<format::ChangedByte> &bytes) {
    // The comma goes before an entry and not after it, so the array can be closed after any entry
    // with no comma left hanging.
    std::string text = first_change_ ? "" : ",";
    first_change_ = false;
    text += "{\"offset\": " + number(change.record_offset);
    if (change.line != 0) text += ", \"line\": " + number(change.line);
    text += ", \"start\": " + number(change.load_address) + ", \"end\": ";
    // The end is inclusive: 16 bytes at 256 end at 271. With no data, start - 1 would name a byte
    // outside the record, or wrap at address 0, so null is given.
    text += change.data_length == 0 ? std::string("null") : number(change.load_address + change.data_length - 1);
    text += ", \"bytes\": [";
    for (std::size_t i = 0; i < bytes.size(); ++i)
        text += std::string(i == 0 ? "" : ", ") + "[" + number(bytes[i].address) + ", " +
                number(bytes[i].old_value) + ", " + number(bytes[i].new_value) + "]";
    text += "], \"checksum\": ";
    // The new checksum decides whether there is a pair at all; within the pair the old one may
    // still be null.
    text += change.new_checksum ? "[" + or_null(change.old_checksum) + ", " + number(*change.new_checksum) + "]"
                                : std::string("null");
    put(text + "}");
}

void JsonRun::names(const std::optional<std::string> &record_file, const std::optional<std::string> &image) {
    record_file_ = record_file;
    image_ = image;
    arm();
}

void JsonRun::found(const std::string &record_file, const std::optional<std::string> &image) {
    found_ = {record_file, image};
    arm();
}

void JsonRun::written(const std::string &name) {
    written_ = name;
    arm();
}

void JsonRun::refused(const std::string &reason) {
    if (!refusal_) refusal_ = reason;
    arm();
}

// Coverage is turned into inclusive address ranges, in rising order and with neighbours joined.
// Without `watched_coverage` the field stays unset and reads null, not as an empty list.
void JsonRun::walked(const format::RecordFindings &findings, bool watched_coverage) {
    records_ = findings.data_records;
    if (!watched_coverage) return;
    covered_.emplace();
    const std::uint32_t base = findings.window().base;
    const auto size = static_cast<std::uint32_t>(findings.window().size);
    for (std::uint32_t at = 0; at < size;) {
        // A whole group of 64 uncovered offsets is skipped in one step. This is done only on a
        // multiple of 64, since from offset 10 a jump would land on 74 and miss 64 to 73.
        if (findings.covered_bits(at / 64) == 0 && at % 64 == 0) {
            at += 64;
            continue;
        }
        if (!findings.covered(at)) {
            ++at;
            continue;
        }
        std::uint32_t last = at;
        while (last + 1 < size && findings.covered(last + 1)) ++last;
        // The walk counts offsets in the window, while the object tells addresses: base 4096 with
        // offsets 3 to 5 covered gives [4099, 4101].
        covered_->push_back({base + at, base + last});
        at = last + 1;
    }
    arm();
}

void JsonRun::lost(const format::RecordFindings::LostEdits &lost, bool fill_given) {
    // Made even when there are no ranges, so that the object shows an empty list and not null.
    lost_.emplace();
    for (const auto &range : lost.ranges) lost_->push_back({range.first, range.last});
    if (!fill_given) fill_guess_ = lost.fill;
    arm();
}

void JsonRun::stopped(const program::ErrorStop &stop) {
    const program::EndingSignalsHeld held(breaks_);
    // Goes to the console directly and not through note(), which would also list the stop among
    // the warnings.
    console_.note(program::NoteId::error_stop, stop.subject, stop.reason);
    lines_.push_back(error_stop_line(stop));
    stop_ = stop;
    arm();
}

// The lines are built from the fields as they stand now, so call this after a change and not
// before it. The last line ends at the exit code's place, and "}" is what follows the number.
void JsonRun::arm() { breaks_.end_output_on_signal(closing_lines(), "}"); }

void JsonRun::finish(int exit_code) {
    // Written whole, with no signal's end after it; a signal that comes
    // once it is whole ends the program with the code it tells.
    const program::EndingSignalsHeld held(breaks_);
    // The armed ending is withdrawn before the lines are written; otherwise a signal let through
    // afterwards would add a second ending to a complete object.
    breaks_.end_output_on_signal({}, "");
    breaks_.end_with_on_signal(exit_code);
    std::vector<std::string> lines = closing_lines();
    lines.back() += number(static_cast<std::uint64_t>(exit_code)) + "}";
    for (const std::string &line : lines) put(line);
}

// Builds the rest of the object without writing it, for arm() and finish() alike. The exit code
// must stay the last line, with its value open, because finish() appends the number to that line.
std::vector<std::string> JsonRun::closing_lines() const {
    std::vector<std::string> closing;
    // Hides the member of the same name: inside this method put() only gathers lines.
    const auto put = [&](std::string line) { closing.push_back(std::move(line)); };
    if (remint_) put("],");
    put(name_fields("record_file", record_file_) + ", " + name_fields("image", image_) + ",");
    if (remint_)
        put(found_ ? "\"found\": {" + name_fields("record_file", found_->first) + ", " +
                         name_fields("image", found_->second) + "},"
                   : std::string("\"found\": null,"));
    put(name_fields("written", written_) + ",");
    put(std::string("\"dry_run\": ") + (dry_run_ ? "true" : "false") + ", \"fill\": " + or_null(fill_) +
        (remint_ ? ", \"fill_guess\": " + or_null(fill_guess_) : std::string()) + ",");
    put("\"base\": " + number(window_.base) + ", \"size\": " + number(window_.size) + ",");
    put("\"records\": " + or_null(records_) + ", \"covered\": " + ranges_text(covered_) + ",");
    if (remint_) put("\"lost\": " + ranges_text(lost_) + ",");
    put("\"warnings\": [");
    for (std::size_t i = 0; i < warnings_.size(); ++i)
        put(std::string(i == 0 ? "" : ",") + "{\"id\": " + json_string(program::note_row(warnings_[i].id).name) +
            ", \"text\": " + json_string(warnings_[i].text) + "}");
    put("],");
    std::string lines = "\"lines\": [";
    for (std::size_t i = 0; i < lines_.size(); ++i) lines += (i == 0 ? "" : ", ") + json_string(lines_[i]);
    put(lines + "],");
    put("\"refusal\": " + (refusal_ ? json_string(*refusal_) : std::string("null")) + ",");
    if (stop_) {
        // The stop's subject and reason are joined by note_text, as note() joins those of a
        // warning.
        const std::string reason = program::note_text(stop_->subject, stop_->reason);
        put("\"error_stop\": {\"code\": " + number(static_cast<std::uint64_t>(stop_->code)) +
            ", \"at\": " + json_string(error_stop_at(*stop_)) + ", \"reason\": " + json_string(reason) + "},");
    } else {
        put("\"error_stop\": null,");
    }
    put("\"exit_code\": ");
    return closing;
}

} // namespace report
