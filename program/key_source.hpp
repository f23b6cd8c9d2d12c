#pragma once
#include <cstdint>

namespace program {

// Keys one at a time; false at the end of input.
class KeySource {
  public:
    virtual ~KeySource() = default;
    virtual bool next_key(std::uint8_t &key) = 0;
};

} // namespace program
