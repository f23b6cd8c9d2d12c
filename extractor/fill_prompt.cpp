#include "extractor/fill_prompt.hpp"

#include "common/console.hpp"
#include "common/error_stop.hpp"
#include "common/keyboard.hpp"

#include <cstdlib>
#include <string>

namespace extractor {

std::uint8_t ask_fill_byte() {
    common::console_line("Input : 1 - 00");
    common::console_line("        2 - FF");
    common::console_line("        Q - Quit");
    common::Keyboard keyboard;
    std::uint8_t key = 0;
    while (keyboard.next_key(key)) {
        switch (key) {
        case '1': return 0x00;
        case '2': return 0xFF;
        case 'Q':
        case 'q': std::exit(0);
        default: break;
        }
    }
    common::write_standard_error(std::string(common::program_name()) +
                                 ": no fill byte chosen before the end of input" + common::line_end);
    std::exit(1);
}

} // namespace extractor
