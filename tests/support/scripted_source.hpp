#pragma once
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

namespace test_support {

using Bytes = std::vector<std::uint8_t>;

// Hands out `bytes` in reads of the lengths given, then in reads as large
// as asked: short and uneven, as a pipe or a busy disk may give them.
class ScriptedSource {
  public:
    ScriptedSource(const Bytes &bytes, std::vector<std::size_t> reads) : bytes_(bytes), reads_(std::move(reads)) {}
    std::size_t read_some(std::uint8_t *buffer, std::size_t capacity) {
        // A read of 0 would mean the end, so a scripted read takes one byte at least.
        const std::size_t wanted = next_ < reads_.size() ? std::max<std::size_t>(1, reads_[next_++]) : capacity;
        const std::size_t got = std::min({wanted, capacity, bytes_.size() - at_});
        if (got > 0) std::memcpy(buffer, bytes_.data() + at_, got);
        at_ += got;
        return got;
    }

  private:
    const Bytes &bytes_;
    std::vector<std::size_t> reads_;
    std::size_t next_ = 0;
    std::size_t at_ = 0;
};

} // namespace test_support
