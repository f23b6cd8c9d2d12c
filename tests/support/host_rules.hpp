#pragma once
// What only a POSIX host lets the programs meet, so that a test of it can
// say why it does not run with Windows programs (config::windows_programs).
#include "tests/support/test_config.hpp"

#include <string>

namespace test_support {

// Why a Windows program cannot be given a file of this name (which may
// hold folders, '/' separating them); "" when it can. Windows forbids
// control bytes and " * : < > ? | in a name, takes '\' as a separator,
// and passes arguments as UTF-16, which bytes that are not UTF-8 do not
// survive.
inline std::string why_windows_cannot_name(const std::string &name) {
    std::size_t i = 0;
    while (i < name.size()) {
        const auto byte = static_cast<unsigned char>(name[i]);
        if (byte < 0x20) return "Windows forbids control bytes in a file name";
        if (std::string("\"*:<>?|").find(static_cast<char>(byte)) != std::string::npos)
            return std::string("Windows forbids ") + static_cast<char>(byte) + " in a file name";
        if (byte == '\\') return "on Windows \\ separates folders; on POSIX it is a plain character";
        std::size_t length = 0; // of the UTF-8 sequence this byte starts
        if (byte < 0x80)
            length = 1;
        else if (byte >= 0xC2 && byte < 0xE0)
            length = 2;
        else if (byte >= 0xE0 && byte < 0xF0)
            length = 3;
        else if (byte >= 0xF0 && byte < 0xF5)
            length = 4;
        if (length == 0 || i + length > name.size()) return "a Windows program's arguments hold only UTF-8 names";
        for (std::size_t k = 1; k < length; ++k)
            if ((static_cast<unsigned char>(name[i + k]) & 0xC0) != 0x80)
                return "a Windows program's arguments hold only UTF-8 names";
        i += length;
    }
    return "";
}

// The full name Explorer passes a Windows program for `path`, a full
// POSIX path: under Wine, the drive that is the host's root, and
// backslashes; a POSIX program gets `path` as it is.
inline std::string as_dropped(const std::string &path) {
    if (!config::windows_programs) return path;
    std::string name = "Z:" + path;
    for (char &c : name)
        if (c == '/') c = '\\';
    return name;
}

} // namespace test_support
