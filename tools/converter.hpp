#pragma once
// What both converters share: one file or standard input in, the whole of
// it judged before a byte goes out, so a file they refuse leaves no
// half-converted output behind, and one refusal reported once. The output
// goes to standard output, or with -o to a file written beside its name
// and put in place once whole.
#include "program/breaks.hpp"
#include "program/file_system.hpp"
#include "program/options.hpp"

#include <string>
#include <string_view>
#include <vector>

namespace converter {

// Why the run ends without output.
struct Refusal {
    std::string subject; // a file, or empty
    std::string reason;
};

[[noreturn]] void refuse(const std::string &subject, const std::string &reason);

// What a conversion makes of the bytes of the input called `name`; it
// refuses what it cannot convert. `note` gets a line for standard error
// about what the output does not carry, or stays empty.
using Convert = std::string (*)(const std::string &input, const std::string &name, std::string &note);

// The standard streams, byte for byte: the host's in the converters' mains.
class Streams {
  public:
    // Standard input to its end; a failed read is an error stop.
    virtual std::string read_input() = 0;
    // The bytes unchanged; a failed write is an error stop.
    virtual void write_output(std::string_view bytes) = 0;
    // One line of text to standard output, with the host's line end.
    virtual void line(std::string_view text) = 0;
    // One line on standard error: "program: subject: text", or without the
    // subject when it is empty.
    virtual void note(std::string_view subject, std::string_view text) = 0;

  protected:
    ~Streams() = default;
};

struct Converter {
    const char *program;
    const char *usage;
    Convert convert;
};

// A converter's whole run from its arguments: help (-h, --help, the host's
// own spelling) and version (-V, --version) first, then "-o FILE" and one
// input file, or none for standard input, with "--" before names that
// start with "-". Returns the exit code: 0, or 1 after the refusal's one
// line on standard error, with nothing written. `breaks` end the run at
// once; one that comes while the output file is written removes it.
int run_converter(const std::vector<std::string> &arguments, program::FileSystem &files, Streams &streams,
                  program::Breaks &breaks, program::HostSpellings host, const Converter &converter);

} // namespace converter
