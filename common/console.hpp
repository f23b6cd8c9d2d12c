#pragma once
#include <string_view>

namespace common {

extern const char line_end[];

// One whole line to standard output; a failed write is an error stop.
void console_line(std::string_view text);

// Raw writes for the error stop itself; false when the write failed.
bool write_standard_output(std::string_view text);
bool write_standard_error(std::string_view text);

void start_console();

} // namespace common
