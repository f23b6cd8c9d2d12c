#include "program/error_stop.hpp"

#include <cstdio>
#include <exception>
#include <new>
#include <string>

namespace program {

namespace {

int report(const ErrorStop &stop, Screen &screen) {
    char line[64];
    const int length = std::snprintf(line, sizeof line, "Runtime error %03d at %04X:%04X.", stop.code,
                                     static_cast<unsigned>(stop.role), static_cast<unsigned>(stop.operation));
    screen.stop_line(std::string_view(line, static_cast<std::size_t>(length)));
    screen.note(stop.subject, stop.reason);
    return stop.code;
}

} // namespace

void error_stop(int error_code, Role role, Operation operation, std::string_view subject, std::string_view reason) {
    throw ErrorStop{error_code, role, operation, std::string(subject), std::string(reason)};
}

int report_early_end(std::exception_ptr end, Screen &screen, int (*end_by_break)(int signal_number)) {
    try {
        std::rethrow_exception(end);
    } catch (const ErrorStop &stop) {
        return report(stop, screen);
    } catch (const std::bad_alloc &) {
        return report({code::out_of_memory, Role::memory, Operation::allocate, "", "Out of memory"}, screen);
    } catch (const BreakRequest &request) {
        return end_by_break(request.signal_number);
    }
}

} // namespace program
