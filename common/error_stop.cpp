#include "common/error_stop.hpp"

#include "common/console.hpp"
#include "common/host_error.hpp"

#include <cstdio>
#include <cstdlib>
#include <string>

namespace common {

namespace {
const char *current_program = "";
}

void start_program(const char *name) {
    current_program = name;
    start_console();
}

void error_stop(int error_code, Role role, Operation operation, std::string_view subject, std::string_view reason) {
    char line[64];
    int length = std::snprintf(line, sizeof line, "Runtime error %03d at %04X:%04X.", error_code,
                               static_cast<unsigned>(role), static_cast<unsigned>(operation));
    std::string out(line, static_cast<std::size_t>(length));
    out += line_end;
    // The stop is already the failure being reported: a console that fails
    // now has nothing left to tell.
    write_standard_output(out);

    tell_on_standard_error(subject, reason);
    std::exit(error_code);
}

void tell_on_standard_error(std::string_view subject, std::string_view text) {
    std::string note = current_program;
    note += ": ";
    if (!subject.empty()) {
        note += subject;
        note += ": ";
    }
    note += text;
    note += line_end;
    write_standard_error(note);
}

void host_error_stop(int host_error, Role role, Operation operation, std::string_view subject) {
    error_stop(error_code_for(host_error, subject), role, operation, subject, host_error_text(host_error));
}

} // namespace common
