#include "host/line_end.hpp"

namespace host {

const char line_end[] = "\r\n";

} // namespace host
