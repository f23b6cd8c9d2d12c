#include "format/text_records.hpp"

#include <algorithm>
#include <array>

namespace format {

namespace {

// A digit's value in the low four bits; a lower-case letter adds
// `lower_bit`, an upper-case one `upper_bit`, a character that is no hex
// digit `not_hex_bit`. One lookup a character tells all three.
constexpr std::uint8_t lower_bit = 0x10, upper_bit = 0x20, not_hex_bit = 0x80;

constexpr std::array<std::uint8_t, 256> make_digit_table() {
    std::array<std::uint8_t, 256> table{};
    for (std::size_t c = 0; c < 256; ++c) table[c] = not_hex_bit;
    for (std::uint8_t c = 0; c < 10; ++c) table['0' + c] = c;
    for (std::uint8_t c = 0; c < 6; ++c) {
        table['a' + c] = static_cast<std::uint8_t>(10 + c) | lower_bit;
        table['A' + c] = static_cast<std::uint8_t>(10 + c) | upper_bit;
    }
    return table;
}
constexpr std::array<std::uint8_t, 256> digit_table = make_digit_table();

// The field after the count that each S-record type carries: its kind
// and its bytes; none for a type that is no S-record.
struct SType {
    bool known;
    TextKind kind;
    std::size_t field_length;
};
SType s_type(char type) {
    switch (type) {
    case '0': return {true, TextKind::header, 2};
    case '1': return {true, TextKind::data, 2};
    case '2': return {true, TextKind::data, 3};
    case '3': return {true, TextKind::data, 4};
    case '5': return {true, TextKind::count, 2};
    case '6': return {true, TextKind::count, 3};
    case '7': return {true, TextKind::start, 4};
    case '8': return {true, TextKind::start, 3};
    case '9': return {true, TextKind::start, 2};
    default: return {false, TextKind::data, 0};
    }
}

// The kind of each Intel HEX type, 0 to 5, and the data bytes it takes
// (-1: any number).
struct HexType {
    TextKind kind;
    int data_length;
};
constexpr HexType hex_types[] = {{TextKind::data, -1}, {TextKind::end, 0},         {TextKind::segment, 2},
                                 {TextKind::start, 4}, {TextKind::linear_page, 2}, {TextKind::start, 4}};

TextFault fault_of(RecordForm form, TextFault::Kind kind, std::uint32_t value = 0, std::uint32_t other = 0,
                   char type = 0) {
    TextFault fault;
    fault.kind = kind;
    fault.value = value;
    fault.other = other;
    fault.form = form;
    fault.type = type;
    return fault;
}

// Keeps `made` as the fault and tells the line is none: the parses below
// write a fault only for a line they refuse.
bool failed(TextFault &fault, const TextFault &made) {
    fault = made;
    return false;
}

// Sixteen characters at a time, as lanes of the vector type of GCC and
// clang (SSE2 on x86-64, plain bytes where a target has no vectors): each
// lane's digit value, and masks of the lanes that are no hex digit and of
// those that are a lower-case or an upper-case letter.
namespace hex_lanes {

constexpr std::size_t width = 16;
typedef std::uint8_t Chars __attribute__((vector_size(width)));
typedef std::uint16_t Pairs __attribute__((vector_size(width)));
typedef std::uint8_t Bytes __attribute__((vector_size(width / 2)));

// The pairs below are read as little-endian words, the digit of the high
// nibble first; elsewhere the decode goes a pair at a time.
constexpr bool little_endian = __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__;

struct Masks {
    Chars not_hex{}, lower{}, upper{};
    Bytes sum{}; // of the bytes, lane by lane
};

// Lane i of keep_from(n) is all ones when i >= n: the bytes of a window
// that the window before it did not decode.
inline Bytes keep_from(std::size_t n) {
    static constexpr std::uint8_t table[width] = {0,    0,    0,    0,    0,    0,    0,    0,
                                                  0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
    Bytes keep;
    std::memcpy(&keep, table + width / 2 - n, width / 2);
    return keep;
}

// Decodes sixteen digits into eight bytes at `to`, adding to `masks` the
// lanes that are no digit, the case bit (0x20, set in lower case) of the
// letters and of its complement, and the bytes that `keep` keeps.
inline void decode_sixteen(const std::uint8_t *digits, std::uint8_t *to, Masks &masks, Bytes keep) {
    Chars chars;
    std::memcpy(&chars, digits, width);
    // The case bit set takes upper-case letters to lower case and leaves
    // the digits as they are.
    const Chars digit = chars - '0', letter = (chars | 0x20) - 'a';
    const auto is_digit = reinterpret_cast<Chars>(digit < 10);
    const auto is_letter = reinterpret_cast<Chars>(letter < 6);
    const Chars value = (digit & is_digit) | ((letter + 10) & is_letter);
    masks.not_hex |= ~(is_digit | is_letter);
    masks.lower |= is_letter & chars;
    masks.upper |= is_letter & ~chars;
    Pairs pairs;
    std::memcpy(&pairs, &value, width);
    const Bytes bytes = __builtin_convertvector((pairs << 4) | (pairs >> 8), Bytes);
    std::memcpy(to, &bytes, width / 2);
    masks.sum += bytes & keep;
}

// The lanes' sum, modulo 256: in pairs as sixteen-bit sums that cannot
// carry into each other, then those in pairs twice.
inline std::uint8_t total(Bytes lanes) {
    std::uint64_t word;
    std::memcpy(&word, &lanes, sizeof word);
    constexpr std::uint64_t even_bytes = 0x00FF00FF00FF00FF;
    word = (word & even_bytes) + (word >> 8 & even_bytes);
    word += word >> 16;
    word += word >> 32;
    return static_cast<std::uint8_t>(word);
}

// The bits set in any lane.
inline std::uint8_t any_lane(Chars lanes) {
    std::uint64_t halves[2];
    std::memcpy(halves, &lanes, width);
    std::uint64_t bits = halves[0] | halves[1];
    bits |= bits >> 32;
    bits |= bits >> 16;
    bits |= bits >> 8;
    return static_cast<std::uint8_t>(bits);
}

} // namespace hex_lanes

// Decodes the digit pairs of `digits` into `decoded`, and sums them as they
// are made: reading them back at once would wait for the stores. The
// fault names the first character that is no digit. Sixteen digits at a
// time, the last sixteen of a line decoded once more where they overlap
// those before.
bool decode(RecordForm form, const std::uint8_t *digits, std::size_t length, std::uint8_t *decoded,
            TextRecord &record, TextFault &fault) {
    if (length / 2 > longest_text_record) return failed(fault, fault_of(form, TextFault::Kind::too_long));
    // A stray character is the likelier mistake, and the clearer to name,
    // than the odd count it leaves behind.
    if (length % 2 != 0) {
        for (std::size_t i = 0; i < length; ++i)
            if (digit_table[digits[i]] & not_hex_bit)
                return failed(fault, fault_of(form, TextFault::Kind::not_hex, digits[i]));
        return failed(fault, fault_of(form, TextFault::Kind::odd_digits));
    }
    std::uint8_t flags = 0, sum = 0;
    if (hex_lanes::little_endian && length >= hex_lanes::width) {
        hex_lanes::Masks masks;
        std::size_t i = 0;
        for (; i + hex_lanes::width <= length; i += hex_lanes::width)
            hex_lanes::decode_sixteen(digits + i, decoded + i / 2, masks, hex_lanes::keep_from(0));
        if (i < length) {
            const std::size_t last = length - hex_lanes::width;
            hex_lanes::decode_sixteen(digits + last, decoded + last / 2, masks,
                                      hex_lanes::keep_from((i - last) / 2));
        }
        sum = hex_lanes::total(masks.sum);
        // The three masks in bits of their own, told apart in one look:
        // the case bit 0x20 of a lower-case letter, of an upper-case one
        // doubled to 0x40, and 0x80 of a lane that is no digit.
        const hex_lanes::Chars upper = masks.upper & 0x20;
        const std::uint8_t seen = hex_lanes::any_lane((masks.not_hex & 0x80) | (masks.lower & 0x20) |
                                                      static_cast<hex_lanes::Chars>(upper + upper));
        flags = static_cast<std::uint8_t>((seen & 0x80 ? not_hex_bit : 0) | (seen & 0x20 ? lower_bit : 0) |
                                          (seen & 0x40 ? upper_bit : 0));
    } else {
        for (std::size_t i = 0; i < length; i += 2) {
            const std::uint8_t high = digit_table[digits[i]], low = digit_table[digits[i + 1]];
            flags |= high | low;
            decoded[i / 2] = static_cast<std::uint8_t>((high & 0xF) << 4 | (low & 0xF));
            sum = static_cast<std::uint8_t>(sum + decoded[i / 2]);
        }
    }
    if (flags & not_hex_bit) {
        std::size_t i = 0;
        while (!(digit_table[digits[i]] & not_hex_bit)) ++i;
        return failed(fault, fault_of(form, TextFault::Kind::not_hex, digits[i]));
    }
    record.letters = (flags & lower_bit) && (flags & upper_bit) ? LetterCase::mixed
                     : flags & lower_bit                        ? LetterCase::lower
                     : flags & upper_bit                        ? LetterCase::upper
                                                                : LetterCase::none;
    record.bytes = decoded;
    record.byte_count = length / 2;
    record.sum = sum;
    return true;
}

std::uint32_t big_endian(const std::uint8_t *bytes, std::size_t length) {
    std::uint32_t value = 0;
    for (std::size_t i = 0; i < length; ++i) value = value << 8 | bytes[i];
    return value;
}

bool parse_s_record(const std::uint8_t *line, std::size_t length, std::uint8_t *decoded, TextRecord &record,
                    TextFault &fault) {
    constexpr RecordForm form = RecordForm::s_records;
    if (line[0] != 'S') return failed(fault, fault_of(form, TextFault::Kind::no_mark));
    if (length < 2) return failed(fault, fault_of(form, TextFault::Kind::mark_only));
    const char type = static_cast<char>(line[1]);
    const SType kind = s_type(type);
    if (!kind.known) return failed(fault, fault_of(form, TextFault::Kind::no_type, line[1], 0, type));
    if (!decode(form, line + 2, length - 2, decoded, record, fault)) return false;
    const std::size_t n = record.byte_count;
    if (n == 0) return failed(fault, fault_of(form, TextFault::Kind::no_count));
    if (decoded[0] + 1u != n)
        return failed(
            fault, fault_of(form, TextFault::Kind::count_mismatch, decoded[0], static_cast<std::uint32_t>(n - 1)));
    if (n < 2 + kind.field_length)
        return failed(fault, fault_of(form, TextFault::Kind::too_short,
                                      static_cast<std::uint32_t>(kind.field_length), 0, type));
    record.kind = kind.kind;
    record.type = type;
    record.field_length = kind.field_length;
    record.field = big_endian(decoded + 1, kind.field_length);
    record.data_index = 1 + kind.field_length;
    record.data_length = n - 2 - kind.field_length;
    record.first_digit = 2;
    record.checksum = decoded[n - 1];
    record.expected = static_cast<std::uint8_t>(0xFF - (record.sum - record.checksum));
    return true;
}

bool parse_hex_line(const std::uint8_t *line, std::size_t length, std::uint8_t *decoded, TextRecord &record,
                    TextFault &fault) {
    constexpr RecordForm form = RecordForm::intel_hex;
    if (line[0] != ':') return failed(fault, fault_of(form, TextFault::Kind::no_mark));
    if (!decode(form, line + 1, length - 1, decoded, record, fault)) return false;
    const std::size_t n = record.byte_count;
    if (n == 0) return failed(fault, fault_of(form, TextFault::Kind::no_count));
    // The count byte counts only the data: address, type and checksum
    // add five bytes to every line.
    if (n < 5 || decoded[0] + 5u != n)
        return failed(fault, fault_of(form, TextFault::Kind::count_mismatch, decoded[0],
                                      static_cast<std::uint32_t>(n < 5 ? 0 : n - 5)));
    const std::uint8_t type = decoded[3];
    if (type >= sizeof hex_types / sizeof hex_types[0])
        return failed(fault, fault_of(form, TextFault::Kind::no_type, type));
    const HexType kind = hex_types[type];
    if (kind.data_length >= 0 && decoded[0] != kind.data_length)
        return failed(fault, fault_of(form, TextFault::Kind::wrong_length, decoded[0], type));
    record.kind = kind.kind;
    record.type = static_cast<char>('0' + type);
    record.data_index = 4;
    record.data_length = decoded[0];
    record.field = kind.kind == TextKind::data ? big_endian(decoded + 1, 2) : big_endian(decoded + 4, n - 5);
    record.field_length = kind.kind == TextKind::data ? 2 : n - 5;
    record.first_digit = 1;
    record.checksum = decoded[n - 1];
    record.expected = static_cast<std::uint8_t>(0x100 - (record.sum - record.checksum));
    return true;
}

// The first line of `bytes`, without its line end; false when none ends
// within the bytes a record can take.
bool first_line(const std::uint8_t *bytes, std::size_t size, std::size_t &length) {
    if (size == 0) return false;
    // A line with no line end among the first bytes that the longest
    // record and its line end take is longer than any record, whether or
    // not more bytes follow.
    const std::size_t looked = size < longest_text_line ? size : longest_text_line;
    const auto *newline = static_cast<const std::uint8_t *>(std::memchr(bytes, '\n', looked));
    if (!newline && looked == longest_text_line) return false;
    length = newline ? static_cast<std::size_t>(newline - bytes) : size;
    if (length > 0 && bytes[length - 1] == '\r') --length;
    return true;
}

} // namespace

namespace {

bool parse_record(RecordForm form, const std::uint8_t *line, std::size_t length, std::uint8_t *decoded,
                  TextRecord &record, TextFault &fault) {
    return form == RecordForm::intel_hex ? parse_hex_line(line, length, decoded, record, fault)
                                         : parse_s_record(line, length, decoded, record, fault);
}

} // namespace

TextFault parse_text_line(RecordForm form, const std::uint8_t *line, std::size_t length, std::uint8_t *decoded,
                          TextRecord &record) {
    TextFault fault;
    parse_record(form, line, length, decoded, record, fault);
    return fault;
}

std::size_t leading_blank_lines(const std::uint8_t *bytes, std::size_t size, std::uint64_t &lines) {
    std::size_t at = 0;
    lines = 0;
    for (;;) {
        if (at < size && bytes[at] == '\n')
            at += 1;
        else if (at + 1 < size && bytes[at] == '\r' && bytes[at + 1] == '\n')
            at += 2;
        else
            return at;
        ++lines;
    }
}

RecordForm form_of(const std::uint8_t *bytes, std::size_t size) {
    std::uint64_t blank_lines = 0;
    const std::size_t blank = leading_blank_lines(bytes, size, blank_lines);
    bytes += blank;
    size -= blank;
    std::size_t length = 0;
    if (!first_line(bytes, size, length) || length == 0) return RecordForm::binary;
    std::uint8_t decoded[longest_text_record];
    TextRecord record;
    for (const RecordForm form : {RecordForm::s_records, RecordForm::intel_hex})
        if (parse_text_line(form, bytes, length, decoded, record).kind == TextFault::Kind::none) return form;
    return RecordForm::binary;
}

RecordForm form_started(const std::uint8_t *bytes, std::size_t size) {
    if (size >= 2 && bytes[0] == 'S' && bytes[1] >= '0' && bytes[1] <= '9') return RecordForm::s_records;
    if (size >= 1 && bytes[0] == ':') return RecordForm::intel_hex;
    return RecordForm::binary;
}

TextFault first_line_fault(const std::uint8_t *bytes, std::size_t size) {
    std::uint64_t blank_lines = 0;
    const std::size_t blank = leading_blank_lines(bytes, size, blank_lines);
    bytes += blank;
    size -= blank;
    // Some editors put a byte-order mark first; no reader takes a record
    // after it, so the file is read as binary, and its first line is none.
    constexpr std::uint8_t byte_order_mark[] = {0xEF, 0xBB, 0xBF};
    if (size >= 3 && std::memcmp(bytes, byte_order_mark, 3) == 0)
        if (const RecordForm after = form_started(bytes + 3, size - 3); after != RecordForm::binary)
            return fault_of(after, TextFault::Kind::byte_order_mark);
    if (size >= 2 && bytes[0] == 's' && bytes[1] >= '0' && bytes[1] <= '9')
        return fault_of(RecordForm::s_records, TextFault::Kind::lower_case_mark);
    const RecordForm form = form_started(bytes, size);
    if (form == RecordForm::binary) return {};
    std::size_t length = 0;
    if (!first_line(bytes, size, length)) return fault_of(form, TextFault::Kind::too_long);
    std::uint8_t decoded[longest_text_record];
    TextRecord record;
    return parse_text_line(form, bytes, length, decoded, record);
}

bool TextWalk::follow_line(const TextRecord &record) {
    if (record.letters == LetterCase::lower || record.letters == LetterCase::upper)
        lower_ = record.letters == LetterCase::lower;
    if (record.kind == TextKind::segment) {
        segment_base_ = record.field << 4;
        segment_last_ = true;
    }
    if (record.kind == TextKind::linear_page) {
        linear_base_ = record.field << 16;
        segment_last_ = false;
    }
    if (record.kind != TextKind::count) return true;
    // A count line that disagrees with the data lines before it tells of
    // lines lost or added: the file is not what was written.
    const std::uint64_t counted = data_lines_ & (record.field_length == 2 ? 0xFFFFu : 0xFFFFFFu);
    if (counted == record.field) return true;
    fault_ = fault_of(form_, TextFault::Kind::wrong_lines, record.field,
                      static_cast<std::uint32_t>(std::min<std::uint64_t>(data_lines_, 0xFFFFFFFFu)), record.type);
    return false;
}

bool TextWalk::place_data(const TextRecord &record, std::uint32_t &first) {
    const std::size_t length_of_data = record.data_length;
    std::uint64_t address = record.field;
    if (form_ == RecordForm::intel_hex) {
        // A line's addresses stay within its 64 KiB page: data that would
        // run past its end is no line a reader agrees on.
        if (record.field + length_of_data > 0x10000) {
            fault_ = fault_of(form_, TextFault::Kind::wraps_page, record.field);
            return false;
        }
        // Readers differ on a line under both kinds of base: some add
        // them, some take the last one set, some let each clear the
        // other. Where the one set earlier is not zero, they disagree.
        if (length_of_data > 0 && (segment_last_ ? linear_base_ : segment_base_) != 0) {
            fault_ = fault_of(form_, TextFault::Kind::mixed_bases);
            return false;
        }
        address += segment_last_ ? segment_base_ : linear_base_;
    }
    // Data without bytes covers no address, wherever it says it lies. No
    // line's address passes 0xFFFFFFFF: an S3 field holds four bytes, and
    // an Intel HEX base and offset add up to less.
    first = static_cast<std::uint32_t>(address);
    if (length_of_data == 0 || window_.holds(first, length_of_data)) return true;
    fault_ = first < window_.base ? fault_of(form_, TextFault::Kind::before_image, first, window_.base)
                                  : fault_of(form_, TextFault::Kind::past_image, first, window_.last());
    return false;
}

bool TextWalk::parse_line(const std::uint8_t *line, std::size_t at, std::size_t length, TextRecord &record,
                          TextDataLine &data) {
    if (!parse_record(form_, line, length, decoded_, record, fault_)) return false;
    if (!follow_line(record)) return false;
    if (record.kind != TextKind::data) return true;
    std::uint32_t first = 0;
    if (!place_data(record, first)) return false;
    ++data_lines_;
    data.record.load_address = first;
    data.record.place = first - window_.base;
    data.record.data = record.bytes + record.data_index;
    data.record.data_present = record.data_length;
    data.record.length = length;
    data.data_digits = at + record.first_digit + 2 * record.data_index;
    data.checksum_digits = at + record.first_digit + 2 * (record.byte_count - 1);
    data.checksum = record.checksum;
    data.expected = record.expected;
    data.lower = lower_;
    return true;
}

} // namespace format
