#pragma once
// The wait for a key at the end of a run that has a console window of its
// own: started from Explorer, or by dropping a file on the program, the
// window would close before its last lines could be read.
// end_pause_${platform}.cpp holds each host's half.
#include <string_view>

namespace host {

// What the host can tell of the console a program runs on.
struct ConsoleState {
    // On the program's console, itself included; 0 when the host has no
    // console or cannot tell.
    unsigned long console_processes = 0;
    bool input_is_console = false;
    bool pause_turned_off = false; // UNMINT_REMINT_NO_PAUSE is set
};

// A program alone on its console, and only when that console is where
// its keys come from, was started from Explorer (a double click, or files
// dropped on it): a prompt (cmd) shares the console, a pipe, a file or a
// scheduled task is no console, and a new console of a script's `start` is
// alone but, given input, reads it from elsewhere.
bool has_console_of_its_own(const ConsoleState &state);
// Such a program waits, unless the wait is turned off.
bool waits_before_closing(const ConsoleState &state);

// The line that says so, on standard error after the program's name.
constexpr std::string_view close_prompt = "press any key to close this window";

// Waits for a key when waits_before_closing says so; the run's exit code
// stands whatever the key.
void pause_before_closing();

// What the host tells of its console when called: no console of a
// program's own where the host has none of that kind, though standard
// input may still be a terminal.
ConsoleState console_state();

} // namespace host
