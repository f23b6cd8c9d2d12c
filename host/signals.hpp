#pragma once
// The signals a run can be ended by (the break key, requests to terminate
// or hang up) and the process state it inherits; signals_${platform}.cpp
// holds each host's half.
#include "program/breaks.hpp"

namespace host {

// Takes the process state the program inherits as it is: a signal that
// was ignored at the start (nohup, `trap ''`, a parent that ignores the
// break key) stays ignored. A write past a file-size limit fails like a
// full disk instead of killing the program.
void keep_inherited_signals();

// Whether the program found this signal ignored when it started.
bool ignored_at_start(int signal_number);

// From here on the break key (Ctrl-C) ends the program at once with exit
// code 255, which users and their scripts expect of it.
void watch_breaks();

// The host's signals as a run's breaks (program::Breaks): the deferred
// breaks, the ending signals held, and what an ending signal does before
// the program ends.
program::Breaks &host_breaks();

// The end of a run that a break request stopped: exit code 255 for the
// break key, the signal's own end for the others.
int end_by_break(int signal_number);

} // namespace host
