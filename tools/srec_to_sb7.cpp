// srec_to_sb7: turns a text record file, S-records (S1, S2 or S3 data
// records) or Intel HEX, into the binary record file that unmint and
// remint read, for users who have only the text form.
//
//   srec_to_sb7 ROM.S19 > ROM.SB7
//   srec_to_sb7 < ROM.HEX > ROM.SB7
//   srec_to_sb7 -o ROM.SB7 ROM.S19
//
// ROM.S19 dropped on the program in Explorer writes ROM.sb7 beside it.
//
// Each text data line becomes one binary data record with the same
// address and data (two when it holds more than a binary record can), in
// the same order, and an end record closes the file, carrying the start
// address (S7, S8, S9; Intel HEX 05, or 03 as its segment times 65536 plus
// its offset) in its address bytes, which neither program reads. Header
// (S0) and count (S5, S6) lines have no place in the binary form: they
// are left out, and standard error says so. Reading stops at the first
// end line. The whole file is judged before a byte is written, so a file
// it refuses leaves no half-converted output behind.
#include "format/record_format.hpp"
#include "format/text_records.hpp"
#include "program/names.hpp"
#include "report/findings_report.hpp"
#include "tools/converter_main.hpp"

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

namespace {

constexpr char usage[] =
    "usage: srec_to_sb7 [-o FILE.sb7] [FILE.s19|FILE.hex] > FILE.sb7 (without FILE it reads standard input)";
constexpr char takes_a_file[] = "no text record file given: name it (srec_to_sb7 FW.S19 > FW.sb7), or drop the "
                                "text file on the program's icon; FW.sb7 is written beside it";

using converter::refuse;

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

// 'S' '7', count 5, the start address and its checksum, as the programs'
// own files end (with address 0 where the text gives none).
void append_end_record(std::vector<std::uint8_t> &out, std::uint32_t start) {
    const std::uint8_t address[4] = {static_cast<std::uint8_t>(start >> 24), static_cast<std::uint8_t>(start >> 16),
                                     static_cast<std::uint8_t>(start >> 8), static_cast<std::uint8_t>(start)};
    out.push_back(format::record_mark);
    out.push_back(format::end_record_kind);
    out.push_back(5);
    out.insert(out.end(), address, address + 4);
    out.push_back(format::record_checksum(5, address, nullptr, 0));
}

std::string wrong_checksum(std::uint8_t found, std::uint8_t expected) {
    char text[64];
    std::snprintf(text, sizeof text, "wrong checksum 0x%02X, expected 0x%02X", found, expected);
    return text;
}

// A header's bytes as text: printable ASCII as it is, any other byte, a
// quote and a backslash escaped.
std::string header_text(const std::uint8_t *bytes, std::size_t length) {
    std::string text;
    for (std::size_t i = 0; i < length; ++i) {
        const std::uint8_t c = bytes[i];
        if (c == '"' || c == '\\') {
            text += '\\';
            text += static_cast<char>(c);
        } else if (c >= 0x20 && c < 0x7F) {
            text += static_cast<char>(c);
        } else {
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\x%02X", c);
            text += escaped;
        }
    }
    return text;
}

// Collects the binary form line by line, as the text walk hands the
// lines over; what has no place in it is noted for standard error.
class Conversion {
  public:
    Conversion(const std::string &name, std::size_t size) : name_(name) { out.reserve(size / 2); }

    void data_line(const format::TextDataLine &line) {
        if (line.checksum != line.expected)
            refuse(name_,
                   "line " + std::to_string(line.number) + ": " + wrong_checksum(line.checksum, line.expected));
        // A line without data stays a record; a longer one than a binary
        // record holds becomes several.
        const format::RecordScan &record = line.record;
        std::size_t done = 0;
        do {
            const std::size_t part = std::min(record.data_present - done, format::largest_data_length);
            append_binary_record(out, record.load_address + static_cast<std::uint32_t>(done), record.data + done,
                                 part);
            done += part;
        } while (done < record.data_present);
    }
    void other_line(const format::TextRecord &record, std::uint64_t number) {
        if (record.checksum != record.expected)
            refuse(name_,
                   "line " + std::to_string(number) + ": " + wrong_checksum(record.checksum, record.expected));
        switch (record.kind) {
        case format::TextKind::header:
            if (record.data_length > 0)
                header = "the header \"" + header_text(record.bytes + record.data_index, record.data_length) +
                         "\" (line " + std::to_string(number) + ")";
            break;
        case format::TextKind::count: count_lines.push_back(number); break;
        case format::TextKind::start: start = record.field; break;
        default: break;
        }
    }

    std::vector<std::uint8_t> out;
    std::uint32_t start = 0;
    std::string header;
    std::vector<std::uint64_t> count_lines;

  private:
    const std::string &name_;
};

// The form a text file takes: Intel HEX when its first line that is not
// blank starts with ":", S-records otherwise.
format::RecordForm text_form_of(const std::string &text) {
    const std::size_t first = text.find_first_not_of("\r\n");
    return first != std::string::npos && text[first] == ':' ? format::RecordForm::intel_hex
                                                            : format::RecordForm::s_records;
}

// What the binary form leaves out, for standard error; empty when nothing.
std::string left_out(const Conversion &conversion) {
    std::string count;
    const std::vector<std::uint64_t> &lines = conversion.count_lines;
    if (!lines.empty()) {
        count = lines.size() == 1 ? "the count line (line " : std::to_string(lines.size()) + " count lines (lines ";
        for (std::size_t i = 0; i < lines.size(); ++i) count += (i ? ", " : "") + std::to_string(lines[i]);
        count += ")";
    }
    if (conversion.header.empty() && count.empty()) return "";
    return "leaves out what the binary form has no place for: " + conversion.header +
           (conversion.header.empty() || count.empty() ? "" : " and ") + count;
}

std::vector<std::uint8_t> binary_form(const std::string &text, const std::string &name, std::string &dropped) {
    if (text.empty()) refuse(name, "is empty: a text S-record file holds at least one record");
    const format::RecordForm form = text_form_of(text);
    // Any address goes through as it stands: a binary record has room for
    // every 32-bit one.
    format::TextWalk walk(form, format::every_address);
    Conversion conversion(name, text.size());
    const auto *bytes = reinterpret_cast<const std::uint8_t *>(text.data());
    const format::WalkStep step = walk.walk(bytes, text.size(), 0, true, conversion);
    if (step.end == format::WalkEnd::rejected) {
        const format::TextFault &fault = walk.fault();
        const std::string where = "line " + std::to_string(walk.line()) + ": ";
        if (fault.kind == format::TextFault::Kind::no_type && fault.type == 'B' && conversion.out.empty())
            refuse(name, where + "starts with \"SB\": it is a binary record file already");
        refuse(name, where + report::text_fault(fault));
    }
    append_end_record(conversion.out, conversion.start);
    dropped = left_out(conversion);
    return std::move(conversion.out);
}

// The binary form, and a note for standard error of what it leaves out.
std::string convert(const std::string &text, const std::string &name, std::string &note) {
    const std::vector<std::uint8_t> bytes = binary_form(text, name, note);
    return std::string(bytes.begin(), bytes.end());
}

} // namespace

int main(int argc, char **argv) {
    return converter::run_on_host(
        argc, argv,
        {"srec_to_sb7", usage, convert, program::binary_records_extension, "the binary form", takes_a_file});
}
