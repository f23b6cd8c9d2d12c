#pragma once
// The host's error numbers: host_error_${platform}.cpp maps them onto the
// error stop's codes and gives the system's own reason text.
#include "program/error_stop.hpp"

#include <string>
#include <string_view>

namespace host {

// The error-stop code for a host error met while working on `path`.
int error_code_for(int host_error, std::string_view path);

std::string host_error_text(int host_error);
// The reason an error stop gives: the system's text, and where another
// program holds the file, what to do about it.
std::string host_error_reason(int host_error);

// The error stop for a host error, with the system's reason.
[[noreturn]] void host_error_stop(int host_error, program::Role role, program::Operation operation,
                                  std::string_view subject);

} // namespace host
