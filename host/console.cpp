#include "host/console.hpp"

#include "host/signals.hpp"
#include "program/names.hpp"

#include <string>

namespace host {

namespace {

// Held as a pointer, not a copy: the characters given to start_program must outlive the last
// standard-error line.
const char *current_program = "";

class HostScreen final : public program::Screen {
  public:
    void line(std::string_view text) override { console_line(text); }
    void note(program::NoteId, std::string_view subject, std::string_view text) override {
        tell_on_standard_error(subject, text);
    }
    // Drops the result of the write, where console_line turns a failed one into an error stop.
    void stop_line(std::string_view text) noexcept override {
        std::string line(text);
        line += line_end;
        write_standard_output(line);
    }
};

} // namespace

void start_program(const char *name) {
    current_program = name;
    start_console();
    keep_inherited_signals();
}

program::Screen &host_screen() {
    static HostScreen host;
    return host;
}

void tell_on_standard_error(std::string_view subject, std::string_view text) {
    write_standard_error(standard_error_line(subject, text));
}

std::string standard_error_line(std::string_view subject, std::string_view text) {
    return current_program + (": " + program::note_text(subject, text)) + line_end;
}

std::string lines_text(const std::vector<std::string> &lines) {
    std::string text;
    for (std::size_t i = 0; i < lines.size(); ++i) text += (i == 0 ? "" : line_end) + lines[i];
    return text;
}

} // namespace host
