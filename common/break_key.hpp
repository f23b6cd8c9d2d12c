#pragma once

namespace common {

// From here on the break key (Ctrl-C) ends the program at once with exit
// code 255, as users of these programs have always known it.
void watch_breaks();

// From here on a break, or a request to terminate, is only taken at the
// points that call end_if_break_requested, so the work between two such
// points is never cut in half.
void defer_breaks();

// Ends the program if a break came while deferred: exit code 255 for the
// break key, the signal's own end for the others.
void end_if_break_requested();

} // namespace common
