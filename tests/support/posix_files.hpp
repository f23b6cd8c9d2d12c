#pragma once
// POSIX-only: file-system entries the portable tests cannot make (links by
// the system call, FIFOs, sockets, modes), for the tests in the posix_tests
// executable, and the skip of a run that could not drop to "nobody".
#include "tests/support/run_program.hpp"

#include <cerrno>
#include <cstring>
#include <stdexcept>
#include <string>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace test_support {

inline void must(bool done, const std::string &what) {
    if (!done) throw std::runtime_error(what + ": " + std::strerror(errno));
}

inline void make_link(const std::string &target, const std::string &path) {
    must(::symlink(target.c_str(), path.c_str()) == 0, "symlink " + path);
}
inline void make_fifo(const std::string &path) { must(::mkfifo(path.c_str(), 0644) == 0, "mkfifo " + path); }
inline void make_folder(const std::string &path) { must(::mkdir(path.c_str(), 0755) == 0, "mkdir " + path); }
inline void set_mode(const std::string &path, mode_t mode) {
    must(::chmod(path.c_str(), mode) == 0, "chmod " + path);
}

// A socket's name in the file system: opening it fails like a FIFO's.
inline void make_socket(const std::string &path) {
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    must(fd >= 0, "socket");
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    must(path.size() < sizeof address.sun_path, "socket name too long " + path);
    std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
    const bool bound = ::bind(fd, reinterpret_cast<const sockaddr *>(&address), sizeof address) == 0;
    ::close(fd);
    must(bound, "bind " + path);
}

} // namespace test_support

// In a test body, after a run with RunOptions::unprivileged: skips the test
// when the program could not be started as "nobody".
#define SKIP_IF_NOT_RUN_UNPRIVILEGED(outcome, options)                                                             \
    do {                                                                                                           \
        if (test_support::not_run_unprivileged(outcome, options))                                                  \
            GTEST_SKIP() << "cannot run the program as nobody here";                                               \
    } while (0)
