#pragma once
// Record files as text: S-records (S0 to S9) and Intel HEX lines, one
// record a line, each byte as two hex digits.
//
//   S-record:   S t CC AAAA.. DD.. KK    t: 0 header, 1 2 3 data with a 2,
//                                        3 or 4 byte address, 5 6 count,
//                                        7 8 9 end with a 4, 3 or 2 byte
//                                        start address; CC counts the bytes
//                                        after it; KK = 0xFF - their sum
//   Intel HEX:  : LL AAAA TT DD.. KK     TT: 00 data, 01 end, 02 segment
//                                        base, 03 segment start, 04 linear
//                                        base, 05 linear start; LL counts
//                                        the data; KK = -(sum of the rest)
//
// A text file is another way of finding the data records in the same
// bytes: the walk below yields, for each data line, its address, its data
// as bytes and where each data byte's two digits lie in the file, so that
// an extraction can put the bytes into the image and a patch can write
// changed digits, and the line's checksum digits, in place.
#include "format/record_format.hpp"

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace format {

enum class RecordForm : std::uint8_t { binary, s_records, intel_hex };

// The longest text record, line end included: an Intel HEX line of 255
// data bytes with CR LF.
constexpr std::size_t longest_text_line = 1 + 2 * (1 + 2 + 1 + 255 + 1) + 2;
// Of the bytes a record holds after its mark (and type), at most.
constexpr std::size_t longest_text_record = 1 + 2 + 1 + 255 + 1;

// What a text line is, as its type says.
enum class TextKind {
    header,      // S0
    data,        // S1 S2 S3, Intel HEX 00
    count,       // S5 S6
    start,       // S7 S8 S9, Intel HEX 03 05: the field is the start address
    end,         // Intel HEX 01 (an S-record end line is `start`, and ends too)
    segment,     // Intel HEX 02: the field is the segment
    linear_page, // Intel HEX 04: the field is the upper 16 bits
};

// Why a line is no record. Small enough to be returned in registers: the
// walk asks it of every line.
struct TextFault {
    enum class Kind : std::uint8_t {
        none,
        no_mark,        // does not start with "S" (or ":")
        mark_only,      // "S" and nothing more
        no_type,        // `value`: the type that is none
        odd_digits,     // an odd number of hex digits
        not_hex,        // `value`: the character
        no_count,       // no bytes after the mark
        count_mismatch, // `value` bytes counted, `other` there
        too_short,      // shorter than the field its type needs; `value`: the field's bytes
        wrong_length,   // Intel HEX: `value` bytes where its type `other` takes another number
        past_image,     // data from `value` on reach past `other`, the window's last address
        before_image,   // data from `value` on lie below `other`, the window's base
        wraps_page,     // Intel HEX: data from page offset `value` wrap past the page's end
        mixed_bases,    // Intel HEX: both a segment (02) and a linear (04) base bear on the line
        wrong_lines,    // S5 S6 (`type`): `value` data lines counted, `other` before it
        too_long,       // longer than any record
        // Of a file's first line only, which then is read as binary:
        lower_case_mark, // "s" and a digit, an S-record's start in lower case
        byte_order_mark, // a UTF-8 byte-order mark before a text line's start
    };
    Kind kind = Kind::none;
    RecordForm form = RecordForm::s_records;
    char type = 0; // the S-record type character, for too_short and no_type
    std::uint32_t value = 0, other = 0;
};

// The letters of a line's hex digits.
enum class LetterCase { none, lower, upper, mixed };

// One text line, parsed whole; the pointers are into the line and the
// caller's buffer of decoded bytes.
struct TextRecord {
    TextKind kind = TextKind::data;
    char type = 0;           // the S-record type character, or Intel HEX type as '0' + type
    std::uint32_t field = 0; // address (data: within its page for Intel HEX), count, start, segment or page
    std::size_t field_length = 0;
    const std::uint8_t *bytes = nullptr; // decoded, from the count byte on
    std::size_t byte_count = 0;          // decoded bytes, the checksum included
    std::uint8_t sum = 0;                // of the decoded bytes, modulo 256
    std::size_t data_index = 0;          // of the first data byte in `bytes`
    std::size_t data_length = 0;
    std::size_t first_digit = 0; // in the line, where `bytes[0]`'s two digits start
    std::uint8_t checksum = 0, expected = 0;
    LetterCase letters = LetterCase::none;
};

// Parses `line` (without its line end) as a record of `form` (s_records or
// intel_hex), decoding its bytes into `decoded`, which holds
// longest_text_record bytes. The fault is Kind::none when it is one.
TextFault parse_text_line(RecordForm form, const std::uint8_t *line, std::size_t length, std::uint8_t *decoded,
                          TextRecord &record);

// The bytes of the blank lines (LF, or CR LF) that `bytes` start with;
// `lines` gets their number.
std::size_t leading_blank_lines(const std::uint8_t *bytes, std::size_t size, std::uint64_t &lines);

// The form of a file from its first bytes (past its leading blank lines,
// at most longest_text_line of them are looked at): text when its first
// line that is not blank, up to its LF and without a CR before it, parses
// whole as an S-record or an Intel HEX line, otherwise binary.
RecordForm form_of(const std::uint8_t *bytes, std::size_t size);

// The text form `bytes` start as: "S" and a digit, S-records; ":", Intel
// HEX; binary for anything else. Whether the line then parses whole is
// form_of's to say.
RecordForm form_started(const std::uint8_t *bytes, std::size_t size);

// Why a binary file's first line that is not blank would not do as text,
// when it starts as a text line does ("S" and a digit, or ":"), or
// nearly so (a lower-case "s" and a digit, or either start after a UTF-8
// byte-order mark at the line's start); Kind::none when it does not.
TextFault first_line_fault(const std::uint8_t *bytes, std::size_t size);

// A data line, as TextWalk hands it over. Positions in the stretch given
// to the walk are `at` and the digits'; the record is the data as bytes
// (its record_count is none: a text line has no binary count).
struct TextDataLine {
    std::uint64_t offset = 0; // of the line's first byte, in the file
    std::uint64_t number = 0; // its line number, from 1
    RecordScan record{RecordStatus::data_record};
    std::size_t data_digits = 0;     // the first data byte's first digit, in the stretch
    std::size_t checksum_digits = 0; // the checksum's first digit, in the stretch
    std::uint8_t checksum = 0, expected = 0;
    bool lower = false; // its letters, and so any it is given, are lower case
};

// How a walk over a whole record file ended, in its form's terms: for a
// text file, the line where it stopped and, before a line it rejected,
// why that line is none it takes.
struct FileWalk : WalkStep {
    RecordForm form = RecordForm::binary;
    std::uint64_t line = 0;
    TextFault fault;
};

// The walk over the lines of a text record file, stretch by stretch as
// feed_in_blocks hands them over; what it does with a line is `visit`'s:
//   visit.data_line(const TextDataLine &)                  a data line
//   visit.other_line(const TextRecord &, uint64_t number)  any other record,
//                                                          the end line too
// It keeps what lines
// carry over to the next (the line count, the Intel HEX page, the letter
// case of the file's digits). Blank lines are passed over; the walk stops
// at the first end line (S7, S8, S9, Intel HEX 01), before a line that is
// no record or whose data lie outside `window`, and at the file's end.
// A text file is never cut: a last line without its line end is whole.
class TextWalk {
  public:
    explicit TextWalk(RecordForm form, const ImageWindow &window = {}) : form_(form), window_(window) {}

    template <class Visit>
    WalkStep walk(const std::uint8_t *bytes, std::size_t size, std::uint64_t offset, bool final, Visit &visit);

    // The lines walked; after a stop, the number of the line where it stopped.
    std::uint64_t line() const { return line_; }
    // Why the walk stopped at a line it rejected.
    const TextFault &fault() const { return fault_; }
    RecordForm form() const { return form_; }

  private:
    // Judges one line, `at` in the stretch; false for one the walk stops
    // before. For a data line, fills `data`.
    bool parse_line(const std::uint8_t *line, std::size_t at, std::size_t length, TextRecord &record,
                    TextDataLine &data);
    // Takes what a line carries over to the next (its letter case, an
    // Intel HEX base); false for a count line the lines before it belie.
    bool follow_line(const TextRecord &record);
    // The first address of a data line's bytes; false where its data lie
    // outside the image, past its Intel HEX page or under both bases.
    bool place_data(const TextRecord &record, std::uint32_t &first);

    RecordForm form_;
    ImageWindow window_;
    std::uint64_t line_ = 0;
    // Intel HEX: the bases that 02 and 04 set, and which came last.
    std::uint32_t segment_base_ = 0, linear_base_ = 0;
    bool segment_last_ = false;
    std::uint64_t data_lines_ = 0; // for the S5 or S6 count line to be held to
    bool lower_ = false;           // the case of the last line whose letters told it
    TextFault fault_;
    std::uint8_t decoded_[longest_text_record];
};

template <class Visit>
WalkStep TextWalk::walk(const std::uint8_t *bytes, std::size_t size, std::uint64_t offset, bool final,
                        Visit &visit) {
    std::size_t at = 0;
    // Filled anew by each line that is a record; made once, not per line.
    TextRecord record;
    TextDataLine data;
    for (;;) {
        if (at == size) return {at, final ? WalkEnd::end_of_file : WalkEnd::need_more};
        const auto *newline = static_cast<const std::uint8_t *>(std::memchr(bytes + at, '\n', size - at));
        std::size_t end = newline ? static_cast<std::size_t>(newline - bytes) : size;
        if (!newline && !final) {
            // A line that has run on for longer than any record is none,
            // and must not be held over block after block.
            if (size - at <= longest_text_line) return {at, WalkEnd::need_more};
            ++line_;
            fault_ = {TextFault::Kind::too_long};
            fault_.form = form_;
            return {at, WalkEnd::rejected};
        }
        std::size_t length = end - at;
        if (length > 0 && bytes[at + length - 1] == '\r') --length;
        ++line_;
        if (length > 0) {
            if (!parse_line(bytes + at, at, length, record, data)) return {at, WalkEnd::rejected};
            if (record.kind == TextKind::data) {
                data.offset = offset + at;
                data.number = line_;
                visit.data_line(data);
            } else {
                visit.other_line(record, line_);
                if (record.kind == TextKind::end ||
                    (record.kind == TextKind::start && form_ == RecordForm::s_records))
                    return {at, WalkEnd::end_record};
            }
        }
        at = newline ? end + 1 : end;
    }
}

} // namespace format
