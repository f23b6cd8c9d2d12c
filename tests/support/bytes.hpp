#pragma once
// Small byte-building helpers shared by the tests.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <vector>

namespace test_support {

inline std::vector<std::uint8_t> joined(std::initializer_list<std::vector<std::uint8_t>> parts) {
    std::vector<std::uint8_t> out;
    for (const auto &part : parts) out.insert(out.end(), part.begin(), part.end());
    return out;
}

// The first `length` bytes, or all of them when there are fewer.
inline std::vector<std::uint8_t> first_bytes(const std::vector<std::uint8_t> &bytes, std::size_t length) {
    return std::vector<std::uint8_t>(bytes.begin(),
                                     bytes.begin() + static_cast<std::ptrdiff_t>(std::min(length, bytes.size())));
}

// first, first + 1, ... wrapping at 256.
inline std::vector<std::uint8_t> counting(std::size_t length, std::uint8_t first = 0) {
    std::vector<std::uint8_t> bytes(length);
    for (std::size_t i = 0; i < length; ++i) bytes[i] = static_cast<std::uint8_t>(first + i);
    return bytes;
}

} // namespace test_support
