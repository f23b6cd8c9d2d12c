#pragma once
// The standard-error lines a whole remint run must give, built from the
// reference model's counts, and a comparison that names what differs.
#include "tests/support/record_model.hpp"
#include "tests/support/screen_text.hpp"

#include <cstddef>
#include <string>
#include <vector>

namespace test_support {

// What remint must tell of `records` patched against `image`: the count
// that starts each standard-error line.
struct ReportCounts {
    std::size_t wrong_checksums = 0;         // in the source, among records with their checksum
    std::size_t contradicting_addresses = 0; // given two different values by two records
    std::size_t lost_edits = 0;              // image bytes no record reaches that are edits (model_lost_edits)
    std::size_t changed_bytes = 0;           // data bytes that differ from the image
    std::size_t changed_records = 0;
    std::size_t covered = 0;           // addresses some record gives a byte
    std::size_t changed_addresses = 0; // of those, where the image differs from the last record's byte
};

inline ReportCounts report_counts(const Bytes &records, const Bytes &image) {
    const ModelFindings found = model_findings(records, WalkRules::remint);
    const ModelChanges changes = model_changes(records, image.data());
    ReportCounts counts{found.wrong_checksums, found.contradicted_addresses,
                        model_lost_edits(found.covered, image.data()).count, changes.bytes, changes.records};
    const Bytes last = image_of(records, 0x00); // the last record's byte wherever one reaches
    for (std::size_t a = 0; a < image_bytes; ++a) {
        counts.covered += found.covered[a];
        counts.changed_addresses += found.covered[a] && last[a] != image[a];
    }
    return counts;
}

// remint's closing line, for a copy without wrong checksums.
inline std::string remint_changed(const Bytes &records, const Bytes &image, const std::string &copy_name) {
    const ReportCounts counts = report_counts(records, image);
    return complaint("remint", copy_name + ": " + std::to_string(counts.changed_bytes) + " data bytes in " +
                                   std::to_string(counts.changed_records) +
                                   " records changed, 0 checksums corrected");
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

// What a dry run says in place of a real run's standard-error line about
// the copy it writes: the same counts, as what a real run would do.
inline std::string as_a_dry_run_says(std::string line) {
    const auto swap = [&](const std::string &from, const std::string &to) {
        if (const std::size_t at = line.find(from); at != std::string::npos) line.replace(at, from.size(), to);
    };
    const std::size_t data_bytes = line.find(" data byte");
    const std::size_t counts = data_bytes == std::string::npos ? 0 : line.rfind(": ", data_bytes) + 2;
    const std::size_t in = line.find(" in ", counts), changed = line.find(" changed, ", counts);
    if (counts > 1 && in != std::string::npos && changed != std::string::npos &&
        line.find(" corrected", changed) != std::string::npos) {
        // "N data bytes in M records changed, K checksums corrected"
        const std::string bytes = line.substr(counts, in - counts);
        const std::string records = line.substr(in + 4, changed - in - 4);
        std::string checksums = line.substr(changed + 10);
        checksums.erase(checksums.find(" corrected"));
        line = line.substr(0, counts) + "a real run would change " + bytes + " in " + records + " and correct " +
               checksums;
    }
    swap("; corrected in ", "; a real run would correct them in ");
    swap("the earlier copy, which differs from ", "a real run would keep the earlier copy, which differs from ");
    if (line.find("a real run would keep the earlier copy") != std::string::npos) swap(", is kept as ", ", as ");
    swap(" gives with neither fill, so it is kept as ", " gives with neither fill; a real run would keep it as ");
    swap("; every record there now holds the image's byte",
         "; a real run would give every record there the image's byte");
    return line;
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
