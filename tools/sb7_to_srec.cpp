// sb7_to_srec: writes the text S3/S7 form of a record file, for tools that
// only read text S-records; the S7 line carries the start address that a
// whole end record holds (srec_to_sb7 keeps it there).
//
//   sb7_to_srec ROM.SB7 > ROM.s37
//   sb7_to_srec < ROM.SB7 > ROM.s37
//   sb7_to_srec -o ROM.s37 ROM.SB7
//
// ROM.SB7 dropped on the program in Explorer writes ROM.s37 beside it.
//
// A binary record is its text record with the kind byte spelled '3' and
// every byte after the kind written as two hex digits; count and checksum
// mean the same in both. The whole file is judged before a line is written,
// so a file it refuses leaves no half-converted output behind.
#include "format/record_format.hpp"
#include "format/text_records.hpp"
#include "program/names.hpp"
#include "tools/converter_main.hpp"

#include <string>
#include <vector>

namespace {

constexpr char usage[] =
    "usage: sb7_to_srec [-o FILE.s37] [FILE.sb7] > FILE.s37 (without FILE it reads standard input)";
constexpr char takes_a_file[] = "no record file given: name it (sb7_to_srec ROM.SB7 > ROM.s37), or drop the record "
                                "file on the program's icon; ROM.s37 is written beside it";

using converter::refuse;

void append_hex(std::string &line, const std::uint8_t *bytes, std::size_t length) {
    static const char digits[] = "0123456789ABCDEF";
    for (std::size_t i = 0; i < length; ++i) {
        line += digits[bytes[i] >> 4];
        line += digits[bytes[i] & 0xF];
    }
}

// Why the bytes at `at` are no record the programs would take.
std::string rejection(const std::vector<std::uint8_t> &bytes, std::size_t at, const format::RecordScan &record) {
    const std::string where = "offset " + std::to_string(at);
    switch (record.status) {
    case format::RecordStatus::cut:
    case format::RecordStatus::missing_checksum: return "the file ends inside the record at " + where;
    case format::RecordStatus::short_count:
        return "the record at " + where + " has a count of " + std::to_string(record.record_count) +
               ", below the 5 of a record without data";
    case format::RecordStatus::outside_image:
        return "the record at " + where + " reaches past 0xFFFFFFFF, the last 32-bit address";
    default: break;
    }
    if (at > 0) return "no record at " + where;
    if (format::form_started(bytes.data(), bytes.size()) == format::RecordForm::s_records)
        return std::string("starts with \"S") + static_cast<char>(bytes[1]) +
               "\": it is a text S-record file already";
    return "not a binary record file: no record at offset 0";
}

struct WrongChecksums {
    std::size_t count = 0;
    std::size_t first_offset = 0;
};

std::string text_form(const std::vector<std::uint8_t> &bytes, const std::string &name, WrongChecksums &wrong) {
    if (bytes.empty()) refuse(name, "is empty: a record file holds at least one record");
    std::string text = "S0030000FC\n"; // an empty header, which text readers expect
    text.reserve(bytes.size() * 2 + bytes.size() / 64);
    std::size_t at = 0;
    std::uint32_t start = 0;
    while (at < bytes.size()) {
        // Any address goes through as it stands: the text form has room
        // for every 32-bit one.
        const format::RecordScan record =
            format::scan_record(bytes.data() + at, bytes.size() - at, format::every_address);
        if (record.status == format::RecordStatus::end_record) {
            // The start address srec_to_sb7 keeps in a whole end record's address bytes.
            if (bytes.size() - at >= format::header_length + 1 && bytes[at + 2] == format::record_count_overhead)
                start = format::decode_load_address(bytes.data() + at + 3);
            break;
        }
        if (record.status != format::RecordStatus::data_record) refuse(name, rejection(bytes, at, record));
        const std::size_t data_length = record.length - format::header_length - 1;
        if (format::record_checksum(record.record_count, bytes.data() + at + 3, record.data, data_length) !=
                bytes[at + record.length - 1] &&
            wrong.count++ == 0)
            wrong.first_offset = at;
        text += "S3";
        append_hex(text, bytes.data() + at + 2, record.length - 2);
        text += '\n';
        at += record.length;
    }
    // Also where the file ends without one, as the programs allow: text
    // readers expect it, with the start address of a whole end record.
    const std::uint8_t end[5] = {5, static_cast<std::uint8_t>(start >> 24), static_cast<std::uint8_t>(start >> 16),
                                 static_cast<std::uint8_t>(start >> 8), static_cast<std::uint8_t>(start)};
    text += "S7";
    append_hex(text, end, 5);
    const std::uint8_t checksum = format::record_checksum(5, end + 1, nullptr, 0);
    append_hex(text, &checksum, 1);
    text += '\n';
    return text;
}

// The text form, and a note for standard error of the records whose
// checksums are copied through wrong.
std::string convert(const std::string &input, const std::string &name, std::string &note) {
    WrongChecksums wrong;
    std::string text = text_form(std::vector<std::uint8_t>(input.begin(), input.end()), name, wrong);
    if (wrong.count > 0)
        note = std::to_string(wrong.count) + (wrong.count == 1 ? " data record has" : " data records have") +
               " a wrong checksum, the first at offset " + std::to_string(wrong.first_offset) +
               "; copied unchanged";
    return text;
}

} // namespace

int main(int argc, char **argv) {
    return converter::run_on_host(
        argc, argv,
        {"sb7_to_srec", usage, convert, program::s3_records_extension, "the text S3/S7 form", takes_a_file});
}
