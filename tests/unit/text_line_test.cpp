// One S-record line's digits, decoded at every length across the walk's
// windows of sixteen digits, in either case or both, and with a stray
// character at every place: against the digits read one by one here.
#include "format/text_records.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace {

// The characters next to the digits' ranges and those that differ from a
// digit only in the top bit, where a compare of lanes could slip.
constexpr char strays[] = {'/', ':', '@', 'G', '`', 'g', ' ', '\x00', '\xB0', '\xC1', '\xE1', '\xFF'};

int digit_of(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

enum class Letters { upper, lower, first_lower, last_lower };

struct LineCase {
    std::string name;
    std::string line;
    // What the digits say, read one by one.
    bool hex = true;
    char first_stray = 0;
    std::vector<std::uint8_t> bytes; // from the count on
    format::LetterCase letters = format::LetterCase::none;
};

std::string hex_of(const std::vector<std::uint8_t> &bytes, Letters letters) {
    static const char upper[] = "0123456789ABCDEF", lower[] = "0123456789abcdef";
    std::string digits;
    for (const std::uint8_t byte : bytes) {
        digits += upper[byte >> 4];
        digits += upper[byte & 0xF];
    }
    const std::size_t first = digits.find_first_of("ABCDEF"), last = digits.find_last_of("ABCDEF");
    for (std::size_t i = 0; i < digits.size(); ++i) {
        const bool lowered = letters == Letters::lower || (letters == Letters::first_lower && i == first) ||
                             (letters == Letters::last_lower && i == last);
        if (lowered) digits[i] = lower[digit_of(digits[i])];
    }
    return digits;
}

// The oracle: the line after "S1" read a character at a time.
void read_digits(LineCase &c) {
    const std::string digits = c.line.substr(2);
    bool lower = false, upper = false;
    for (std::size_t i = 0; i < digits.size(); ++i) {
        if (digit_of(digits[i]) < 0) {
            c.hex = false;
            c.first_stray = digits[i];
            return;
        }
        lower = lower || (digits[i] >= 'a' && digits[i] <= 'f');
        upper = upper || (digits[i] >= 'A' && digits[i] <= 'F');
    }
    for (std::size_t i = 0; i + 1 < digits.size(); i += 2)
        c.bytes.push_back(static_cast<std::uint8_t>(digit_of(digits[i]) << 4 | digit_of(digits[i + 1])));
    c.letters = lower && upper ? format::LetterCase::mixed
                : lower        ? format::LetterCase::lower
                : upper        ? format::LetterCase::upper
                               : format::LetterCase::none;
}

std::vector<LineCase> line_cases() {
    std::vector<LineCase> cases;
    const char *letter_names[] = {"upper", "lower", "first_lower", "last_lower"};
    // Data of 0 to 40 bytes: 10 to 90 digits after "S1", across up to six
    // windows and every overlap of the last.
    for (std::size_t length = 0; length <= 40; ++length) {
        std::vector<std::uint8_t> bytes = {static_cast<std::uint8_t>(length + 3), 0x1A, 0xF0};
        for (std::size_t i = 0; i < length; ++i) bytes.push_back(static_cast<std::uint8_t>(0xA5 + 37 * i));
        std::uint8_t sum = 0;
        for (const std::uint8_t byte : bytes) sum = static_cast<std::uint8_t>(sum + byte);
        bytes.push_back(static_cast<std::uint8_t>(0xFF - sum));
        for (int letters = 0; letters < 4; ++letters) {
            LineCase c;
            c.name = "data_" + std::to_string(length) + "_" + letter_names[letters];
            c.line = "S1" + hex_of(bytes, static_cast<Letters>(letters));
            read_digits(c);
            cases.push_back(c);
        }
        // A stray character at every place of the upper-case line, each
        // kind of stray in turn.
        const std::string line = "S1" + hex_of(bytes, Letters::upper);
        for (std::size_t at = 2; at < line.size(); ++at) {
            LineCase c;
            const char stray = strays[(at + length) % sizeof strays];
            c.name = "data_" + std::to_string(length) + "_stray_" +
                     std::to_string(static_cast<unsigned char>(stray)) + "_at_" + std::to_string(at);
            c.line = line;
            c.line[at] = stray;
            read_digits(c);
            cases.push_back(c);
        }
    }
    return cases;
}

// Some two thousand lines, each a row of the table: one test of them all,
// each failure naming its row, costs a test run where a test each would
// cost two thousand.
void expect_decoded_as_read(const LineCase &c) {
    SCOPED_TRACE(c.name);
    std::uint8_t decoded[format::longest_text_record];
    format::TextRecord record;
    const format::TextFault fault = format::parse_text_line(format::RecordForm::s_records,
                                                            reinterpret_cast<const std::uint8_t *>(c.line.data()),
                                                            c.line.size(), decoded, record);
    if (!c.hex) {
        EXPECT_EQ(fault.kind, format::TextFault::Kind::not_hex);
        EXPECT_EQ(fault.value, static_cast<unsigned char>(c.first_stray));
        return;
    }
    ASSERT_EQ(fault.kind, format::TextFault::Kind::none);
    EXPECT_EQ(std::vector<std::uint8_t>(record.bytes, record.bytes + record.byte_count), c.bytes);
    EXPECT_EQ(record.letters, c.letters);
    EXPECT_EQ(record.checksum, c.bytes.back());
    EXPECT_EQ(record.expected, record.checksum) << "the line's own checksum is right";
    EXPECT_EQ(record.data_length, c.bytes.size() - 4);
}

TEST(TextLines, DecodeAsTheirDigitsReadOneByOne) {
    for (const LineCase &c : line_cases()) expect_decoded_as_read(c);
}

} // namespace
