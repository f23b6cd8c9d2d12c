#pragma once
#include "program/key_source.hpp"

#include <cstddef>
#include <cstdint>

namespace host {

// Single keys for a one-key prompt. From a terminal, keys come without echo
// and without waiting for Enter, and a key that sends an escape sequence
// (arrows, function keys, Alt combinations) is swallowed whole, so no byte
// inside it can act as a key. From anything else, every byte is a key.
// While a Keyboard lives, the break key ends the program with "^C" and
// exit code 255, and every end restores the terminal as it was found.
class Keyboard final : public program::KeySource {
  public:
    Keyboard();
    ~Keyboard() override;
    Keyboard(const Keyboard &) = delete;
    Keyboard &operator=(const Keyboard &) = delete;

    bool next_key(std::uint8_t &key) override;

  private:
    bool fetch(int wait_ms);
    void skip_escape_sequence();

    std::uint8_t buffer_[64];
    std::size_t next_ = 0;
    std::size_t filled_ = 0;
    bool ended_ = false;
};

} // namespace host
