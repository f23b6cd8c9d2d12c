#include "host/arguments.hpp"

#include "host/command_line_win32.hpp"
#include "host/wide_text_win32.hpp"

namespace host {

namespace {

bool is_blank(wchar_t c) { return c == L' ' || c == L'\t'; }

} // namespace

std::vector<std::wstring> split_command_line(std::wstring_view line) {
    std::size_t at = 0;
    bool quoted = false;
    while (at < line.size() && (quoted || !is_blank(line[at]))) {
        if (line[at] == L'"') quoted = !quoted;
        ++at;
    }
    std::vector<std::wstring> arguments;
    for (;;) {
        while (at < line.size() && is_blank(line[at])) ++at;
        if (at == line.size()) return arguments;
        std::wstring argument;
        quoted = false;
        while (at < line.size() && (quoted || !is_blank(line[at]))) {
            if (line[at] == L'\\') {
                const std::size_t first = at;
                while (at < line.size() && line[at] == L'\\') ++at;
                const std::size_t count = at - first;
                if (at < line.size() && line[at] == L'"') {
                    argument.append(count / 2, L'\\');
                    if (count % 2 == 1) {
                        argument += L'"';
                        ++at;
                    }
                } else {
                    argument.append(count, L'\\');
                }
            } else if (line[at] == L'"') {
                if (quoted && at + 1 < line.size() && line[at + 1] == L'"') {
                    argument += L'"';
                    at += 2;
                } else {
                    quoted = !quoted;
                    ++at;
                }
            } else {
                argument += line[at++];
            }
        }
        arguments.push_back(std::move(argument));
    }
}

// argv is the C runtime's conversion to the ANSI code page, which loses
// every name outside it; the wide command line holds them all.
std::vector<std::string> command_line_arguments(int, char **) {
    std::vector<std::string> arguments;
    for (const std::wstring &wide : split_command_line(::GetCommandLineW()))
        arguments.push_back(utf8_from_wide(wide));
    return arguments;
}

// Windows' own programs take "/?" for help, and no file name can hold "?"
// or "*"; cmd passes a pattern on as it was typed. Its file systems find a
// name in any case.
program::HostSpellings host_spellings() { return {"/?", true, program::NameCase::ignored}; }

} // namespace host
