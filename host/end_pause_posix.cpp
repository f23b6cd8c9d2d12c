#include "host/end_pause.hpp"

#include <unistd.h>

namespace host {

// No console here is a window of a program's own: a terminal's belongs
// to its shell.
ConsoleState console_state() {
    ConsoleState state;
    state.input_is_console = ::isatty(STDIN_FILENO) == 1;
    return state;
}

// A terminal's window belongs to its shell and stays open after the
// program ends.
void pause_before_closing() {}

} // namespace host
