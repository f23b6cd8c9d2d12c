// sb7_to_srec: writes the text S3/S7 form of a record file, for tools that
// only read text S-records.
//
//   sb7_to_srec < ROM.SB7 > ROM.S3
//
// A binary record is its text record with the kind byte spelled '3' and
// every byte after the kind written as two hex digits; count and checksum
// mean the same in both. The walk stops at the end record, at a cut or at
// anything that is not a record (exit 1 for those two).
#include "format/record_format.hpp"

#include <cstdio>
#include <string>
#include <vector>

namespace {

std::vector<std::uint8_t> read_all(std::FILE *in) {
    std::vector<std::uint8_t> bytes;
    std::uint8_t block[1 << 16];
    std::size_t got;
    while ((got = std::fread(block, 1, sizeof block, in)) > 0) bytes.insert(bytes.end(), block, block + got);
    return bytes;
}

void append_hex(std::string &line, const std::uint8_t *bytes, std::size_t length) {
    static const char digits[] = "0123456789ABCDEF";
    for (std::size_t i = 0; i < length; ++i) {
        line += digits[bytes[i] >> 4];
        line += digits[bytes[i] & 0xF];
    }
}

} // namespace

int main() {
    const std::vector<std::uint8_t> bytes = read_all(stdin);
    std::string text = "S0030000FC\n"; // an empty header, which text readers expect
    text.reserve(bytes.size() * 2 + bytes.size() / 64);
    std::size_t at = 0;
    int status = 0;
    while (at < bytes.size()) {
        const format::RecordScan record = format::scan_record(bytes.data() + at, bytes.size() - at);
        if (record.status == format::RecordStatus::end_record) {
            text += "S70500000000FA\n"; // the end record's own address is never read
            break;
        }
        if (record.status != format::RecordStatus::data_record) {
            std::fprintf(stderr, "sb7_to_srec: no whole record at offset %zu\n", at);
            status = 1;
            break;
        }
        text += "S3";
        append_hex(text, bytes.data() + at + 2, record.length - 2);
        text += '\n';
        at += record.length;
    }
    if (std::fwrite(text.data(), 1, text.size(), stdout) != text.size() || std::fflush(stdout) != 0) {
        std::perror("sb7_to_srec");
        return 1;
    }
    return status;
}
