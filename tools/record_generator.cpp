/*
 * Builds record files in memory as byte vectors. The whole-file builders append data records one
 * after another to a single buffer and close it with an end record; count, address bytes and
 * checksum are all worked out in one place, the pointer form of the append. Seeded builders draw
 * lengths, addresses and data from one generator, so the order of draws is part of the result: the
 * same arguments give the same file, and an added draw changes what follows.
 */
#include "tools/record_generator.hpp"

#include "format/record_format.hpp"

#include <algorithm>
#include <random>

namespace generator {

// `length` must not exceed 250: the count byte also covers four address bytes and the checksum, so
// 250 gives 255 and 251 would wrap to 0. `data` must not point into `out`, which may reallocate
// while it grows.
void append_data_record(Bytes &out, std::uint32_t load_address, const std::uint8_t *data, std::size_t length) {
    const auto count = static_cast<std::uint8_t>(length + format::record_count_overhead);
    const std::uint8_t address[4] = {
        static_cast<std::uint8_t>(load_address >> 24), static_cast<std::uint8_t>(load_address >> 16),
        static_cast<std::uint8_t>(load_address >> 8), static_cast<std::uint8_t>(load_address)};
    out.push_back(format::record_mark);
    out.push_back(format::data_record_kind);
    out.push_back(count);
    out.insert(out.end(), address, address + 4);
    out.insert(out.end(), data, data + length);
    out.push_back(format::record_checksum(count, address, data, length));
}

void append_data_record(Bytes &out, std::uint32_t load_address, const Bytes &data) {
    append_data_record(out, load_address, data.data(), data.size());
}

void append_end_record(Bytes &out) {
    const Bytes end = end_record();
    out.insert(out.end(), end.begin(), end.end());
}

Bytes data_record(std::uint32_t load_address, const Bytes &data) {
    Bytes out;
    append_data_record(out, load_address, data);
    return out;
}

// The checksum is the ones' complement of the byte sum from the count on: 5 + 0 gives 0xFA.
Bytes end_record() { return {format::record_mark, format::end_record_kind, 5, 0, 0, 0, 0, 0xFA}; }

namespace {

Bytes random_bytes(std::mt19937 &random, std::size_t length) {
    Bytes bytes(length);
    for (auto &byte : bytes) byte = static_cast<std::uint8_t>(random());
    return bytes;
}

Bytes text(const char *words) { return Bytes(words, words + std::char_traits<char>::length(words)); }

} // namespace

Bytes sample_records() {
    Bytes out;
    append_data_record(out, 0x0000, text("unmint/remint sample image, made by gen_records"));
    append_data_record(out, 0x0100, Bytes{0x12, 0x34, 0x56, 0x78, 0x9A, 0xBC, 0xDE, 0xF0});
    Bytes across_bank(16);
    for (std::size_t i = 0; i < across_bank.size(); ++i) across_bank[i] = static_cast<std::uint8_t>(0xA0 + i);
    // Eight bytes fall on each side of 0x8000.
    append_data_record(out, 0x7FF8, across_bank);
    append_data_record(out, 0x10000, text("Bank three starts here."));
    // The data itself spells record starts, so a reader has to follow counts rather than search
    // for marks.
    append_data_record(out, 0x17FFC, Bytes{'S', 'B', '7', 'S', 'B', '7', 'S', '7'});
    append_data_record(out, 0x1FFF0, text("last sixteen B.."));
    append_end_record(out);
    return out;
}

Bytes full_records(std::uint32_t seed, const format::ImageWindow &window) {
    std::mt19937 random(seed);
    Bytes out;
    // A window of 600 bytes gives records of 250, 250 and 100; one of size 0 gives only the end
    // record.
    for (std::uint64_t place = 0; place < window.size;) {
        const std::size_t length =
            static_cast<std::size_t>(std::min<std::uint64_t>(format::largest_data_length, window.size - place));
        append_data_record(out, static_cast<std::uint32_t>(window.base + place), random_bytes(random, length));
        place += length;
    }
    append_end_record(out);
    return out;
}

Bytes sparse_records(std::uint32_t seed, std::size_t count) {
    std::mt19937 random(seed);
    Bytes out;
    const std::uint32_t stride = static_cast<std::uint32_t>(format::image_size / count);
    for (std::size_t i = 0; i < count; ++i) {
        const std::size_t length = 1 + random() % 16;
        // The offset is at most stride - 17 and the length at most 16, so a record stays inside
        // its own stride and none overlap. `count` must be nonzero and leave a stride above 16.
        const std::uint32_t address = static_cast<std::uint32_t>(i) * stride + random() % (stride - 16);
        append_data_record(out, address, random_bytes(random, length));
    }
    append_end_record(out);
    return out;
}

Bytes random_records(std::uint32_t seed, std::size_t count, bool overlaps) {
    std::mt19937 random(seed);
    Bytes out;
    std::vector<bool> taken(format::image_size, false);
    for (std::size_t i = 0; i < count; ++i) {
        const std::size_t length = random() % (format::largest_data_length + 1);
        const std::uint32_t address = static_cast<std::uint32_t>(random() % (format::image_size - length + 1));
        if (!overlaps) {
            // A clashing draw is dropped, not retried, so fewer than `count` records may come out.
            // An empty record never clashes.
            if (std::any_of(taken.begin() + address, taken.begin() + address + length, [](bool t) { return t; }))
                continue;
            std::fill(taken.begin() + address, taken.begin() + address + length, true);
        }
        append_data_record(out, address, random_bytes(random, length));
    }
    append_end_record(out);
    return out;
}

} // namespace generator
