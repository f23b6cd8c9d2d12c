// srec_to_sb7: turns a text S-record file (S1, S2 or S3 data records) into
// the binary record file that unmint and remint read, for users who have
// only the text form.
//
//   srec_to_sb7 ROM.S19 > ROM.SB7
//   srec_to_sb7 < ROM.S19 > ROM.SB7
//
// Each text data record becomes one binary data record with the same
// address and data (two when it holds more than a binary record can), in
// the same order, and an end record closes the file. Header (S0), count
// (S5, S6) and end (S7, S8, S9) records carry no data; reading stops at
// the first end record. The whole file is judged before a byte is
// written, so a file it refuses leaves no half-converted output behind.
#include "format/record_format.hpp"
#include "tools/converter.hpp"

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

namespace {

constexpr char usage[] = "usage: srec_to_sb7 [FILE.s19] > FILE.sb7 (without FILE it reads standard input)";

using converter::refuse;

int hex_digit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

// The bytes a text record's hex digits spell, after "S" and its type;
// empty with `why` set when they spell none.
bool record_bytes(const std::string &line, std::vector<std::uint8_t> &bytes, std::string &why) {
    bytes.clear();
    if ((line.size() - 2) % 2 != 0) {
        why = "an odd number of hex digits";
        return false;
    }
    for (std::size_t at = 2; at < line.size(); at += 2) {
        const int high = hex_digit(line[at]), low = hex_digit(line[at + 1]);
        if (high < 0 || low < 0) {
            why = "\"" + line.substr(high < 0 ? at : at + 1, 1) + "\" is not a hex digit";
            return false;
        }
        bytes.push_back(static_cast<std::uint8_t>(high << 4 | low));
    }
    return true;
}

void append_binary_record(std::vector<std::uint8_t> &out, std::uint32_t address, const std::uint8_t *data,
                          std::size_t length) {
    const auto count = static_cast<std::uint8_t>(length + format::record_count_overhead);
    const std::uint8_t address_bytes[4] = {
        static_cast<std::uint8_t>(address >> 24), static_cast<std::uint8_t>(address >> 16),
        static_cast<std::uint8_t>(address >> 8), static_cast<std::uint8_t>(address)};
    out.push_back(format::record_mark);
    out.push_back(format::data_record_kind);
    out.push_back(count);
    out.insert(out.end(), address_bytes, address_bytes + 4);
    out.insert(out.end(), data, data + length);
    out.push_back(format::record_checksum(count, address_bytes, data, length));
}

// 'S' '7', count 5, start address 0 and its checksum, as the programs'
// own files end.
void append_end_record(std::vector<std::uint8_t> &out) {
    const std::uint8_t end[] = {format::record_mark, format::end_record_kind, 5, 0, 0, 0, 0, 0xFA};
    out.insert(out.end(), end, end + sizeof end);
}

// How many address bytes each type of text record carries; 0 for a type
// without data, -1 for one that is no S-record type.
int address_length(char type) {
    switch (type) {
    case '1': return 2;
    case '2': return 3;
    case '3': return 4;
    case '0':
    case '5':
    case '6':
    case '7':
    case '8':
    case '9': return 0;
    default: return -1;
    }
}

// The reason a line is refused; empty when it converts into `out`. Sets
// `ended` at an end record.
std::string convert_line(const std::string &line, std::vector<std::uint8_t> &out, bool &ended) {
    if (line[0] != 'S') return "does not start with \"S\"";
    if (line.size() < 2) return "ends after the \"S\"";
    const char type = line[1];
    if (type == 'B' && out.empty()) return "starts with \"SB\": it is a binary record file already";
    const int address_bytes = address_length(type);
    if (address_bytes < 0) return std::string("\"S") + type + "\" is no S-record type";
    std::vector<std::uint8_t> bytes;
    std::string why;
    if (!record_bytes(line, bytes, why)) return why;
    if (bytes.empty()) return "has no count";
    if (bytes[0] + 1u != bytes.size())
        return "its count says " + std::to_string(bytes[0]) + " bytes follow, but " +
               std::to_string(bytes.size() - 1) + " do";
    unsigned sum = 0;
    for (std::size_t i = 0; i + 1 < bytes.size(); ++i) sum += bytes[i];
    const auto expected = static_cast<std::uint8_t>(0xFF - (sum & 0xFF));
    if (bytes.back() != expected) {
        char text[64];
        std::snprintf(text, sizeof text, "wrong checksum 0x%02X, expected 0x%02X", bytes.back(), expected);
        return text;
    }
    if (type == '7' || type == '8' || type == '9') ended = true;
    if (address_bytes == 0) return "";
    if (bytes.size() < 2u + static_cast<std::size_t>(address_bytes)) return "too short for its address";
    std::uint32_t address = 0;
    for (int i = 0; i < address_bytes; ++i) address = address << 8 | bytes[1 + static_cast<std::size_t>(i)];
    const std::uint8_t *data = bytes.data() + 1 + address_bytes;
    const std::size_t length = bytes.size() - 2 - static_cast<std::size_t>(address_bytes);
    if (length > 0 && std::uint64_t{address} + length > format::image_size) {
        char text[96];
        std::snprintf(text, sizeof text, "its data at 0x%X reach past 0x1FFFF, the image's last address", address);
        return text;
    }
    // A record without data stays one; a longer one than a binary record
    // holds becomes several.
    std::size_t done = 0;
    do {
        const std::size_t part = std::min(length - done, format::largest_data_length);
        append_binary_record(out, address + static_cast<std::uint32_t>(done), data + done, part);
        done += part;
    } while (done < length);
    return "";
}

std::vector<std::uint8_t> binary_form(const std::string &text, const std::string &name) {
    if (text.empty()) refuse(name, "is empty: a text S-record file holds at least one record");
    std::vector<std::uint8_t> out;
    out.reserve(text.size() / 2);
    bool ended = false;
    std::size_t line_number = 0;
    for (std::size_t at = 0; at < text.size() && !ended;) {
        std::size_t end = text.find('\n', at);
        if (end == std::string::npos) end = text.size();
        std::string line = text.substr(at, end - at);
        at = end + 1;
        ++line_number;
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line.empty()) continue;
        const std::string why = convert_line(line, out, ended);
        if (!why.empty()) refuse(name, "line " + std::to_string(line_number) + ": " + why);
    }
    append_end_record(out);
    return out;
}

std::string convert(const std::string &text, const std::string &name) {
    const std::vector<std::uint8_t> bytes = binary_form(text, name);
    return std::string(bytes.begin(), bytes.end());
}

} // namespace

int main(int argc, char **argv) { return converter::run_converter(argc, argv, "srec_to_sb7", usage, convert); }
