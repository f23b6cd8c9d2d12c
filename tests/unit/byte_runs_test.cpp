// The wide sums, compares and copies against plain byte loops, at every
// run length a record can have and at starts of every alignment: their
// sixteen-byte steps and masked last window are where a fault would hide.
#include "format/byte_runs.hpp"
#include "format/record_format.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <vector>

namespace {

using Bytes = std::vector<std::uint8_t>;

// The loops run to this length inclusive and begin at 0, so the empty run is tested too.
constexpr std::size_t longest_run = 255;
// Offsets from the start of a heap block, not absolute addresses: the real alignment also depends
// on where the allocator puts the block.
constexpr std::size_t starts[] = {0, 1, 7, 8, 15};
constexpr std::size_t guard = 32; // bytes around a written run, to catch a write past it

// The same seed always gives the same bytes, so a failing length and start can be run again as
// they were. Each byte is the top one of the 32-bit state, because the low bits of such a
// multiply-and-add sequence repeat after short periods.
Bytes noise(std::size_t length, std::uint32_t seed) {
    Bytes bytes(length);
    for (std::uint8_t &byte : bytes) {
        seed = seed * 1664525u + 1013904223u;
        byte = static_cast<std::uint8_t>(seed >> 24);
    }
    return bytes;
}

// The reference for the wide sums. The total is kept in an unsigned and cut to its low byte only
// at the end; 255 bytes of 0xFF make 65025, far from overflowing it.
std::uint8_t plain_sum(const std::uint8_t *bytes, std::size_t length) {
    unsigned sum = 0;
    for (std::size_t i = 0; i < length; ++i) sum += bytes[i];
    return static_cast<std::uint8_t>(sum);
}

// A run read from: `start` bytes into a heap block that ends where the run
// ends, so that under AddressSanitizer a read past it is a finding.
struct Source {
    Bytes block;
    std::size_t start;
    // Points into `block`, so the Source must outlive every use of the pointer. With start and
    // length both 0 the block is empty and the pointer may be null.
    const std::uint8_t *data() const { return block.data() + start; }
};

// The first `start` bytes are 0xEE padding and the run is copied in behind them, so `bytes` stays
// a separate copy to compare with.
Source source_of(const Bytes &bytes, std::size_t start) {
    Source source{Bytes(start, 0xEE), start};
    source.block.insert(source.block.end(), bytes.begin(), bytes.end());
    return source;
}

// A run written to, `start` bytes after a guard and followed by another.
struct Target {
    Bytes buffer;
    std::size_t start, length;
    std::uint8_t fill;
    std::uint8_t *data() { return buffer.data() + guard + start; }
    Bytes run() { return Bytes(data(), data() + length); }
    // Looks at every byte outside the run, the `start` bytes before it included. With start 3 and
    // length 10 the buffer has 77 bytes and indices 35 to 44 are left out. A stray write of the
    // fill value itself would not show.
    bool guards_hold() const {
        for (std::size_t i = 0; i < buffer.size(); ++i)
            if ((i < guard + start || i >= guard + start + length) && buffer[i] != fill) return false;
        return true;
    }
};

Target target_of(std::size_t length, std::size_t start, std::uint8_t fill) {
    return Target{Bytes(guard + start + length + guard, fill), start, length, fill};
}

TEST(ByteSum, MatchesPlainSumAtEveryLengthAndStart) {
    for (const std::size_t start : starts)
        for (std::size_t length = 0; length <= longest_run; ++length) {
            const Source run = source_of(noise(length, static_cast<std::uint32_t>(length)), start);
            ASSERT_EQ(format::byte_sum(run.data(), length), plain_sum(run.data(), length))
                << "length " << length << ", start " << start;
        }
}

TEST(ByteSum, AllOnesWrapsModulo256) {
    const Bytes ones(250, 0xFF);
    // 250 * 255 is 63750, which is 249 * 256 + 6, so the expected sum is 6.
    EXPECT_EQ(format::byte_sum(ones.data(), ones.size()), static_cast<std::uint8_t>(250 * 0xFF));
}

TEST(CopyAndSum, CopiesOnlyTheRunAndSumsItAtEveryTargetAlignment) {
    for (const std::size_t start : starts)
        for (std::size_t target_start = 0; target_start < 16; ++target_start)
            for (std::size_t length = 0; length <= longest_run; ++length) {
                const Bytes source = noise(length, 7 + static_cast<std::uint32_t>(length));
                const Source from = source_of(source, start);
                Target to = target_of(length, target_start, 0x5A);
                const std::uint8_t sum = format::copy_and_sum(to.data(), from.data(), length);
                ASSERT_EQ(sum, plain_sum(source.data(), length)) << "length " << length << ", start " << start;
                // Equality covers the bytes inside the run; the guard check below covers those
                // outside, and neither can stand in for the other.
                ASSERT_EQ(to.run(), source) << "length " << length;
                ASSERT_TRUE(to.guards_hold()) << "length " << length << ", start " << start;
            }
}

TEST(FirstDifference, FindsTheFirstOfTwoDifferencesWhereverTheyLie) {
    for (const std::size_t start : starts)
        for (std::size_t length = 0; length <= longest_run; ++length) {
            const Bytes a = noise(length, 11);
            const Source run_a = source_of(a, start);
            // Equal runs must give the length itself, which for an empty run is 0.
            ASSERT_EQ(format::first_difference(run_a.data(), a.data(), length), length)
                << "alike, length " << length;
            for (std::size_t first = 0; first < length; ++first) {
                Bytes b = a;
                b[first] ^= 0x01;
                // The second difference lies nine bytes on and is left out where the run is too
                // short for it. From 3 it falls at 12, within the same sixteen bytes; from 10 it
                // falls at 19, in the next sixteen. An answer of first + 9 would mean the later
                // one was taken.
                if (first + 9 < length) b[first + 9] ^= 0x80;
                ASSERT_EQ(format::first_difference(run_a.data(), b.data(), length), first)
                    << "length " << length << ", start " << start;
            }
        }
}

struct ChangePattern {
    const char *name;
    std::size_t every; // every such byte differs; 0: none
    // XORed into the chosen bytes. It must not be 0 when `every` is set, or bytes left as they
    // were would be counted as changed.
    std::uint8_t flip;
};

class ReplaceRun : public testing::TestWithParam<ChangePattern> {};

TEST_P(ReplaceRun, CopiesTheNewBytesAndTellsSumsAndChanges) {
    const ChangePattern pattern = GetParam();
    for (const std::size_t start : starts)
        for (std::size_t length = 0; length <= longest_run; ++length) {
            const Bytes old_bytes = noise(length, 3 + static_cast<std::uint32_t>(length));
            Bytes new_bytes = old_bytes;
            std::size_t changed = 0;
            // The test of `every` keeps a step of 0 from looping for ever. `changed` goes up once
            // for each flipped byte: length 20 with every 17 flips bytes 0 and 17 and gives 2.
            for (std::size_t i = 0; pattern.every && i < length; i += pattern.every, ++changed)
                new_bytes[i] ^= pattern.flip;
            const Source old_run = source_of(old_bytes, start);
            // The shifts by 5 and 9 put the three runs at different offsets: start 7 gives 7 for
            // the old bytes, 12 for the new and 0 for the target.
            const Source new_run = source_of(new_bytes, (start + 5) % 16);
            Target to = target_of(length, (start + 9) % 16, 0x3C);
            const format::RunChange change = format::replace_run(to.data(), old_run.data(), new_run.data(), length);
            ASSERT_EQ(change.old_sum, plain_sum(old_bytes.data(), length)) << "length " << length;
            ASSERT_EQ(change.new_sum, plain_sum(new_bytes.data(), length)) << "length " << length;
            ASSERT_EQ(change.changed, changed) << "length " << length << ", start " << start;
            ASSERT_EQ(to.run(), new_bytes) << "length " << length;
            ASSERT_TRUE(to.guards_hold()) << "length " << length << ", start " << start;
        }
}

// Seventeen is one more than sixteen, so its changes at 0, 17, 34 and so on move one place further
// along in each sixteen-byte step.
INSTANTIATE_TEST_SUITE_P(Patterns, ReplaceRun,
                         testing::Values(ChangePattern{"none", 0, 0}, ChangePattern{"every_byte", 1, 0xFF},
                                         ChangePattern{"every_other", 2, 0x01},
                                         ChangePattern{"every_third", 3, 0x80},
                                         ChangePattern{"every_seventeenth", 17, 0x10}),
                         [](const testing::TestParamInfo<ChangePattern> &info) {
                             // GoogleTest needs these suffixes unique and made of letters, digits
                             // and underscores only.
                             return std::string(info.param.name);
                         });

// The checksum's worked examples are in format_test; this holds it, built
// on the wide sum, to the plain one's complement of the byte sum at every
// data length a record can have.
TEST(RecordChecksum, MatchesOnesComplementOfPlainSumAtEveryLength) {
    // These four bytes add up to 0x173, so the sum passes one byte before the count and data are
    // added.
    const Bytes address = {0x00, 0x01, 0x7F, 0xF3};
    for (std::size_t length = 0; length <= format::largest_data_length; ++length) {
        const Bytes data = noise(length, 99 + static_cast<std::uint32_t>(length));
        const auto count = static_cast<std::uint8_t>(length + format::record_count_overhead);
        // The additions are done in int and the cast keeps the low byte. The complement below is
        // cast again because ~ also widens its operand to int.
        const std::uint8_t sum =
            static_cast<std::uint8_t>(count + plain_sum(address.data(), 4) + plain_sum(data.data(), length));
        ASSERT_EQ(format::record_checksum(count, address.data(), data.data(), length),
                  static_cast<std::uint8_t>(~sum))
            << "length " << length;
    }
}

} // namespace
