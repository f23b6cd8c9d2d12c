// sb7_to_srec: writes the text S3/S7 form of a record file, for tools that
// only read text S-records.
//
//   sb7_to_srec ROM.SB7 > ROM.S3
//   sb7_to_srec < ROM.SB7 > ROM.S3
//
// A binary record is its text record with the kind byte spelled '3' and
// every byte after the kind written as two hex digits; count and checksum
// mean the same in both. The whole file is judged before a line is written,
// so a file it refuses leaves no half-converted output behind.
#include "format/record_format.hpp"
#include "host/arguments.hpp"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>
#include <string>
#include <string_view>
#include <vector>

namespace {

constexpr char usage[] = "usage: sb7_to_srec [FILE.sb7] > FILE.s3 (without FILE it reads standard input)";

// Why the run ends without output; main reports it once.
struct Refusal {
    std::string subject; // a file, or empty
    std::string reason;
};

[[noreturn]] void refuse(const std::string &subject, const std::string &reason) { throw Refusal{subject, reason}; }

std::vector<std::uint8_t> read_all(std::FILE *in, const std::string &name) {
    std::vector<std::uint8_t> bytes;
    const std::unique_ptr<std::uint8_t[]> block(new std::uint8_t[1 << 16]);
    std::size_t got;
    while ((got = std::fread(block.get(), 1, 1 << 16, in)) > 0)
        bytes.insert(bytes.end(), block.get(), block.get() + got);
    if (std::ferror(in)) refuse(name, std::strerror(errno));
    return bytes;
}

std::vector<std::uint8_t> read_file(const std::string &name) {
    const std::unique_ptr<std::FILE, int (*)(std::FILE *)> in(std::fopen(name.c_str(), "rb"), std::fclose);
    if (!in) refuse(name, std::strerror(errno));
    return read_all(in.get(), name);
}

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
        return "the record at " + where + " reaches past 0x1FFFF, the image's last address";
    default: break;
    }
    if (at > 0) return "no record at " + where;
    if (bytes.size() >= 2 && bytes[1] >= '0' && bytes[1] <= '9')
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
    while (at < bytes.size()) {
        const format::RecordScan record = format::scan_record(bytes.data() + at, bytes.size() - at);
        if (record.status == format::RecordStatus::end_record) break;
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
    // readers expect it. The end record's own address is never read.
    text += "S70500000000FA\n";
    return text;
}

void write_standard_output(const std::string &text) {
    if (std::fwrite(text.data(), 1, text.size(), stdout) != text.size() || std::fflush(stdout) != 0)
        refuse("standard output", std::strerror(errno));
}

// -h and --help, and the host's own spelling of help ("/?" on Windows).
bool asks_for_help(const std::string &argument) {
    const std::string_view host_help = host::host_spellings().help;
    return argument == "-h" || argument == "--help" || (!host_help.empty() && argument == host_help);
}

int run(std::vector<std::string> arguments) {
    if (!arguments.empty() && asks_for_help(arguments[0])) {
        write_standard_output(std::string(usage) + "\n");
        return 0;
    }
    if (!arguments.empty() && (arguments[0] == "-V" || arguments[0] == "--version")) {
        write_standard_output("sb7_to_srec " UNMINT_REMINT_VERSION "\n");
        return 0;
    }
    if (!arguments.empty() && arguments[0] == "--") arguments.erase(arguments.begin());
    if (arguments.size() > 1) refuse("", std::string("takes one file; ") + usage);
    const std::string name = arguments.empty() ? "standard input" : arguments[0];
    std::vector<std::uint8_t> bytes;
    std::string text;
    WrongChecksums wrong;
    try {
        bytes = arguments.empty() ? read_all(stdin, name) : read_file(name);
        text = text_form(bytes, name, wrong);
    } catch (const std::bad_alloc &) {
        refuse(name, "too large to convert in memory");
    }
    if (wrong.count > 0)
        std::fprintf(
            stderr,
            "sb7_to_srec: %s: %zu data record%s a wrong checksum, the first at offset %zu; copied unchanged\n",
            name.c_str(), wrong.count, wrong.count == 1 ? " has" : "s have", wrong.first_offset);
    write_standard_output(text);
    return 0;
}

} // namespace

int main(int argc, char **argv) {
    try {
        return run(std::vector<std::string>(argv + 1, argv + argc));
    } catch (const Refusal &refusal) {
        std::fprintf(stderr, "sb7_to_srec: %s%s%s\n", refusal.subject.c_str(), refusal.subject.empty() ? "" : ": ",
                     refusal.reason.c_str());
        return 1;
    }
}
