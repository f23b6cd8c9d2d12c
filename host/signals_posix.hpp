#pragma once
// What the POSIX host's files need of its signals beyond host/signals.hpp.

#include <signal.h>

namespace host {

// The signal's own end, or stop: its default action, unblocked. Safe in a
// signal handler.
void raise_with_default_action(int signal_number);

// While one lives, the signals that end the program at once wait, so that
// a temporary file made meanwhile is handed to clean_up_on_signal before
// one of them can come and leave the file behind.
class EndingSignalsHeld {
  public:
    EndingSignalsHeld();
    ~EndingSignalsHeld();
    EndingSignalsHeld(const EndingSignalsHeld &) = delete;
    EndingSignalsHeld &operator=(const EndingSignalsHeld &) = delete;

  private:
    sigset_t before_;
};

} // namespace host
