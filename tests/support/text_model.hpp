#pragma once
// The tests' and fuzz targets' own reading of a text record file, written
// from the text rules line by line, sharing no code with format/ or the
// programs' walks (see record_model.hpp for the binary form's).
//
// A file is text when its first line (to its LF, without a CR before it)
// is a whole S-record or Intel HEX line; then every line up to the first
// end line (S7, S8, S9; Intel HEX 01) must be a record of that form or
// blank. S-records: "S", a type 0-3 or 5-9, hex pairs: a count of the
// bytes after it, an address of 2, 3 or 4 bytes (S1 S2 S3; S0 and S9: 2,
// S5: 2, S6 S8: 3, S7: 4), data, a checksum 0xFF minus the low byte of
// the sum. Intel HEX: ":", hex pairs: the count of data bytes, a 16-bit
// address, a type 00-05, data, a checksum that brings the sum to 0; 02
// sets the base to its value times 16, 04 to its value times 65536, the
// last of them counts, and a data line is refused when the other is
// not 0; 01
// takes no data, 02 and 04 two bytes, 03 and 05 four. Data must lie below
// 0x20000, and an Intel HEX line's within its 64 KiB page.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace test_support {

struct TextModelLine {
    std::size_t number;    // from 1
    std::size_t offset;    // of its first byte
    std::uint32_t address; // of its first data byte
    std::vector<std::uint8_t> data;
    std::size_t data_digit; // offset of the first data byte's first digit
    std::size_t checksum_digit;
    std::uint8_t checksum, expected;
    bool lower; // written in lower case
};

struct TextModel {
    bool text = false, intel = false;
    std::vector<TextModelLine> data_lines;
    enum class End { end_line, end_of_file, rejected } end = End::end_of_file;
    std::size_t stop_line = 0; // the rejected line's number
};

namespace text_model_detail {

inline int digit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// A line's bytes from its hex pairs after `skip` characters; false when
// they are no pairs of hex digits.
inline bool pairs(const std::string &line, std::size_t skip, std::vector<std::uint8_t> &bytes) {
    bytes.clear();
    if (line.size() < skip || (line.size() - skip) % 2 != 0) return false;
    for (std::size_t i = skip; i < line.size(); i += 2) {
        const int high = digit(line[i]), low = digit(line[i + 1]);
        if (high < 0 || low < 0) return false;
        bytes.push_back(static_cast<std::uint8_t>(high * 16 + low));
    }
    return true;
}

struct Parsed {
    bool ok = false;
    char kind = 0; // 'H' header, 'D' data, 'C' count, 'E' end, 'S' start, 'B' segment base, 'P' page base
    std::uint32_t value = 0;
    std::size_t data_from = 0, data_length = 0; // in the bytes
    std::size_t skip = 0;                       // characters before the first pair
    std::vector<std::uint8_t> bytes;
};

inline Parsed parse(const std::string &line, bool intel) {
    Parsed p;
    if (intel) {
        if (line.empty() || line[0] != ':' || !pairs(line, 1, p.bytes)) return p;
        const std::vector<std::uint8_t> &b = p.bytes;
        if (b.size() < 5 || b[0] + 5u != b.size() || b[3] > 5) return p;
        const int wanted[6] = {-1, 0, 2, 4, 2, 4};
        if (wanted[b[3]] >= 0 && b[0] != wanted[b[3]]) return p;
        p.kind = "DEBSPS"[b[3]];
        p.value = b[3] == 0 ? (b[1] << 8 | b[2]) : 0;
        for (std::size_t i = 4; b[3] != 0 && i + 1 < b.size(); ++i) p.value = p.value << 8 | b[i];
        p.data_from = 4;
        p.data_length = b[0];
        p.skip = 1;
    } else {
        if (line.size() < 2 || line[0] != 'S' || !pairs(line, 2, p.bytes)) return p;
        const std::string types = "0123456789";
        const int field[10] = {2, 2, 3, 4, -1, 2, 3, 4, 3, 2};
        const std::size_t type = types.find(line[1]);
        if (type == std::string::npos || field[type] < 0) return p;
        const std::vector<std::uint8_t> &b = p.bytes;
        if (b.empty() || b[0] + 1u != b.size() || b.size() < 2u + field[type]) return p;
        p.kind = "HDDD-CCEEE"[type];
        p.value = 0;
        for (int i = 0; i < field[type]; ++i) p.value = p.value << 8 | b[1 + i];
        p.data_from = 1 + field[type];
        p.data_length = b.size() - 2 - field[type];
        p.skip = 2;
    }
    p.ok = true;
    return p;
}

} // namespace text_model_detail

inline TextModel model_text(const std::vector<std::uint8_t> &file) {
    using namespace text_model_detail;
    TextModel model;
    std::vector<std::string> lines;
    std::vector<std::size_t> starts;
    for (std::size_t at = 0; at < file.size();) {
        std::size_t end = at;
        while (end < file.size() && file[end] != '\n') ++end;
        std::string line(file.begin() + at, file.begin() + end);
        if (!line.empty() && line.back() == '\r') line.pop_back();
        lines.push_back(line);
        starts.push_back(at);
        at = end + 1;
    }
    // The form is that of the first line that is not blank.
    std::size_t first = 0;
    while (first < lines.size() && lines[first].empty()) ++first;
    if (first == lines.size()) return model;
    if (parse(lines[first], false).ok)
        model.intel = false;
    else if (parse(lines[first], true).ok)
        model.intel = true;
    else
        return model;
    model.text = true;
    // A data line under both a segment and a page base, the earlier of
    // them not zero, is refused.
    std::uint32_t segment = 0, page = 0;
    bool segment_last = false;
    std::uint64_t data_lines = 0;
    bool lower = false;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const std::string &line = lines[i];
        if (line.empty()) continue;
        const Parsed p = parse(line, model.intel);
        if (!p.ok) {
            model.end = TextModel::End::rejected;
            model.stop_line = i + 1;
            return model;
        }
        bool has_lower = false, has_upper = false;
        for (std::size_t c = p.skip; c < line.size(); ++c) {
            has_lower = has_lower || (line[c] >= 'a' && line[c] <= 'f');
            has_upper = has_upper || (line[c] >= 'A' && line[c] <= 'F');
        }
        if (has_lower != has_upper) lower = has_lower;
        if (p.kind == 'B' || p.kind == 'P') {
            segment_last = p.kind == 'B';
            (segment_last ? segment : page) = p.value * (segment_last ? 16 : 65536);
        }
        // A count line is held to the data lines before it.
        if (p.kind == 'C' && p.value != (data_lines & (p.data_from == 3 ? 0xFFFFu : 0xFFFFFFu))) {
            model.end = TextModel::End::rejected;
            model.stop_line = i + 1;
            return model;
        }
        if (p.kind == 'E' || (p.kind == 'S' && !model.intel)) {
            model.end = TextModel::End::end_line;
            return model;
        }
        if (p.kind != 'D') continue;
        const std::uint64_t address = std::uint64_t{p.value} + (!model.intel ? 0 : segment_last ? segment : page);
        if ((model.intel && p.value + p.data_length > 0x10000) ||
            (model.intel && p.data_length > 0 && (segment_last ? page : segment)) ||
            (p.data_length > 0 && address + p.data_length > 0x20000)) {
            model.end = TextModel::End::rejected;
            model.stop_line = i + 1;
            return model;
        }
        ++data_lines;
        TextModelLine data;
        data.number = i + 1;
        data.offset = starts[i];
        data.address = static_cast<std::uint32_t>(address);
        data.data.assign(p.bytes.begin() + static_cast<std::ptrdiff_t>(p.data_from),
                         p.bytes.begin() + static_cast<std::ptrdiff_t>(p.data_from + p.data_length));
        data.data_digit = starts[i] + p.skip + 2 * p.data_from;
        data.checksum_digit = starts[i] + line.size() - 2;
        data.checksum = p.bytes.back();
        unsigned sum = 0;
        for (std::size_t b = 0; b + 1 < p.bytes.size(); ++b) sum += p.bytes[b];
        data.expected = static_cast<std::uint8_t>(model.intel ? (256 - sum % 256) % 256 : 255 - sum % 256);
        data.lower = lower;
        model.data_lines.push_back(data);
    }
    return model;
}

// The data lines' bytes, in file order, into an image.
inline void put_text_data(const TextModel &model, std::uint8_t *image) {
    for (const TextModelLine &line : model.data_lines)
        for (std::size_t i = 0; i < line.data.size(); ++i) image[line.address + i] = line.data[i];
}

// The copy remint writes of `file` for `image`: each data byte that the
// image changes as two new digits in its line's case, and the checksum of
// every line whose checksum is then not the one it holds.
inline std::vector<std::uint8_t> patched_text(const std::vector<std::uint8_t> &file, const TextModel &model,
                                              const std::uint8_t *image) {
    std::vector<std::uint8_t> copy = file;
    for (const TextModelLine &line : model.data_lines) {
        const char *digits = line.lower ? "0123456789abcdef" : "0123456789ABCDEF";
        int moved = 0;
        for (std::size_t i = 0; i < line.data.size(); ++i) {
            const std::uint8_t wanted = image[line.address + i];
            if (wanted == line.data[i]) continue;
            moved += wanted - line.data[i];
            copy[line.data_digit + 2 * i] = static_cast<std::uint8_t>(digits[wanted / 16]);
            copy[line.data_digit + 2 * i + 1] = static_cast<std::uint8_t>(digits[wanted % 16]);
        }
        const auto checksum = static_cast<std::uint8_t>(((line.expected - moved) % 256 + 256) % 256);
        if (checksum == line.checksum) continue;
        copy[line.checksum_digit] = static_cast<std::uint8_t>(digits[checksum / 16]);
        copy[line.checksum_digit + 1] = static_cast<std::uint8_t>(digits[checksum % 16]);
    }
    return copy;
}

} // namespace test_support
