#include "host/end_pause.hpp"

namespace host {

// A terminal's window belongs to its shell and stays open after the
// program ends.
void pause_before_closing() {}

} // namespace host
