#pragma once
// What both converters share: one file or standard input in, the whole of
// it judged before a byte goes out, so a file they refuse leaves no
// half-converted output behind, and one refusal reported once.
#include <string>

namespace converter {

// Why the run ends without output.
struct Refusal {
    std::string subject; // a file, or empty
    std::string reason;
};

[[noreturn]] void refuse(const std::string &subject, const std::string &reason);

// What a conversion makes of the bytes of the input called `name`; it
// refuses what it cannot convert.
using Convert = std::string (*)(const std::string &input, const std::string &name);

// A converter's whole run from its arguments: help (-h, --help, the host's
// own spelling), version (-V, --version), "--", then one file or none for
// standard input, converted to standard output. Returns the exit code: 0,
// or 1 after the refusal's one line on standard error.
int run_converter(int argc, char **argv, const char *program, const char *usage, Convert convert);

} // namespace converter
