#include "tools/converter.hpp"

#include "host/arguments.hpp"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>
#include <string_view>
#include <vector>

namespace converter {

namespace {

std::string read_all(std::FILE *in, const std::string &name) {
    std::string bytes;
    const std::unique_ptr<char[]> block(new char[1 << 16]);
    std::size_t got;
    while ((got = std::fread(block.get(), 1, 1 << 16, in)) > 0) bytes.append(block.get(), got);
    if (std::ferror(in)) refuse(name, std::strerror(errno));
    return bytes;
}

std::string read_file(const std::string &name) {
    const std::unique_ptr<std::FILE, int (*)(std::FILE *)> in(std::fopen(name.c_str(), "rb"), std::fclose);
    if (!in) refuse(name, std::strerror(errno));
    return read_all(in.get(), name);
}

void write_standard_output(const std::string &bytes) {
    if (std::fwrite(bytes.data(), 1, bytes.size(), stdout) != bytes.size() || std::fflush(stdout) != 0)
        refuse("standard output", std::strerror(errno));
}

bool asks_for_help(const std::string &argument) {
    const std::string_view host_help = host::host_spellings().help;
    return argument == "-h" || argument == "--help" || (!host_help.empty() && argument == host_help);
}

int run(std::vector<std::string> arguments, const char *program, const char *usage, Convert convert) {
    if (!arguments.empty() && asks_for_help(arguments[0])) {
        write_standard_output(std::string(usage) + "\n");
        return 0;
    }
    if (!arguments.empty() && (arguments[0] == "-V" || arguments[0] == "--version")) {
        write_standard_output(std::string(program) + " " UNMINT_REMINT_VERSION "\n");
        return 0;
    }
    if (!arguments.empty() && arguments[0] == "--") arguments.erase(arguments.begin());
    if (arguments.size() > 1) refuse("", std::string("takes one file; ") + usage);
    const std::string name = arguments.empty() ? "standard input" : arguments[0];
    std::string output;
    try {
        output = convert(arguments.empty() ? read_all(stdin, name) : read_file(name), name);
    } catch (const std::bad_alloc &) {
        refuse(name, "too large to convert in memory");
    }
    write_standard_output(output);
    return 0;
}

} // namespace

void refuse(const std::string &subject, const std::string &reason) { throw Refusal{subject, reason}; }

int run_converter(int argc, char **argv, const char *program, const char *usage, Convert convert) {
    try {
        return run(std::vector<std::string>(argv + 1, argv + argc), program, usage, convert);
    } catch (const Refusal &refusal) {
        std::fprintf(stderr, "%s: %s%s%s\n", program, refusal.subject.c_str(), refusal.subject.empty() ? "" : ": ",
                     refusal.reason.c_str());
        return 1;
    }
}

} // namespace converter
