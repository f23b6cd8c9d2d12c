#pragma once
// Shared by the fuzz targets: reading the input's leading parameters, a
// deterministic image from a seed, and the block feed in small reads. The
// targets judge the programs against the tests' reference model
// (tests/support/record_model.hpp).
#include "format/block_feed.hpp"
#include "format/record_format.hpp"
#include "tests/support/record_model.hpp"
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

// Hands `bytes` to `walk` through the programs' own block feed, in reads
// of `block` bytes, so records are cut at every place.
template <class Walk> format::WalkStep feed_in_reads_of(const Bytes &bytes, std::size_t block, Walk &&walk) {
    test_support::ScriptedSource source(bytes, std::vector<std::size_t>(bytes.size() / block + 1, block));
    return format::feed_in_blocks(source, walk);
}

} // namespace fuzz
