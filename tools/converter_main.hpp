#pragma once
// A converter's main: the host's arguments, files and standard streams
// handed to its run.
#include "tools/converter.hpp"

namespace converter {

int run_on_host(int argc, char **argv, const Converter &converter);

} // namespace converter
