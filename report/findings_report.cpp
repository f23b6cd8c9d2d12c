#include "report/findings_report.hpp"

#include "report/run_notes.hpp"

#include <algorithm>
#include <cstdio>

namespace report {

std::string hex_address(std::uint64_t address) {
    char text[24];
    std::snprintf(text, sizeof text, "0x%05llX", static_cast<unsigned long long>(address));
    return text;
}

std::string counted(std::uint64_t count, const char *singular, const char *plural) {
    return std::to_string(count) + " " + (count == 1 ? singular : plural);
}

std::string hex_byte(std::uint8_t value) {
    char text[8];
    std::snprintf(text, sizeof text, "0x%02X", value);
    return text;
}

namespace {

// ", then at offsets 10, 20 and 5 more": the records after the first of
// those listed, and how many more there are.
template <std::size_t n>
std::string later_offsets(std::uint64_t count, const std::array<std::uint64_t, n> &offsets) {
    if (count < 2) return "";
    const std::uint64_t listed = std::min<std::uint64_t>(count, n);
    std::string text = listed == 2 ? ", then at offset " : ", then at offsets ";
    for (std::size_t i = 1; i < listed; ++i) text += (i == 1 ? "" : ", ") + std::to_string(offsets[i]);
    if (count > listed) text += " and " + std::to_string(count - listed) + " more";
    return text;
}

} // namespace

std::vector<std::string> source_warnings(const format::RecordFindings &findings, const SourceOutcome &outcome) {
    std::vector<std::string> lines;
    if (const auto &wrong = findings.wrong_checksums; wrong.count > 0)
        lines.push_back(counted(wrong.count, "data record has", "data records have") +
                        " a wrong checksum, the first at offset " + std::to_string(wrong.first_offset) +
                        " (found " + hex_byte(wrong.found) + ", expected " + hex_byte(wrong.expected) + ")" +
                        later_offsets(wrong.count, wrong.offsets) + "; " + outcome.for_checksums);
    // unmint's image just holds the later record's value: it tells of no
    // contradiction, also when a map has it look for them.
    if (const auto &both = findings.contradictions; both.addresses > 0 && !outcome.for_contradictions.empty())
        lines.push_back(counted(both.addresses, "address gets", "addresses get") +
                        " different values from two records, the first " + hex_address(both.first_address) +
                        ", given its second value by the record at offset " + std::to_string(both.second_offset) +
                        "; " + outcome.for_contradictions);
    return lines;
}

SourceOutcome extraction_outcome() { return {"the image holds the record's bytes as they stand", ""}; }

SourceOutcome dry_patch_outcome(const std::string &copy_name) {
    return {"a real run would correct them in " + copy_name,
            "a real run would give every record there the image's byte"};
}

SourceOutcome patch_outcome(const std::string &copy_name) {
    return {"corrected in " + copy_name, "every record there now holds the image's byte"};
}

void tell_rejected_record(program::Screen &screen, program::File &records, const std::string &name,
                          std::uint64_t offset) {
    // A lone last byte is worded as remint words it, which reads it as a
    // record cut short.
    if (records.size() == offset + 1)
        screen.note(name, ends_with_stray_byte(offset));
    else
        screen.note(name, "no valid record at offset " + std::to_string(offset));
    if (offset != 0) return;
    std::uint8_t first[2];
    if (records.read_at(0, first, sizeof first) == sizeof first && first[0] == 'S' && first[1] >= '0' &&
        first[1] <= '9')
        screen.note(name, std::string("starts with \"S") + static_cast<char>(first[1]) +
                              "\" as a text S-record file does; these programs read the binary form, which "
                              "srec_to_sb7 makes of it");
}

} // namespace report
