#pragma once
#include "program/key_source.hpp"
#include "program/screen.hpp"

#include <cstdint>
#include <functional>
#include <memory>

namespace unmint {

enum class PromptEnd { fill_chosen, quit, end_of_input };

struct PromptAnswer {
    PromptEnd end;
    std::uint8_t fill_byte = 0;
};

// Hands out the keys for the prompt; they are given back, and a terminal
// restored, before the prompt returns.
using KeyOpener = std::function<std::unique_ptr<program::KeySource>()>;

// Shows the fill-byte prompt and waits for 1 (0x00), 2 (0xFF) or Q/q.
// Every other key is ignored.
PromptAnswer ask_fill_byte(program::Screen &screen, const KeyOpener &open_keys);

} // namespace unmint
