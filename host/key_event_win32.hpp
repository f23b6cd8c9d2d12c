#pragma once
#include <windows.h>

namespace host {

// The character a console key event brings, or 0 when it brings none.
// A key pressed down brings its character; keys without one (arrows,
// function keys, Shift alone) and Alt combinations bring nothing, while
// AltGr, which the console reports as Ctrl and Alt together, types
// characters as usual. A character composed on the numeric pad with Alt
// held comes when Alt is let go.
wchar_t character_of(const KEY_EVENT_RECORD &event);

} // namespace host
