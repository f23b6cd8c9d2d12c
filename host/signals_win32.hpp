#pragma once
// What the Windows host's files need of its console events beyond
// host/signals.hpp.

namespace host {

// While one lives, the console's close, logoff and shutdown events wait
// before they remove the temporary file of clean_up_on_signal: it is being
// put in place, and an event that comes meanwhile then finds it in place,
// and leaves it. The same thread may take it again, as
// no_clean_up_on_signal does.
class CleanUpHeldOff {
  public:
    CleanUpHeldOff();
    ~CleanUpHeldOff();
    CleanUpHeldOff(const CleanUpHeldOff &) = delete;
    CleanUpHeldOff &operator=(const CleanUpHeldOff &) = delete;
};

} // namespace host
