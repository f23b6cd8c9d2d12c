#pragma once
#include <cstdint>

namespace extractor {

// Shows the fill-byte prompt and waits for 1 (0x00) or 2 (0xFF). Q or q,
// the break key and the end of input end the program here.
std::uint8_t ask_fill_byte();

} // namespace extractor
