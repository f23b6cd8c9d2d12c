#pragma once

namespace common {

// From here on a break (Ctrl-C) or a request to terminate is only taken at
// the points that call end_if_break_requested, so the work between two such
// points is never cut in half.
void defer_breaks();

// Ends the program if a break came: exit code 255 for the break key, the
// signal's own end for the others.
void end_if_break_requested();

} // namespace common
