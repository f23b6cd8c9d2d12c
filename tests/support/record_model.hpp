#pragma once
// The tests' and fuzz targets' own reading of a record file, written out
// byte by byte from the record rules and sharing no code with format/ or
// the programs' walks, so that a fault shared by a program and its test
// cannot hide. Everything a walk makes follows from model_walk: the image
// unmint writes, the working copy remint writes, and what both notice on
// the way (model_findings).
//
// A record: 'S', 'B', a count of 5 to 255, a big-endian 32-bit address,
// count - 5 data bytes, a checksum byte (0xFF minus the low byte of the sum
// of count, address and data). 'S' '7' ends the file's records. Data must
// lie below 0x20000; a record without data may name any address.
#include "format/record_format.hpp"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <optional>
#include <utility>
#include <vector>

namespace test_support {

using Bytes = std::vector<std::uint8_t>;

// The size of the image, the whole address space of a record file.
constexpr std::size_t image_bytes = 131072;

// How a walk reads a record's first two bytes. unmint tests the mark as
// soon as it has it; remint reads mark and kind together, so a single byte
// left at the end is a cut whatever it holds.
enum class WalkRules { unmint, remint };

struct ModelRecord {
    std::size_t start;
    std::uint8_t count;
    std::uint32_t address;
    std::size_t data_length;  // count - 5
    std::size_t data_present; // less than data_length only in a cut record
    bool has_checksum;
    std::size_t data_start() const { return start + 7; }
    std::size_t checksum_at() const { return start + 7 + data_length; }
};

struct ModelWalk {
    std::vector<ModelRecord> records; // the last one may be cut or lack its checksum
    std::size_t stop;                 // where the walk stopped: a record's start
    format::WalkEnd end;
};

inline ModelWalk model_walk(const Bytes &bytes, WalkRules rules) {
    ModelWalk walk;
    std::size_t at = 0;
    const std::size_t size = bytes.size();
    const auto stop = [&](format::WalkEnd end) {
        walk.stop = at;
        walk.end = end;
        return walk;
    };
    for (;;) {
        const std::size_t left = size - at;
        if (left == 0) return stop(format::WalkEnd::end_of_file);
        if (rules == WalkRules::remint && left < 2) return stop(format::WalkEnd::cut);
        if (bytes[at] != 'S') return stop(format::WalkEnd::rejected);
        if (left < 2) return stop(format::WalkEnd::cut);
        if (bytes[at + 1] == '7') return stop(format::WalkEnd::end_record);
        if (bytes[at + 1] != 'B') return stop(format::WalkEnd::rejected);
        if (left < 7) return stop(format::WalkEnd::cut);
        ModelRecord record{};
        record.start = at;
        record.count = bytes[at + 2];
        record.address = std::uint32_t{bytes[at + 3]} << 24 | std::uint32_t{bytes[at + 4]} << 16 |
                         std::uint32_t{bytes[at + 5]} << 8 | bytes[at + 6];
        if (record.count < 5) return stop(format::WalkEnd::rejected);
        record.data_length = record.count - 5u;
        if (record.data_length > 0 && std::uint64_t{record.address} + record.data_length > image_bytes)
            return stop(format::WalkEnd::rejected);
        record.data_present = std::min(record.data_length, left - 7);
        record.has_checksum = left >= 7 + record.data_length + 1;
        walk.records.push_back(record);
        if (record.data_present < record.data_length) return stop(format::WalkEnd::cut);
        if (!record.has_checksum) return stop(format::WalkEnd::end_of_file);
        at += record.count + 3u;
    }
}

// Calls visit(record_start, count, address) for each data record that
// unmint's walk takes whole, in file order.
template <class Visit> void for_each_data_record(const Bytes &records, Visit &&visit) {
    for (const ModelRecord &record : model_walk(records, WalkRules::unmint).records)
        if (record.data_present == record.data_length) visit(record.start, record.count, record.address);
}

// The checksum of a record whose count and address are the five bytes at
// `count_and_address` and whose data are `data`.
inline std::uint8_t model_checksum(const std::uint8_t *count_and_address, const std::uint8_t *data,
                                   std::size_t length) {
    unsigned sum = 0;
    for (std::size_t i = 0; i < 5; ++i) sum += count_and_address[i];
    for (std::size_t i = 0; i < length; ++i) sum += data[i];
    return static_cast<std::uint8_t>(0xFF - sum % 256);
}

// The checksum `record` should carry over the data it holds.
inline std::uint8_t right_checksum(const Bytes &bytes, const ModelRecord &record) {
    return model_checksum(bytes.data() + record.start + 2, bytes.data() + record.data_start(), record.data_length);
}

// Writes the data the walk took into `image`, in file order: the data of
// a cut record up to the cut, nothing of a record without data.
inline void put_data(const Bytes &bytes, const ModelWalk &walk, std::uint8_t *image) {
    for (const ModelRecord &record : walk.records)
        for (std::size_t i = 0; i < record.data_present; ++i)
            image[record.address + i] = bytes[record.data_start() + i];
}

// The image unmint makes of `records` with `fill`.
inline Bytes image_of(const Bytes &records, std::uint8_t fill) {
    Bytes image(image_bytes, fill);
    put_data(records, model_walk(records, WalkRules::unmint), image.data());
    return image;
}

// The working copy remint makes of `records` against `image` (of
// image_bytes bytes): every data byte the walk reaches taken from the
// image, every whole record's checksum made right, a missing last one
// appended; a cut record gets its data up to the cut and no checksum.
// The image of `records` with fill 0xFF and every `every`th byte that a
// record gives changed by `flip`: edits that all reach a record.
inline Bytes edited_where_records_reach(const Bytes &records, std::size_t every, std::uint8_t flip) {
    Bytes image = image_of(records, 0xFF);
    const Bytes other_fill = image_of(records, 0x00);
    for (std::size_t a = 0; a < image.size(); a += every)
        if (image[a] == other_fill[a]) image[a] ^= flip;
    return image;
}

inline Bytes patched_records(const Bytes &records, const ModelWalk &walk, const std::uint8_t *image) {
    Bytes out = records;
    for (const ModelRecord &record : walk.records) {
        for (std::size_t i = 0; i < record.data_present; ++i)
            out[record.data_start() + i] = image[record.address + i];
        if (record.data_present < record.data_length) continue;
        const std::uint8_t checksum = right_checksum(out, record);
        if (record.has_checksum)
            out[record.checksum_at()] = checksum;
        else
            out.push_back(checksum);
    }
    return out;
}

inline Bytes patched_records(const Bytes &records, const Bytes &image) {
    return patched_records(records, model_walk(records, WalkRules::remint), image.data());
}

// What a walk notices of the records it takes, counted by the plain rules.
struct ModelFindings {
    std::size_t data_records = 0;
    // Among whole records with their checksum: the count, and the first's
    // offset, checksum byte and right checksum.
    std::size_t wrong_checksums = 0;
    std::size_t first_wrong_offset = 0;
    std::uint8_t first_wrong_found = 0, first_wrong_expected = 0;
    std::vector<std::size_t> wrong_offsets; // of every record with a wrong checksum
    // Addresses given two different values by two records, each counted
    // once: the first found in file order, and the record that gave it its
    // second value.
    std::size_t contradicted_addresses = 0;
    std::uint32_t first_contradicted = 0;
    std::size_t second_value_offset = 0;
    std::vector<bool> covered = std::vector<bool>(image_bytes, false); // by a data byte of a record
};

inline ModelFindings model_findings(const Bytes &records, WalkRules rules) {
    ModelFindings found;
    std::vector<int> value(image_bytes, -1); // the last record's byte at each address
    std::vector<bool> contradicted(image_bytes, false);
    for (const ModelRecord &record : model_walk(records, rules).records) {
        ++found.data_records;
        if (record.has_checksum) {
            const std::uint8_t right = right_checksum(records, record);
            if (records[record.checksum_at()] != right) found.wrong_offsets.push_back(record.start);
            if (records[record.checksum_at()] != right && found.wrong_checksums++ == 0) {
                found.first_wrong_offset = record.start;
                found.first_wrong_found = records[record.checksum_at()];
                found.first_wrong_expected = right;
            }
        }
        for (std::size_t i = 0; i < record.data_present; ++i) {
            const std::uint32_t address = record.address + static_cast<std::uint32_t>(i);
            const std::uint8_t byte = records[record.data_start() + i];
            if (value[address] >= 0 && value[address] != byte && !contradicted[address]) {
                contradicted[address] = true;
                if (found.contradicted_addresses++ == 0) {
                    found.first_contradicted = address;
                    found.second_value_offset = record.start;
                }
            }
            value[address] = byte;
            found.covered[address] = true;
        }
    }
    return found;
}

// What remint changes: data bytes that differ from the image, and the
// records that hold any.
struct ModelChanges {
    std::size_t bytes = 0;
    std::size_t records = 0;
};

inline ModelChanges model_changes(const Bytes &records, const std::uint8_t *image) {
    ModelChanges changes;
    for (const ModelRecord &record : model_walk(records, WalkRules::remint).records) {
        std::size_t changed = 0;
        for (std::size_t i = 0; i < record.data_present; ++i)
            changed += records[record.data_start() + i] != image[record.address + i];
        changes.bytes += changed;
        changes.records += changed > 0;
    }
    return changes;
}

// Image bytes at addresses no record covers that differ from the fill,
// the commonest value there if it is 0x00 or 0xFF, the only fills unmint
// writes (0x00 where the two are equally common): edits that cannot reach
// the record file. Where another value is commoner than both, there is no
// fill, and the bytes that are neither 0x00 nor 0xFF are the lost edits.
struct ModelLostEdits {
    std::optional<std::uint8_t> fill;
    std::size_t count = 0;
    std::vector<std::pair<std::uint32_t, std::uint32_t>> ranges; // first and last address of each run, all of them
};

inline ModelLostEdits model_lost_edits(const std::vector<bool> &covered, const std::uint8_t *image) {
    std::size_t tally[256] = {};
    for (std::size_t a = 0; a < image_bytes; ++a)
        if (!covered[a]) ++tally[image[a]];
    const std::size_t commonest = *std::max_element(std::begin(tally), std::end(tally));
    ModelLostEdits lost;
    if (tally[0x00] == commonest)
        lost.fill = 0x00;
    else if (tally[0xFF] == commonest)
        lost.fill = 0xFF;
    const auto is_lost = [&](std::uint8_t byte) {
        return lost.fill ? byte != *lost.fill : byte != 0x00 && byte != 0xFF;
    };
    for (std::uint32_t a = 0; a < image_bytes; ++a) {
        if (covered[a] || !is_lost(image[a])) continue;
        ++lost.count;
        if (!lost.ranges.empty() && lost.ranges.back().second + 1 == a)
            lost.ranges.back().second = a;
        else
            lost.ranges.push_back({a, a});
    }
    return lost;
}

} // namespace test_support
