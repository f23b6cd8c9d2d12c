#include "program/options.hpp"

namespace program {

Options parse_options(const std::vector<std::string> &arguments, bool takes_fill) {
    Options options;
    bool ended = false;
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        const std::string &argument = arguments[i];
        if (ended) {
            options.positional.push_back(argument);
        } else if (argument == "--") {
            ended = true;
        } else if (argument == "-h" || argument == "--help") {
            options.help = true;
        } else if (argument == "-V" || argument == "--version") {
            options.version = true;
        } else if (argument == "--strict") {
            options.strict = true;
        } else if (argument == "-o" || (takes_fill && argument == "--fill")) {
            std::optional<std::string> &value = argument == "-o" ? options.output : options.fill;
            if (i + 1 == arguments.size()) {
                if (options.mistake.empty()) options.mistake = argument + " needs a value";
            } else {
                value = arguments[++i];
            }
        } else {
            options.positional.push_back(argument);
        }
    }
    if (options.output && options.output->empty() && options.mistake.empty())
        options.mistake = "-o needs a file name";
    return options;
}

} // namespace program
