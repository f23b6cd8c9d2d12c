#pragma once
// Standard output and standard error of a console host; console_${platform}.cpp
// holds each host's half.
#include "host/line_end.hpp"
#include "program/screen.hpp"

#include <string>
#include <string_view>
#include <vector>

namespace host {

// Names the program in the standard-error lines and prepares the process:
// the console, and the signals it inherits.
void start_program(const char *program_name);

// Standard output and standard error as a screen.
program::Screen &host_screen();

// One line on standard error: "program: subject: text", or without the
// subject when it is empty.
void tell_on_standard_error(std::string_view subject, std::string_view text);
// That line, line end and all, as it would be written.
std::string standard_error_line(std::string_view subject, std::string_view text);

// `lines` as standard output would hold them, each but the last followed
// by the line end.
std::string lines_text(const std::vector<std::string> &lines);

// One whole line to standard output; a failed write is an error stop.
void console_line(std::string_view text);

// Raw writes; false when the write failed.
bool write_standard_output(std::string_view text);
bool write_standard_error(std::string_view text);

void start_console();

// Standard input to its end and bytes to standard output, each byte as it
// is: never through a text mode that would add or drop one. A failed read
// or write is an error stop naming the stream.
std::string read_standard_input();
void write_standard_output_bytes(std::string_view bytes);

} // namespace host
