#include "host/console.hpp"

#include "host/host_error.hpp"
#include "host/signals_win32.hpp"
#include "host/wide_text_win32.hpp"

#include <algorithm>
#include <string>

namespace host {

using program::Operation;
using program::Role;

namespace {

bool output_is_console = false;
bool errors_are_console = false;

// GetConsoleMode succeeds only for a console handle, so its failure marks a file, a pipe or a
// missing stream; the mode itself is not used.
bool is_console(DWORD which) {
    DWORD mode = 0;
    return ::GetConsoleMode(::GetStdHandle(which), &mode) != 0;
}

// A console shows UTF-16 as it is, whatever its code page; anything else
// gets the UTF-8 bytes.
bool write_whole(DWORD which, bool console, std::string_view text, DWORD &failure) {
    const EndingSignalsHeld under_way;
    const HANDLE handle = ::GetStdHandle(which);
    if (console) {
        const std::wstring wide = wide_from_utf8(text);
        std::wstring_view left = wide;
        while (!left.empty()) {
            DWORD done = 0;
            if (!::WriteConsoleW(handle, left.data(), static_cast<DWORD>(left.size()), &done, nullptr)) {
                failure = ::GetLastError();
                return false;
            }
            left.remove_prefix(done);
        }
        return true;
    }
    while (!text.empty()) {
        DWORD done = 0;
        if (!::WriteFile(handle, text.data(), static_cast<DWORD>(text.size()), &done, nullptr)) {
            failure = ::GetLastError();
            return false;
        }
        text.remove_prefix(done);
    }
    return true;
}

} // namespace

void start_console() {
    output_is_console = is_console(STD_OUTPUT_HANDLE);
    errors_are_console = is_console(STD_ERROR_HANDLE);
}

void console_line(std::string_view text) {
    std::string line(text);
    line += line_end;
    DWORD failure = 0;
    if (!write_whole(STD_OUTPUT_HANDLE, output_is_console, line, failure))
        host_error_stop(static_cast<int>(failure), Role::console, Operation::write, "standard output");
}

bool write_standard_output(std::string_view text) {
    DWORD failure = 0;
    return write_whole(STD_OUTPUT_HANDLE, output_is_console, text, failure);
}

bool write_standard_error(std::string_view text) {
    DWORD failure = 0;
    return write_whole(STD_ERROR_HANDLE, errors_are_console, text, failure);
}

// ReadFile and WriteFile take the bytes as they are; only the C runtime's
// streams would turn LF into CR LF and stop at a 0x1A.
std::string read_standard_input() {
    const HANDLE input = ::GetStdHandle(STD_INPUT_HANDLE);
    std::string bytes;
    char block[1 << 16];
    for (;;) {
        DWORD got = 0;
        if (!::ReadFile(input, block, sizeof block, &got, nullptr)) {
            // The writer of a pipe closed its end: that is the end of input.
            if (::GetLastError() == ERROR_BROKEN_PIPE) return bytes;
            host_error_stop(static_cast<int>(::GetLastError()), Role::record_file, Operation::read,
                            "standard input");
        }
        // A file ends with a read that succeeds and gives no bytes, unlike the closed pipe above,
        // which ends with an error.
        if (got == 0) return bytes;
        bytes.append(block, got);
    }
}

// Goes past write_whole and its console branch: these bytes need not be UTF-8, and a conversion to
// UTF-16 could change them.
void write_standard_output_bytes(std::string_view bytes) {
    const HANDLE handle = ::GetStdHandle(STD_OUTPUT_HANDLE);
    while (!bytes.empty()) {
        DWORD done = 0;
        // The size parameter has 32 bits, and the cast would cut a larger size down. With at most
        // 1 GiB asked for in a call, 5 GiB takes at least five rounds.
        if (!::WriteFile(handle, bytes.data(), static_cast<DWORD>(std::min<std::size_t>(bytes.size(), 1u << 30)),
                         &done, nullptr))
            host_error_stop(static_cast<int>(::GetLastError()), Role::console, Operation::write, "standard output");
        bytes.remove_prefix(done);
    }
}

} // namespace host
