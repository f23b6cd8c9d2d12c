#include "host/line_end.hpp"

namespace host {

const char line_end[] = "\n";

} // namespace host
