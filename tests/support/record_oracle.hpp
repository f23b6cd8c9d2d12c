#pragma once
// Our own short reading of the record layout, kept apart from the programs'
// walks so that a fault shared by a program and its test cannot hide. It
// handles the well-formed files the fault tests make: data records, an
// optional end record, and a last record that may lack its checksum.
#include "tests/support/records.hpp"
#include "tests/support/screen_text.hpp"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace test_support {

// Calls visit(record_start, count, address) for each data record before the
// end record or the end of the file.
template <class Visit> void for_each_data_record(const Bytes &records, Visit &&visit) {
    std::size_t at = 0;
    while (at + 7 <= records.size() && records[at] == 'S' && records[at + 1] == 'B' && records[at + 2] >= 5) {
        const std::uint8_t count = records[at + 2];
        const std::uint32_t address = std::uint32_t{records[at + 3]} << 24 | std::uint32_t{records[at + 4]} << 16 |
                                      std::uint32_t{records[at + 5]} << 8 | records[at + 6];
        if (at + 7 + (count - 5u) > records.size() || address + (count - 5u) > image_bytes) return;
        visit(at, count, address);
        at += count + 3u;
    }
}

// The image unmint makes of `records` with `fill`.
inline Bytes image_of(const Bytes &records, std::uint8_t fill) {
    Bytes image(image_bytes, fill);
    for_each_data_record(records, [&](std::size_t at, std::uint8_t count, std::uint32_t address) {
        for (std::size_t i = 0; i < count - 5u; ++i) image[address + i] = records[at + 7 + i];
    });
    return image;
}

// `records` with every data record's data taken from `image` and its
// checksum made right; a missing last checksum is appended.
inline Bytes patched_records(const Bytes &records, const Bytes &image) {
    Bytes out = records;
    for_each_data_record(records, [&](std::size_t at, std::uint8_t count, std::uint32_t address) {
        unsigned sum = count;
        for (std::size_t i = 3; i < 7; ++i) sum += out[at + i];
        const std::size_t length = count - 5u;
        for (std::size_t i = 0; i < length; ++i) {
            out[at + 7 + i] = image[address + i];
            sum += out[at + 7 + i];
        }
        const auto checksum = static_cast<std::uint8_t>(0xFF - (sum & 0xFF));
        if (at + 7 + length < out.size())
            out[at + 7 + length] = checksum;
        else
            out.push_back(checksum);
    });
    return out;
}

// What remint must tell of `records` patched against `image`, counted by
// the plain rules: the count that starts each standard-error line.
struct ReportCounts {
    std::size_t wrong_checksums = 0;         // in the source, among records with their checksum
    std::size_t contradicting_addresses = 0; // given two different values by two records
    std::size_t lost_edits = 0;              // image bytes no record reaches that differ from the commonest of them
    std::size_t changed_bytes = 0;           // data bytes that differ from the image
    std::size_t changed_records = 0;
    std::size_t covered = 0;           // addresses some record gives a byte
    std::size_t changed_addresses = 0; // of those, where the image differs from the last record's byte
};

inline ReportCounts report_counts(const Bytes &records, const Bytes &image) {
    ReportCounts counts;
    std::vector<int> value(image_bytes, -1); // the last record's byte at each address
    std::vector<bool> contradicted(image_bytes, false);
    for_each_data_record(records, [&](std::size_t at, std::uint8_t count, std::uint32_t address) {
        const std::size_t length = count - 5u;
        unsigned sum = 0;
        for (std::size_t i = 2; i < 7 + length; ++i) sum += records[at + i];
        if (at + 7 + length < records.size() &&
            records[at + 7 + length] != static_cast<std::uint8_t>(0xFF - sum % 256))
            ++counts.wrong_checksums;
        std::size_t changed = 0;
        for (std::size_t i = 0; i < length; ++i) {
            const std::uint8_t byte = records[at + 7 + i];
            int &seen = value[address + i];
            if (seen >= 0 && seen != byte && !contradicted[address + i]) {
                contradicted[address + i] = true;
                ++counts.contradicting_addresses;
            }
            seen = byte;
            changed += byte != image[address + i];
        }
        counts.changed_bytes += changed;
        counts.changed_records += changed > 0;
    });
    std::size_t tally[256] = {};
    for (std::size_t a = 0; a < image_bytes; ++a) {
        if (value[a] < 0) ++tally[image[a]];
        counts.covered += value[a] >= 0;
        counts.changed_addresses += value[a] >= 0 && value[a] != image[a];
    }
    std::size_t uncovered = 0, commonest = 0;
    for (std::size_t v = 0; v < 256; ++v) {
        uncovered += tally[v];
        commonest = std::max(commonest, tally[v]);
    }
    counts.lost_edits = uncovered - commonest;
    return counts;
}

// How the standard-error lines of a whole remint run start, in order.
inline std::vector<std::string> remint_report_starts(const Bytes &records, const Bytes &image,
                                                     const std::string &record_name, const std::string &image_name,
                                                     const std::string &copy_name = "updated.sb7") {
    const ReportCounts c = report_counts(records, image);
    const auto n = [](std::size_t count, const char *one, const char *more) {
        return std::to_string(count) + " " + (count == 1 ? one : more);
    };
    std::vector<std::string> starts;
    if (c.wrong_checksums)
        starts.push_back("remint: " + record_name + ": " +
                         n(c.wrong_checksums, "data record has", "data records have") + " a wrong checksum");
    if (c.contradicting_addresses)
        starts.push_back("remint: " + record_name + ": " +
                         n(c.contradicting_addresses, "address gets", "addresses get") + " different values");
    // More than half of the covered bytes changed: an image of another
    // file (the images here are never shifted ones).
    if (2 * c.changed_addresses > c.covered)
        starts.push_back("remint: " + image_name + ": changes " + std::to_string(c.changed_addresses) + " of the " +
                         std::to_string(c.covered) + " data bytes of " + record_name);
    if (c.lost_edits)
        starts.push_back("remint: " + image_name + ": " +
                         n(c.lost_edits, "changed byte lies", "changed bytes lie") + " where no record reaches");
    if (c.changed_bytes)
        starts.push_back("remint: " + copy_name + ": " + n(c.changed_bytes, "data byte", "data bytes") + " in " +
                         n(c.changed_records, "record", "records") + " changed, " +
                         n(c.wrong_checksums, "checksum", "checksums") + " corrected");
    else
        starts.push_back("remint: " + image_name + ": changes no data byte of " + record_name);
    return starts;
}

// Empty when `errors` holds exactly one line for each of `starts`, in
// order, each beginning with it; else what differs. A line ends at the
// first line end after its start, so names in the starts may hold any byte.
inline std::string report_mismatch(const std::string &errors, const std::vector<std::string> &starts) {
    const std::string end = config::program_line_end;
    std::size_t at = 0;
    for (std::size_t i = 0; i < starts.size(); ++i) {
        if (errors.compare(at, starts[i].size(), starts[i]) != 0)
            return "line " + std::to_string(i + 1) + " does not start with \"" + starts[i] + "\":\n" + errors;
        const std::size_t next = errors.find(end, at + starts[i].size());
        if (next == std::string::npos) return "line " + std::to_string(i + 1) + " has no line end:\n" + errors;
        at = next + end.size();
    }
    if (at != errors.size())
        return "more lines than the " + std::to_string(starts.size()) + " expected:\n" + errors;
    return "";
}

} // namespace test_support
