#pragma once
// What the POSIX host's files and console need of its signals beyond
// host/signals.hpp.

#include <signal.h>

namespace host {

// The signal's own end, or stop: its default action, unblocked. Safe in a
// signal handler.
void raise_with_default_action(int signal_number);

// While one lives, the signals that end the program at once wait: the
// host breaks' hold_ending_signals().
class EndingSignalsHeld {
  public:
    EndingSignalsHeld();
    ~EndingSignalsHeld();
    EndingSignalsHeld(const EndingSignalsHeld &) = delete;
    EndingSignalsHeld &operator=(const EndingSignalsHeld &) = delete;
};

// While one lives, a write to standard output or standard error is under
// way: an ending signal that comes meanwhile waits for its end, then ends
// the program, so that what it writes never lands inside a line.
class StreamWrite {
  public:
    StreamWrite();
    ~StreamWrite();
    StreamWrite(const StreamWrite &) = delete;
    StreamWrite &operator=(const StreamWrite &) = delete;
};

} // namespace host
