#pragma once
// What the POSIX host's files need of its signals beyond host/signals.hpp.

#include <signal.h>

namespace host {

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
