#pragma once
// What the Windows host's console needs of its console events beyond
// host/signals.hpp.

namespace host {

// While one lives, the console's events (a close, a logoff, a shutdown,
// the break key before breaks are deferred) wait before they do their
// last words and end the program: the host breaks' hold_ending_signals().
// The program's own writes to its streams take it, so that what an event
// writes never lands inside a line. The same thread may take it again.
class EndingSignalsHeld {
  public:
    EndingSignalsHeld();
    ~EndingSignalsHeld();
    EndingSignalsHeld(const EndingSignalsHeld &) = delete;
    EndingSignalsHeld &operator=(const EndingSignalsHeld &) = delete;
};

} // namespace host
