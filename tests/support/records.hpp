#pragma once
// The one set of record and image builders the tests share.
#include "tests/support/bytes.hpp"
#include "tests/support/record_model.hpp"
#include "tools/record_generator.hpp"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <random>
#include <vector>

namespace test_support {

using Bytes = std::vector<std::uint8_t>;

// `length` bytes of `bytes` from `from` on.
inline Bytes slice(const Bytes &bytes, std::size_t from, std::size_t length) {
    return Bytes(bytes.begin() + static_cast<std::ptrdiff_t>(from),
                 bytes.begin() + static_cast<std::ptrdiff_t>(from + length));
}

// A data record, its right checksum replaced by `checksum` when given.
inline Bytes data_record(std::uint32_t address, const Bytes &data, std::optional<std::uint8_t> checksum = {}) {
    Bytes record = generator::data_record(address, data);
    if (checksum) record.back() = *checksum;
    return record;
}

// Records of 0x5A bytes over every address of the image but the last
// `left_out`, then the end record: the uncovered bytes are that tail.
inline Bytes records_of_all_but(std::size_t left_out) {
    const std::size_t covered = image_bytes - left_out;
    Bytes file;
    for (std::size_t at = 0; at < covered; at += 250) {
        const Bytes record = generator::data_record(static_cast<std::uint32_t>(at),
                                                    Bytes(std::min<std::size_t>(250, covered - at), 0x5A));
        file.insert(file.end(), record.begin(), record.end());
    }
    const Bytes end = generator::end_record();
    file.insert(file.end(), end.begin(), end.end());
    return file;
}

// A record by its fields, well formed or not.
inline Bytes raw_record(std::uint8_t mark, std::uint8_t kind, std::uint8_t count, std::uint32_t address,
                        const Bytes &rest) {
    Bytes record(7 + rest.size());
    record[0] = mark;
    record[1] = kind;
    record[2] = count;
    for (int i = 0; i < 4; ++i) record[3 + i] = static_cast<std::uint8_t>(address >> (24 - 8 * i));
    std::copy(rest.begin(), rest.end(), record.begin() + 7);
    return record;
}

// The data of one record, at its address.
struct DataRun {
    std::uint32_t address;
    Bytes data;
};
using DataRuns = std::vector<DataRun>;

// A whole image: `fill`, with each run of data at its address, later runs
// over earlier ones.
inline Bytes image_with(std::uint8_t fill, const DataRuns &runs = {}) {
    Bytes image(image_bytes, fill);
    for (const DataRun &run : runs) std::copy(run.data.begin(), run.data.end(), image.begin() + run.address);
    return image;
}

// One data record for each run; every other checksum, from the first on,
// wrong when `wrong_checksums`.
inline Bytes data_records(const DataRuns &runs, bool wrong_checksums = false) {
    Bytes out;
    for (std::size_t i = 0; i < runs.size(); ++i) {
        generator::append_data_record(out, runs[i].address, runs[i].data);
        if (wrong_checksums && i % 2 == 0) out.back() ^= 0x5A;
    }
    return out;
}

// ---------------------------------------------------------------- remint's inputs

// Records across each bank border, one ending on the last address, one
// with no data, and two that overlap.
inline DataRuns records_across_the_image(std::uint8_t variant) {
    return {{0x0000, counting(40, variant)},         {0x7FF8, counting(16, 0xA0 + variant)},
            {0x0FFFC, counting(8, variant)},         {0x17F80, counting(250, variant)},
            {0x1FFF0, counting(16, 0x30 + variant)}, {0x4000, {}},
            {0x0010, counting(60, 0x80 + variant)}};
}

// Bytes after the end record: they must stay, even looking like records.
const Bytes after_end = {0x53, 0x42, 0x06, 0x00, 0x00, 0x00, 0x00, 0x99, 0x00};

// The record file of `runs`, then an end record and after_end; every
// other checksum is wrong when `wrong_checksums`, which no part of the walk
// may read.
inline Bytes record_file(const DataRuns &runs, bool wrong_checksums = false) {
    return joined({data_records(runs, wrong_checksums), generator::end_record(), after_end});
}

// What remint must make of record_file(runs): each record's data taken
// from the image, every checksum right.
inline Bytes patched_file(const DataRuns &runs, const Bytes &image) {
    DataRuns patched = runs;
    for (auto &run : patched) run.data = slice(image, run.address, run.data.size());
    return record_file(patched);
}

// The image unmint would make of `runs` with fill 0xFF, with some covered
// bytes and some free ones changed.
inline Bytes edited_image(const DataRuns &runs, std::uint32_t seed) {
    Bytes image = image_with(0xFF, runs);
    std::mt19937 random(seed);
    for (const std::uint32_t address : {0x0000u, 0x0027u, 0x7FFFu, 0x8000u, 0x10000u, 0x18000u, 0x1FFFFu, 0x15u})
        image[address] ^= static_cast<std::uint8_t>(1 + random() % 255);
    for (int i = 0; i < 64; ++i) image[random() % image_bytes] = static_cast<std::uint8_t>(random());
    return image;
}

// The full pattern of 250-byte records repeated to at least `mebibytes`
// MiB, then an end record: large enough that a run is still busy when
// something is done to it.
inline Bytes big_records(std::size_t mebibytes, std::uint32_t seed = 7) {
    Bytes pattern = generator::full_records(seed);
    pattern.resize(pattern.size() - generator::end_record().size());
    Bytes out;
    out.reserve((mebibytes << 20) + pattern.size() + 8);
    while (out.size() < mebibytes << 20) out.insert(out.end(), pattern.begin(), pattern.end());
    generator::append_end_record(out);
    return out;
}

// Every byte differs from a record file's with near certainty, so every
// record changes.
inline Bytes random_image(std::uint32_t seed) {
    std::mt19937 random(seed);
    Bytes image(image_bytes);
    for (auto &byte : image) byte = static_cast<std::uint8_t>(random());
    return image;
}

} // namespace test_support
