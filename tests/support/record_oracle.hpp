#pragma once
// Our own short reading of the record layout, kept apart from the programs'
// walks so that a fault shared by a program and its test cannot hide. It
// handles the well-formed files the fault tests make: data records, an
// optional end record, and a last record that may lack its checksum.
#include "tests/support/records.hpp"

#include <cstddef>
#include <cstdint>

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

} // namespace test_support
