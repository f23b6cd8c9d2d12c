/*
 * Carries failures as exceptions to the edge of the program and turns them there into output and
 * an exit code. error_stop and host_error_stop throw an ErrorStop, which report_early_end catches
 * and hands to report. start_program belongs before them, since its name opens each line on
 * standard error.
 */
#include "common/error_stop.hpp"

#include "common/break_key.hpp"
#include "common/console.hpp"
#include "common/host_error.hpp"

#include <cstdio>
#include <exception>
#include <new>
#include <string>

namespace common {

namespace {

// Only the pointer is kept, so the name must outlive the last message, as a string literal does.
const char *current_program = "";

int report(const ErrorStop &stop) {
    char line[64];
    // The code is padded to three digits, so 5 prints as 005; role and operation follow as four
    // hex digits each.
    const int length = std::snprintf(line, sizeof line, "Runtime error %03d at %04X:%04X.", stop.code,
                                     static_cast<unsigned>(stop.role), static_cast<unsigned>(stop.operation));
    std::string out(line, static_cast<std::size_t>(length));
    out += line_end;
    // The stop is already the failure being reported: a console that fails
    // now has nothing left to tell.
    write_standard_output(out);
    tell_on_standard_error(stop.subject, stop.reason);
    return stop.code;
}

} // namespace

void start_program(const char *name) {
    current_program = name;
    start_console();
    keep_inherited_signals();
}

void error_stop(int error_code, Role role, Operation operation, std::string_view subject, std::string_view reason) {
    // Subject and reason are copied, as the views may point into strings that unwinding destroys.
    throw ErrorStop{error_code, role, operation, std::string(subject), std::string(reason)};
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

// An exception of another type than these three leaves this function again.
int report_early_end(std::exception_ptr end) {
    try {
        std::rethrow_exception(end);
    } catch (const ErrorStop &stop) {
        return report(stop);
    } catch (const std::bad_alloc &) {
        return report({code::out_of_memory, Role::memory, Operation::allocate, "", "Out of memory"});
    } catch (const BreakRequest &request) {
        return end_by_break(request.signal_number);
    }
}

} // namespace common
