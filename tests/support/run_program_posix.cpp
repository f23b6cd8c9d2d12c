// The POSIX half of tests/support/run_program.hpp: starting a program with
// fork and exec, its standard streams on pipes, and following it from a
// thread of its own when it is to stop at a system call.
#include "tests/support/run_program.hpp"
#include "tests/support/system_call_stop.hpp"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <exception>
#include <fcntl.h>
#include <filesystem>
#include <future>
#include <grp.h>
#include <optional>
#include <poll.h>
#include <pwd.h>
#include <stdexcept>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <time.h>
#include <unistd.h>

namespace test_support {

namespace {

void fail(const std::string &what) { throw std::runtime_error(what + ": " + std::strerror(errno)); }

// The program to run for RunOptions::unprivileged: when the tests run as
// root, a copy of `built` in a folder that "nobody" can reach; otherwise
// `built` itself.
std::string program_for(const std::string &built, bool unprivileged) {
    if (!unprivileged || ::geteuid() != 0) return built;
    static TempFolder reachable;
    if (::chmod(reachable.path().c_str(), 0755) != 0) fail("chmod " + reachable.path());
    const std::string copy = reachable / std::filesystem::path(built).filename().string();
    if (!file_exists(copy)) std::filesystem::copy_file(built, copy);
    if (::chmod(copy.c_str(), 0755) != 0) fail("chmod " + copy);
    return copy;
}

std::vector<char *> pointers_to(std::vector<std::string> &words) {
    std::vector<char *> pointers;
    for (auto &word : words) pointers.push_back(word.data());
    pointers.push_back(nullptr);
    return pointers;
}

} // namespace

Outcome run_program(const std::string &program, const std::vector<std::string> &arguments,
                    const std::string &folder, const RunOptions &options) {
    const std::string &input = options.input;
    // Looked up before the fork: the child may only make plain system calls.
    uid_t nobody_user = 65534;
    gid_t nobody_group = 65534;
    if (const passwd *nobody = ::getpwnam("nobody")) {
        nobody_user = nobody->pw_uid;
        nobody_group = nobody->pw_gid;
    }
    const bool drop_privileges = options.unprivileged && ::geteuid() == 0;
    const bool traced = options.stop.has_value();
    int to_child[2], from_out[2], from_err[2];
    if (::pipe2(to_child, O_CLOEXEC) || ::pipe2(from_out, O_CLOEXEC) || ::pipe2(from_err, O_CLOEXEC)) fail("pipe");
    // The terminal's near end stays here; its far end is the program's
    // standard input.
    int terminal = -1, terminal_end = -1;
    if (options.terminal_input) {
        terminal = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
        if (terminal < 0 || ::grantpt(terminal) != 0 || ::unlockpt(terminal) != 0) fail("posix_openpt");
        const char *far_end = ::ptsname(terminal);
        if (!far_end || (terminal_end = ::open(far_end, O_RDWR | O_NOCTTY | O_CLOEXEC)) < 0)
            fail("open a terminal");
    }
    std::vector<std::string> command = command_for(program_for(program, options.unprivileged));
    command.insert(command.end(), arguments.begin(), arguments.end());
    std::vector<char *> argv = pointers_to(command);

    const auto start = [&] {
        const pid_t child = ::fork();
        if (child < 0) fail("fork");
        if (child != 0) return child;
        ::dup2(options.terminal_input ? terminal_end : to_child[0], 0);
        ::dup2(from_out[1], 1);
        ::dup2(from_err[1], 2);
        if (options.null_stream >= 0) {
            const int null_device = ::open("/dev/null", O_WRONLY);
            if (null_device < 0 || ::dup2(null_device, options.null_stream) < 0) ::_exit(125);
            ::close(null_device);
        }
        if (options.nonblocking_input && ::fcntl(0, F_SETFL, ::fcntl(0, F_GETFL) | O_NONBLOCK) != 0) ::_exit(125);
        if (options.file_size_limit != 0) {
            const rlimit limit{options.file_size_limit, options.file_size_limit};
            ::signal(SIGXFSZ, options.file_size_signal_default ? SIG_DFL : SIG_IGN);
            if (::setrlimit(RLIMIT_FSIZE, &limit) != 0) ::_exit(125);
        }
        if (options.data_limit != 0) {
            const rlimit limit{options.data_limit, options.data_limit};
            if (::setrlimit(RLIMIT_DATA, &limit) != 0) ::_exit(125);
        }
        for (const int ignored : options.ignored_signals) ::signal(ignored, SIG_IGN);
        // A program ended by SIGQUIT or SIGABRT would leave a core file
        // among the files the test compares.
        const rlimit no_core{0, 0};
        if (::setrlimit(RLIMIT_CORE, &no_core) != 0) ::_exit(125);
        if (drop_privileges &&
            (::setgroups(0, nullptr) != 0 || ::setgid(nobody_group) != 0 || ::setuid(nobody_user) != 0))
            ::_exit(125);
        if (::chdir(folder.c_str()) != 0) ::_exit(126);
        // A runner such as wine is looked up on the search path.
        if (traced && !let_parent_trace()) ::_exit(125);
        ::execvp(argv[0], argv.data());
        ::_exit(127);
    };

    Outcome outcome;
    pid_t child = -1;
    // A traced program is started and followed by a thread of its own,
    // which ptrace requires of its tracer, while this one reads its output.
    std::thread tracer;
    // The wait status of a traced program that ended before its stop.
    std::future<std::optional<int>> traced_end;
    if (traced) {
        std::promise<pid_t> started;
        std::promise<std::optional<int>> ended;
        std::future<pid_t> started_child = started.get_future();
        traced_end = ended.get_future();
        tracer = std::thread([&, started = std::move(started), ended = std::move(ended)]() mutable {
            pid_t pid = -1;
            try {
                pid = start();
                started.set_value(pid);
            } catch (...) {
                started.set_exception(std::current_exception());
                return;
            }
            try {
                ended.set_value(follow_to_stop(pid, *options.stop, [&] {
                    outcome.stopped = true;
                    if (options.signal != 0) ::kill(pid, options.signal);
                    if (options.action) options.action();
                }));
            } catch (...) {
                // Collected below, as every end is: until then its number
                // cannot go to another process that a kill might reach.
                ::kill(pid, SIGKILL);
                ended.set_exception(std::current_exception());
            }
        });
        try {
            child = started_child.get();
        } catch (...) {
            tracer.join();
            throw;
        }
    } else {
        child = start();
    }
    ::close(to_child[0]);
    ::close(from_out[1]);
    ::close(from_err[1]);
    if (terminal_end >= 0) ::close(terminal_end);

    std::signal(SIGPIPE, SIG_IGN);
    std::size_t fed = 0;
    int feeding = to_child[1];
    if (input.empty() || options.terminal_input) {
        ::close(feeding);
        feeding = -1;
    }
    const time_t deadline = ::time(nullptr) + options.timeout_seconds;
    int open_pipes = 2;
    while (open_pipes > 0) {
        const bool may_feed = feeding >= 0 && outcome.output.find(options.input_after) != std::string::npos;
        pollfd watched[3] = {{from_out[0], POLLIN, 0}, {from_err[0], POLLIN, 0}, {feeding, POLLOUT, 0}};
        if (terminal >= 0 && !options.hang_up_after.empty() &&
            outcome.errors.find(options.hang_up_after) != std::string::npos) {
            ::close(terminal);
            terminal = -1;
        }
        const int ready = ::poll(watched, may_feed ? 3 : 2, 1000);
        if (ready < 0 && errno != EINTR) fail("poll");
        if (::time(nullptr) > deadline) {
            ::kill(child, SIGKILL);
            break;
        }
        for (int i = 0; i < 2; ++i) {
            if (watched[i].fd < 0 || !(watched[i].revents & (POLLIN | POLLHUP))) continue;
            char chunk[65536];
            const ssize_t got = ::read(watched[i].fd, chunk, sizeof chunk);
            if (got > 0) {
                (i == 0 ? outcome.output : outcome.errors).append(chunk, static_cast<std::size_t>(got));
            } else {
                ::close(watched[i].fd);
                (i == 0 ? from_out[0] : from_err[0]) = -1;
                --open_pipes;
            }
        }
        if (may_feed && (watched[2].revents & (POLLOUT | POLLERR | POLLHUP))) {
            const ssize_t put = ::write(feeding, input.data() + fed, input.size() - fed);
            if (put > 0) fed += static_cast<std::size_t>(put);
            if (put < 0 || fed == input.size()) {
                ::close(feeding);
                feeding = -1;
            }
        }
    }
    for (int fd : {from_out[0], from_err[0], feeding, terminal})
        if (fd >= 0) ::close(fd);
    int status = 0;
    std::optional<int> ended_before_stop;
    std::exception_ptr tracer_failure;
    if (traced) {
        tracer.join();
        try {
            ended_before_stop = traced_end.get();
        } catch (...) {
            tracer_failure = std::current_exception();
        }
    }
    if (ended_before_stop) {
        status = *ended_before_stop;
    } else {
        while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
        }
    }
    if (tracer_failure) std::rethrow_exception(tracer_failure);
    outcome.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    return outcome;
}

} // namespace test_support
