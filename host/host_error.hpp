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
// The reason an error stop gives on `subject`: the system's text, and
// where another program holds the file, or the name is a device's, what
// to do about it.
std::string host_error_reason(int host_error, std::string_view subject);

// Why the host refused a write that `stop` ended with, where it can tell;
// none on hosts whose reasons say enough.
program::WriteRefusal write_refusal_of(const program::ErrorStop &stop) noexcept;

// The error stop for a host error, with the system's reason.
[[noreturn]] void host_error_stop(int host_error, program::Role role, program::Operation operation,
                                  std::string_view subject);

} // namespace host
