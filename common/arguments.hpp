#pragma once
#include <string>

namespace common {

// Arguments exactly as the host passed them: no length cut, so a long name
// never turns silently into another one. A missing argument is empty.
inline std::string argument(int argc, char **argv, int index) {
    return index < argc ? std::string(argv[index]) : std::string();
}

} // namespace common
