#pragma once
#include <string_view>

namespace common {

extern const char line_end[];

// Where a run's lines go: standard output and standard error in the
// programs; tests and fuzz targets keep them.
class Screen {
  public:
    // One whole line of the program's fixed output.
    virtual void line(std::string_view text) = 0;
    // One line on standard error, as tell_on_standard_error writes it.
    virtual void note(std::string_view subject, std::string_view text) = 0;

  protected:
    ~Screen() = default;
};

Screen &host_screen();

// One whole line to standard output; a failed write is an error stop.
void console_line(std::string_view text);

// Raw writes for the error stop itself; false when the write failed.
bool write_standard_output(std::string_view text);
bool write_standard_error(std::string_view text);

void start_console();

} // namespace common
