#pragma once
#include <string>
#include <vector>

namespace common {

// The program's arguments after its name, exactly as the host passed them
// and as UTF-8: no length cut, so a long name never turns silently into
// another one.
std::vector<std::string> command_line_arguments(int argc, char **argv);

// A missing argument is empty.
inline std::string argument(const std::vector<std::string> &arguments, std::size_t index) {
    return index < arguments.size() ? arguments[index] : std::string();
}

} // namespace common
