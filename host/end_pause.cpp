/*
 * Requires all three conditions, so an unknown process count, 0, never waits.
 */
#include "host/end_pause.hpp"

namespace host {

bool waits_before_closing(const ConsoleState &state) {
    return state.console_processes == 1 && state.input_is_console && !state.pause_turned_off;
}

} // namespace host
