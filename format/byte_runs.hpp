#pragma once
// Sums and compares of runs of bytes, sixteen at a time. Every record of a
// walk passes through them, so the cost per record is a few instructions
// per sixteen bytes, without a byte-by-byte loop at the end of the run:
// the last sixteen bytes are read once more, with those already counted
// masked off. Nothing outside the run is read or written. They use the
// vector type of GCC and clang, which both offer on every target (as
// plain bytes where a target has no vectors): a plain loop leaves the
// width to the optimiser and ends in a byte-by-byte tail.

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace format {

namespace byte_lanes {

constexpr std::size_t width = 16;
typedef std::uint8_t Lanes __attribute__((vector_size(width)));

inline Lanes load(const std::uint8_t *at) {
    Lanes lanes;
    std::memcpy(&lanes, at, width);
    return lanes;
}

// Lane i of keep_last(n) is all ones when i >= width - n: the last n
// lanes of a window.
inline Lanes keep_last(std::size_t n) {
    static constexpr std::uint8_t table[2 * width] = {
        0,    0,    0,    0,    0,    0,    0,    0,    0,    0,    0,    0,    0,    0,    0,    0,
        0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
    return load(table + n);
}

// Adds up the lanes, each taken modulo 256.
inline std::uint8_t total(Lanes lanes) {
    std::uint8_t sum = 0;
    for (std::size_t i = 0; i < width; ++i) sum = static_cast<std::uint8_t>(sum + lanes[i]);
    return sum;
}

} // namespace byte_lanes

// The sum of `length` bytes, modulo 256.
inline std::uint8_t byte_sum(const std::uint8_t *bytes, std::size_t length) {
    using namespace byte_lanes;
    if (length < width) {
        std::uint8_t sum = 0;
        for (std::size_t i = 0; i < length; ++i) sum = static_cast<std::uint8_t>(sum + bytes[i]);
        return sum;
    }
    Lanes sum{}, other{};
    std::size_t at = 0;
    for (; at + 2 * width <= length; at += 2 * width) {
        sum += load(bytes + at);
        other += load(bytes + at + width);
    }
    if (at + width <= length) {
        sum += load(bytes + at);
        at += width;
    }
    sum += other + (load(bytes + length - width) & keep_last(length - at));
    return total(sum);
}

// Copies `length` bytes from `from` to `to`, which do not overlap, and
// returns their sum modulo 256: one pass over them, where a copy and a sum
// would read them twice, and without the slow start a short string move
// has on some processors.
inline std::uint8_t copy_and_sum(std::uint8_t *to, const std::uint8_t *from, std::size_t length) {
    using namespace byte_lanes;
    if (length < width) {
        std::uint8_t sum = 0;
        for (std::size_t i = 0; i < length; ++i) sum = static_cast<std::uint8_t>(sum + (to[i] = from[i]));
        return sum;
    }
    const auto copy = [&](std::size_t at) {
        const Lanes lanes = load(from + at);
        std::memcpy(to + at, &lanes, width);
        return lanes;
    };
    Lanes sum{}, other{};
    std::size_t at = 0;
    for (; at + 2 * width <= length; at += 2 * width) {
        sum += copy(at);
        other += copy(at + width);
    }
    if (at + width <= length) {
        sum += copy(at);
        at += width;
    }
    // The last window again: its first bytes are copied twice, alike.
    sum += other + (copy(length - width) & keep_last(length - at));
    return total(sum);
}

// How many of the first `length` bytes of `a` and `b` are alike before the
// first that differ: `length` when all are. Thirty-two bytes are compared
// at a time, then words of eight, then single bytes.
inline std::size_t first_difference(const std::uint8_t *a, const std::uint8_t *b, std::size_t length) {
    using namespace byte_lanes;
    constexpr std::size_t word = 8;
    std::size_t at = 0;
    for (; at + 2 * width <= length; at += 2 * width) {
        const Lanes differ = (load(a + at) ^ load(b + at)) | (load(a + at + width) ^ load(b + at + width));
        std::uint64_t halves[2];
        std::memcpy(halves, &differ, width);
        if ((halves[0] | halves[1]) != 0) break;
    }
    while (at + word <= length && std::memcmp(a + at, b + at, word) == 0) at += word;
    while (at < length && a[at] == b[at]) ++at;
    return at;
}

// What replacing a run of bytes by another changes.
struct RunChange {
    std::uint8_t old_sum = 0, new_sum = 0; // modulo 256
    std::size_t changed = 0;               // bytes that differ
};

// Copies `length` bytes of `new_bytes` to `to`, which overlaps neither
// run, and tells what they change against `old_bytes`, in one pass over
// both. `length` is at most 255, as the count is kept in bytes (a
// record's data is shorter).
inline RunChange replace_run(std::uint8_t *to, const std::uint8_t *old_bytes, const std::uint8_t *new_bytes,
                             std::size_t length) {
    using namespace byte_lanes;
    RunChange change;
    if (length < width) {
        for (std::size_t i = 0; i < length; ++i) {
            change.old_sum = static_cast<std::uint8_t>(change.old_sum + old_bytes[i]);
            change.new_sum = static_cast<std::uint8_t>(change.new_sum + (to[i] = new_bytes[i]));
            change.changed += old_bytes[i] != new_bytes[i];
        }
        return change;
    }
    // A lane of a comparison is all ones where it holds: subtracting it
    // counts one alike byte.
    Lanes old_sum{}, new_sum{}, alike{};
    const auto take = [&](std::size_t at, Lanes keep) {
        const Lanes old_lanes = load(old_bytes + at), new_lanes = load(new_bytes + at);
        std::memcpy(to + at, &new_lanes, width);
        old_sum += old_lanes & keep;
        new_sum += new_lanes & keep;
        alike -= reinterpret_cast<Lanes>(old_lanes == new_lanes) & keep;
    };
    const Lanes all = keep_last(width);
    std::size_t at = 0;
    for (; at + width <= length; at += width) take(at, all);
    // The last window again, counting only the bytes not yet counted.
    take(length - width, keep_last(length - at));
    change.old_sum = total(old_sum);
    change.new_sum = total(new_sum);
    change.changed = length - total(alike);
    return change;
}

} // namespace format
