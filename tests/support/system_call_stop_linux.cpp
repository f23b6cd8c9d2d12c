// tests/support/system_call_stop.hpp on Linux: ptrace, stopping the child
// at every system call and reading which one it is and what file it names.
#include "tests/support/system_call_stop.hpp"

#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <limits.h>
#include <stdexcept>
#include <sys/ptrace.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

namespace test_support {

namespace {

void fail(const std::string &what) { throw std::runtime_error(what + ": " + std::strerror(errno)); }

std::string link_target(const std::string &link) {
    char target[PATH_MAX];
    const ssize_t length = ::readlink(link.c_str(), target, sizeof target);
    return length > 0 ? std::string(target, static_cast<std::size_t>(length)) : std::string();
}

// The text at `address` in the child, up to its terminating zero.
std::string text_in(pid_t child, std::uint64_t address) {
    const int memory = ::open(("/proc/" + std::to_string(child) + "/mem").c_str(), O_RDONLY | O_CLOEXEC);
    if (memory < 0) fail("open the memory of " + std::to_string(child));
    char text[PATH_MAX];
    const ssize_t got = ::pread(memory, text, sizeof text, static_cast<off_t>(address));
    ::close(memory);
    if (got <= 0) return {};
    return std::string(text, ::strnlen(text, static_cast<std::size_t>(got)));
}

// A name as the child means it: relative to `folder`, a descriptor of its
// own or AT_FDCWD.
std::string full_name(pid_t child, long folder, const std::string &name) {
    if (!name.empty() && name[0] == '/') return std::filesystem::path(name).lexically_normal().string();
    const std::string process = "/proc/" + std::to_string(child);
    const std::string base =
        link_target(folder == AT_FDCWD ? process + "/cwd" : process + "/fd/" + std::to_string(folder));
    if (name.empty()) return base;
    return (std::filesystem::path(base) / name).lexically_normal().string();
}

// The file a call works on, as a full path: a name first (the old one of a
// rename or a link), a name after a folder's descriptor, or a descriptor.
// An empty name with AT_EMPTY_PATH (how fstat is made) stands for the
// descriptor before it.
std::string file_of(pid_t child, const __ptrace_syscall_info &call) {
    const auto &arguments = call.entry.args;
    switch (call.entry.nr) {
    case SYS_rename:
    case SYS_link:
    case SYS_unlink: return full_name(child, AT_FDCWD, text_in(child, arguments[0]));
    case SYS_openat:
    case SYS_newfstatat:
    case SYS_unlinkat:
    case SYS_renameat:
    case SYS_renameat2:
    case SYS_linkat:
        return full_name(child, static_cast<long>(static_cast<int>(arguments[0])), text_in(child, arguments[1]));
    default: return link_target("/proc/" + std::to_string(child) + "/fd/" + std::to_string(arguments[0]));
    }
}

int wait_for(pid_t child) {
    int status = 0;
    while (::waitpid(child, &status, __WALL) < 0)
        if (errno != EINTR) fail("waitpid");
    return status;
}

// Lets the child go on from a stop, delivering `signal` (0: none). A child
// killed meanwhile (the caller's timeout) is no longer stopped; its end
// comes with the next wait.
void resume(pid_t child, int request, int signal) {
    if (::ptrace(static_cast<__ptrace_request>(request), child, nullptr, signal) != 0 && errno != ESRCH)
        fail("ptrace resume");
}

} // namespace

bool let_parent_trace() { return ::ptrace(PTRACE_TRACEME, 0, nullptr, nullptr) == 0; }

std::optional<int> follow_to_stop(pid_t child, const SystemCallStop &stop, const std::function<void()> &at_stop) {
    // The stop's file as the kernel names it, links and all resolved; the
    // file itself may not be there yet.
    const std::string wanted = stop.file.empty() ? "" : std::filesystem::weakly_canonical(stop.file).string();
    // The first stop is the exec's, unless the exec failed. A later exec (a
    // runner starting the program) stops as an event, not as a SIGTRAP that
    // would end it.
    int status = wait_for(child);
    if (!WIFSTOPPED(status)) return status;
    if (::ptrace(PTRACE_SETOPTIONS, child, nullptr,
                 PTRACE_O_TRACESYSGOOD | PTRACE_O_TRACEEXEC | PTRACE_O_EXITKILL) != 0)
        fail("ptrace options");
    int seen = 0, deliver = 0;
    bool hold_on_return = false;
    for (;;) {
        resume(child, PTRACE_SYSCALL, deliver);
        deliver = 0;
        status = wait_for(child);
        if (!WIFSTOPPED(status)) return status;
        if (status >> 16 != 0) continue; // an event
        if (WSTOPSIG(status) != (SIGTRAP | 0x80)) {
            // A signal on its way to the child: let it arrive.
            deliver = WSTOPSIG(status);
            continue;
        }
        __ptrace_syscall_info call{};
        if (::ptrace(PTRACE_GET_SYSCALL_INFO, child, sizeof call, &call) <= 0) fail("ptrace call info");
        bool hold = false;
        if (call.op != PTRACE_SYSCALL_INFO_ENTRY) {
            hold = hold_on_return;
        } else if (static_cast<long>(call.entry.nr) == stop.call &&
                   (wanted.empty() || file_of(child, call) == wanted) && ++seen == stop.nth) {
            hold = !stop.on_return;
            hold_on_return = stop.on_return;
        }
        if (hold) {
            at_stop();
            // The rest of the run is not followed: it ends as an untraced
            // run does, and LeakSanitizer, which cannot look at a traced
            // process, looks at it.
            resume(child, PTRACE_DETACH, 0);
            return std::nullopt;
        }
    }
}

} // namespace test_support
