#pragma once
#include "program/options.hpp"

#include <string>
#include <vector>

namespace host {

// The program's arguments after its name, exactly as the host passed them
// and as UTF-8: no length cut, so a long name never turns silently into
// another one.
std::vector<std::string> command_line_arguments(int argc, char **argv);

// The spellings this host's own programs take beside the options table's.
program::HostSpellings host_spellings();

} // namespace host
