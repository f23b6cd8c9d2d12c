#include "host/end_pause.hpp"

namespace host {

bool has_console_of_its_own(const ConsoleState &state) {
    return state.console_processes == 1 && state.input_is_console;
}

bool waits_before_closing(const ConsoleState &state) {
    return has_console_of_its_own(state) && !state.pause_turned_off;
}

} // namespace host
