#pragma once
// Running the built programs as a user would, in a folder of their own.
// This header is portable; run_program.cpp holds the portable half and
// run_program_posix.cpp the half that starts processes.
#include "tests/support/system_call_stop.hpp"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace test_support {

using Bytes = std::vector<std::uint8_t>;

struct Outcome {
    int exit_code = -1;   // the exit status, or 128 + signal if killed
    std::string output;   // standard output
    std::string errors;   // standard error
    bool stopped = false; // whether it came to RunOptions::stop
};

// Runs `program` with `arguments` in `folder`, feeding `input` on standard
// input (then closing it). Waits at most `timeout_seconds`, then kills it.
// One of the built programs starts through the runner (command_for).
Outcome run_program(const std::string &program, const std::vector<std::string> &arguments,
                    const std::string &folder, const std::string &input = "", int timeout_seconds = 30);

// What a fault test adds to a plain run. All but `input`, `input_after`
// and `timeout_seconds` are POSIX-only.
struct RunOptions {
    std::string input;
    // Holds the input back until this has appeared on standard output.
    std::string input_after;
    // Standard input as the program finds it: non-blocking when set, as a
    // careless parent process may leave it.
    bool nonblocking_input = false;
    // Standard input a terminal (a pseudo-terminal's far end, not the
    // program's controlling one) on which nothing is typed; `input` is not
    // fed. Wine makes it the console of the program's own, alone on it, as
    // Explorer gives a program. The terminal goes away once `hang_up_after`
    // has appeared on standard error, as the window does when it closes.
    bool terminal_input = false;
    std::string hang_up_after;
    int timeout_seconds = 30;
    // Holds the program at this system call, then sends it `signal` (0
    // sends nothing) and calls `action`, to change its files under it,
    // before it goes on; Outcome::stopped tells whether it came there.
    std::optional<SystemCallStop> stop;
    int signal = 0;
    std::function<void()> action;
    // Runs the program as "nobody" when the tests run as root, whom file
    // modes do not stop, from a copy of it in a folder that "nobody" can
    // reach, whatever folder the build lives in. A run that still cannot
    // start as "nobody" ends with 125 (no switch) or 127 (no exec); see
    // not_run_unprivileged.
    bool unprivileged = false;
    // Files may not grow beyond this many bytes (0: no limit). SIGXFSZ is
    // ignored, so a write past it fails as on a full disk.
    std::uint64_t file_size_limit = 0;
    // With file_size_limit: SIGXFSZ left at its default, as a shell's
    // `ulimit -f` or prlimit leave it, so the program must guard itself.
    bool file_size_signal_default = false;
    // RLIMIT_DATA in bytes (0: no limit): memory requests past it fail.
    std::uint64_t data_limit = 0;
    // Set to SIG_IGN before the program starts, as nohup or `trap ''` do.
    std::vector<int> ignored_signals;
    // Standard output (1) or standard error (2) on the null device instead
    // of its pipe, as a script that wants only the exit code sends it; its
    // Outcome field stays empty. -1: neither.
    int null_stream = -1;
};

Outcome run_program(const std::string &program, const std::vector<std::string> &arguments,
                    const std::string &folder, const RunOptions &options);

// True when `options` asked for an unprivileged run that could not start.
inline bool not_run_unprivileged(const Outcome &outcome, const RunOptions &options) {
    return options.unprivileged && (outcome.exit_code == 125 || outcome.exit_code == 127);
}

// The command line that starts `program`: for one of the built programs
// the runner of this build first (empty on a native build, `wine` for
// Windows programs on Linux; the CMake list UNMINT_REMINT_TEST_RUNNER).
std::vector<std::string> command_for(const std::string &program);

// `name` (which may hold folders) inside `folder`.
std::string join(const std::string &folder, const std::string &name);

// A fresh, empty folder, only its owner's, under the system's temporary
// folder or under `parent`, removed with everything in it when the object
// goes.
class TempFolder {
  public:
    TempFolder();
    explicit TempFolder(const std::string &parent);
    ~TempFolder();
    TempFolder(const TempFolder &) = delete;
    TempFolder &operator=(const TempFolder &) = delete;
    const std::string &path() const { return path_; }
    std::string operator/(const std::string &name) const { return join(path_, name); }

  private:
    std::string path_;
};

Bytes read_file(const std::string &path);
// Whether anything, a dangling link too, has that name.
bool file_exists(const std::string &path);
void write_file(const std::string &path, const Bytes &bytes);
std::string text_of(const Bytes &bytes);

inline bool ends_with(const std::string &text, const std::string &end) {
    return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

// strace's options that hand the traced program the environment it needs:
// a sanitizer build's leak check cannot run under ptrace, the rest of its
// checks can.
std::vector<std::string> strace_environment();

// The program `name` as the search path finds it; "" when it is not there.
std::string find_on_path(const std::string &name);

// Paths of the built programs, passed in by CMake.
std::string unmint_path();
std::string remint_path();
std::string sb7_to_srec_path();
std::string srec_to_sb7_path();

} // namespace test_support
