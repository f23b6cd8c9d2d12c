#pragma once
// Input handed out as a script says: record bytes in reads of chosen
// lengths, keys for unmint's prompt.
#include "program/key_source.hpp"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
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

// The keys of `keys`, one at a time, then the end of input.
class ScriptedKeys final : public program::KeySource {
  public:
    explicit ScriptedKeys(std::string keys) : keys_(std::move(keys)) {}
    bool next_key(std::uint8_t &key) override {
        if (next_ == keys_.size()) return false;
        key = static_cast<std::uint8_t>(keys_[next_++]);
        return true;
    }

  private:
    std::string keys_;
    std::size_t next_ = 0;
};

} // namespace test_support
