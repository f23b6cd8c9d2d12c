#include "host/console.hpp"

#include "host/host_error.hpp"
#include "host/signals_posix.hpp"

#include <cerrno>
#include <string>
#include <unistd.h>

namespace host {

using program::Operation;
using program::Role;

namespace {

bool write_whole(int fd, std::string_view text, int &failure) {
    const StreamWrite under_way;
    while (!text.empty()) {
        const ssize_t done = ::write(fd, text.data(), text.size());
        if (done < 0) {
            if (errno == EINTR) continue;
            failure = errno;
            return false;
        }
        text.remove_prefix(static_cast<std::size_t>(done));
    }
    return true;
}

} // namespace

void start_console() {}

void console_line(std::string_view text) {
    std::string line(text);
    line += line_end;
    int failure = 0;
    if (!write_whole(STDOUT_FILENO, line, failure))
        host_error_stop(failure, Role::console, Operation::write, "standard output");
}

bool write_standard_output(std::string_view text) {
    int failure = 0;
    return write_whole(STDOUT_FILENO, text, failure);
}

bool write_standard_error(std::string_view text) {
    int failure = 0;
    return write_whole(STDERR_FILENO, text, failure);
}

std::string read_standard_input() {
    std::string bytes;
    char block[1 << 16];
    for (;;) {
        const ssize_t got = ::read(STDIN_FILENO, block, sizeof block);
        // Only zero ends the input; a block that is merely short, as pipes often give, is appended
        // and reading goes on.
        if (got == 0) return bytes;
        if (got < 0) {
            if (errno == EINTR) continue;
            host_error_stop(errno, Role::record_file, Operation::read, "standard input");
        }
        bytes.append(block, static_cast<std::size_t>(got));
    }
}

void write_standard_output_bytes(std::string_view bytes) {
    int failure = 0;
    if (!write_whole(STDOUT_FILENO, bytes, failure))
        host_error_stop(failure, Role::console, Operation::write, "standard output");
}

} // namespace host
