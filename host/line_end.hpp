#pragma once

namespace host {

// How this host ends a line of text: "\n", or "\r\n" on Windows.
extern const char line_end[];

} // namespace host
