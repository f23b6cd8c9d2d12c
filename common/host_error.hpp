#pragma once
#include <string>
#include <string_view>

namespace common {

// The error-stop code for a host error met while working on `path`.
int error_code_for(int host_error, std::string_view path);

std::string host_error_text(int host_error);

} // namespace common
