#pragma once
// What both converters share: one file or standard input in, the whole of
// it judged before a byte goes out, so a file they refuse leaves no
// half-converted output behind, and one refusal reported once. The output
// goes to standard output, or with -o to a file written beside its name
// and put in place once whole; a file dropped on the program has its
// output written beside it.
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
    // What a dropped file's output is named with, after the input's name
    // up to its last ".", and what it holds, for the line that says so.
    const char *output_extension;
    const char *output_form;
    // For a start without a file or input: how to give one.
    const char *takes_a_file;
};

// What the host tells of the console the converter was started on.
struct StartedOn {
    // Alone on a console whose keys it reads, as Explorer starts it for a
    // double click or a file dropped on it (host::has_console_of_its_own).
    bool console_of_its_own = false;
    // Standard input is a console or a terminal: someone at the keyboard,
    // not a record file.
    bool input_is_console = false;
};

// A converter's whole run from its arguments: help (-h, --help, the host's
// own spelling) and version (-V, --version) first, then "-o FILE" and one
// input file, or none for standard input, with "--" before names that
// start with "-". A file alone, dropped on a program with a console of
// its own, has its output written beside it, an earlier file there with
// other bytes kept first. Without a file, standard input at the keyboard
// is refused rather than waited on. Returns the exit code: 0, or 1 after
// the refusal's line on standard error (with what `refusal_of`, the
// host's, tells of a refused write), with nothing written. `breaks` end
// the run at once; one that comes while the output file is written
// removes it first.
int run_converter(const std::vector<std::string> &arguments, program::FileSystem &files, Streams &streams,
                  program::Breaks &breaks, program::HostSpellings host, const StartedOn &started,
                  program::WriteRefusal (*refusal_of)(const program::ErrorStop &), const Converter &converter);

} // namespace converter
