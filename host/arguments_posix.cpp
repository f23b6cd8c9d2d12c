#include "host/arguments.hpp"

namespace host {

std::vector<std::string> command_line_arguments(int argc, char **argv) {
    return argc > 1 ? std::vector<std::string>(argv + 1, argv + argc) : std::vector<std::string>();
}

// "/?" names a file here.
program::HostSpellings host_spellings() { return {}; }

} // namespace host
