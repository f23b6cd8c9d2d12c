#pragma once
#include <optional>
#include <string>
#include <vector>

namespace program {

// The options both programs take. Only these exact spellings are options,
// and "--" ends them; every other argument is positional exactly as
// before, so file names that start with "-" keep working.
struct Options {
    bool help = false;                 // -h, --help
    bool version = false;              // -V, --version
    bool strict = false;               // --strict
    std::optional<std::string> output; // -o FILE
    std::optional<std::string> fill;   // --fill VALUE, where the program takes it
    std::vector<std::string> positional;
    std::string mistake; // why the options cannot be used; empty when they can
};

Options parse_options(const std::vector<std::string> &arguments, bool takes_fill);

// A missing argument is empty.
inline std::string argument(const std::vector<std::string> &arguments, std::size_t index) {
    return index < arguments.size() ? arguments[index] : std::string();
}

} // namespace program
