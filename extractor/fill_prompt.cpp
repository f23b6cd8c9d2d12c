#include "extractor/fill_prompt.hpp"

#include "common/console.hpp"
#include "common/error_stop.hpp"
#include "common/keyboard.hpp"

#include <cstdlib>

namespace extractor {

namespace {

// The deciding key, or 0 at the end of input. The keyboard is given back
// before the caller acts on it, since exit() would skip its restoring.
std::uint8_t wait_for_deciding_key() {
    common::Keyboard keyboard;
    std::uint8_t key = 0;
    while (keyboard.next_key(key))
        if (key == '1' || key == '2' || key == 'Q' || key == 'q') return key;
    return 0;
}

} // namespace

std::uint8_t ask_fill_byte() {
    common::console_line("Input : 1 - 00");
    common::console_line("        2 - FF");
    common::console_line("        Q - Quit");
    switch (wait_for_deciding_key()) {
    case '1': return 0x00;
    case '2': return 0xFF;
    case 0: common::tell_on_standard_error("", "no fill byte chosen before the end of input"); std::exit(1);
    default: std::exit(0);
    }
}

} // namespace extractor
