#pragma once
// Shared by the fuzz targets: reading the input's leading parameters, a
// deterministic image from a seed, a plain model of the record walk to
// judge the product's walks against, and the block feed in small reads.
#include "format/block_feed.hpp"
#include "format/record_format.hpp"
#include "host/memory_host.hpp"
#include "tests/support/scripted_source.hpp"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

namespace fuzz {

using Bytes = std::vector<std::uint8_t>;

// A violated property must stop the fuzzer with a finding, in every build
// type, so no assert().
#define FUZZ_REQUIRE(condition)                                                                                    \
    do {                                                                                                           \
        if (!(condition)) {                                                                                        \
            std::fprintf(stderr, "property violated: %s (%s:%d)\n", #condition, __FILE__, __LINE__);               \
            std::abort();                                                                                          \
        }                                                                                                          \
    } while (0)

// Takes the leading parameter bytes off the input; a short input reads as
// zeros, so every input, even an empty one, is a test case.
class InputReader {
  public:
    InputReader(const std::uint8_t *data, std::size_t size) : data_(data), size_(size) {}
    std::uint32_t take(std::size_t bytes) {
        std::uint32_t value = 0;
        for (std::size_t i = 0; i < bytes; ++i) value = value << 8 | (at_ < size_ ? data_[at_++] : 0);
        return value;
    }
    // The rest, in a heap block of its own exact size, so that reading one
    // byte past it is a finding.
    Bytes rest() const { return Bytes(data_ + std::min(at_, size_), data_ + size_); }

  private:
    const std::uint8_t *data_;
    std::size_t size_;
    std::size_t at_ = 0;
};

inline std::uint64_t next_random(std::uint64_t &state) {
    std::uint64_t z = (state += 0x9E3779B97F4A7C15u);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9u;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBu;
    return z ^ (z >> 31);
}

// A random block tiled over the image: cheap enough to make for every
// input, and with a prime period no record lines up with it.
inline void fill_pattern(format::Image &image, std::uint64_t seed) {
    constexpr std::size_t period = 1021;
    std::uint8_t tile[period + 7];
    for (std::size_t i = 0; i < period; i += 8) {
        const std::uint64_t word = next_random(seed);
        std::memcpy(tile + i, &word, 8);
    }
    for (std::size_t at = 0; at < image.size(); at += period)
        std::memcpy(image.data() + at, tile, std::min(period, image.size() - at));
}

// A heap block of exactly one image, so a write past its end is caught.
// Made once and reused: a fresh one per input costs the sanitizer's
// allocator a map and an unmap each time.
inline format::Image &image_block() { return *new format::Image; }

// The record walk written out plainly from the format rules, sharing no
// code with format::scan_record. `patch_rules`: the patch walk reads mark
// and kind together, so a single byte left over is a cut whatever it holds.
struct ModelRecord {
    std::size_t start;
    std::uint8_t count;
    std::uint32_t address;
    std::size_t data_length;
    std::size_t data_present;
    bool has_checksum;
};

struct ModelWalk {
    std::vector<ModelRecord> records; // the last one may be cut or lack its checksum
    std::size_t stop;                 // where the walk stopped: a record's start
    format::WalkEnd end;
};

inline ModelWalk model_walk(const Bytes &bytes, bool patch_rules) {
    ModelWalk walk;
    std::size_t at = 0;
    const std::size_t size = bytes.size();
    for (;;) {
        walk.stop = at;
        const std::size_t left = size - at;
        if (left == 0) {
            walk.end = format::WalkEnd::end_of_file;
            return walk;
        }
        if (patch_rules && left < 2) {
            walk.end = format::WalkEnd::cut;
            return walk;
        }
        if (bytes[at] != 'S') {
            walk.end = format::WalkEnd::rejected;
            return walk;
        }
        if (left < 2) {
            walk.end = format::WalkEnd::cut;
            return walk;
        }
        if (bytes[at + 1] == '7') {
            walk.end = format::WalkEnd::end_record;
            return walk;
        }
        if (bytes[at + 1] != 'B') {
            walk.end = format::WalkEnd::rejected;
            return walk;
        }
        if (left < 7) {
            walk.end = format::WalkEnd::cut;
            return walk;
        }
        ModelRecord record{};
        record.start = at;
        record.count = bytes[at + 2];
        record.address = std::uint32_t{bytes[at + 3]} << 24 | std::uint32_t{bytes[at + 4]} << 16 |
                         std::uint32_t{bytes[at + 5]} << 8 | bytes[at + 6];
        if (record.count < 5) {
            walk.end = format::WalkEnd::rejected;
            return walk;
        }
        record.data_length = record.count - 5u;
        if (record.data_length > 0 && std::uint64_t{record.address} + record.data_length > 0x20000) {
            walk.end = format::WalkEnd::rejected;
            return walk;
        }
        record.data_present = std::min(record.data_length, left - 7);
        record.has_checksum = left >= 7 + record.data_length + 1;
        walk.records.push_back(record);
        if (record.data_present < record.data_length) {
            walk.end = format::WalkEnd::cut;
            return walk;
        }
        if (!record.has_checksum) {
            walk.end = format::WalkEnd::end_of_file;
            return walk;
        }
        at += record.count + 3u;
    }
}

inline std::uint8_t model_checksum(const std::uint8_t *count_and_address, const std::uint8_t *data,
                                   std::size_t length) {
    unsigned sum = 0;
    for (std::size_t i = 0; i < 5; ++i) sum += count_and_address[i];
    for (std::size_t i = 0; i < length; ++i) sum += data[i];
    return static_cast<std::uint8_t>(~sum);
}

// Hands `bytes` to `walk` through the programs' own block feed, in reads
// of `block` bytes, so records are cut at every place.
template <class Walk> format::WalkStep feed_in_reads_of(const Bytes &bytes, std::size_t block, Walk &&walk) {
    test_support::ScriptedSource source(bytes, std::vector<std::size_t>(bytes.size() / block + 1, block));
    return format::feed_in_blocks(source, walk);
}

} // namespace fuzz
