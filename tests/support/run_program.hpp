#pragma once
// Running the built programs as a user would, in a folder of their own.
#include <chrono>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace test_support {

using Bytes = std::vector<std::uint8_t>;

struct Outcome {
    int exit_code = -1; // the exit status, or 128 + signal if killed
    std::string output; // standard output
    std::string errors; // standard error
};

// Runs `program` with `arguments` in `folder`, feeding `input` on standard
// input (then closing it). Waits at most `timeout_seconds`, then kills it.
Outcome run_program(const std::string &program, const std::vector<std::string> &arguments,
                    const std::string &folder, const std::string &input = "", int timeout_seconds = 30);

// What a fault test adds to a plain run.
struct RunOptions {
    std::string input;
    // Holds the input back until this has appeared on standard output.
    std::string input_after;
    // Standard input as the program finds it: non-blocking when set, as a
    // careless parent process may leave it.
    bool nonblocking_input = false;
    int timeout_seconds = 30;
    // Sent once, `signal_delay` after `signal_after` has appeared on
    // standard output; 0 sends nothing.
    int signal = 0;
    std::string signal_after;
    std::chrono::milliseconds signal_delay{0};
    // Called once at that same moment, after the signal if there is one,
    // while the program still runs: to change its files under it.
    std::function<void()> action;
    // Runs the program as "nobody" when the tests run as root, whom file
    // modes do not stop.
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
};

Outcome run_program(const std::string &program, const std::vector<std::string> &arguments,
                    const std::string &folder, const RunOptions &options);

// The program to run for RunOptions::unprivileged: when the tests run as
// root, a copy of `built` in a folder that "nobody" can reach, whatever
// folder the build lives in; otherwise `built` itself. A run that still
// cannot start as "nobody" ends with 125 (no switch) or 127 (no exec).
std::string program_for(const std::string &built, bool unprivileged);

// A fresh, empty folder under the system's temporary folder, removed with
// everything in it when the object goes.
class TempFolder {
  public:
    TempFolder();
    ~TempFolder();
    TempFolder(const TempFolder &) = delete;
    TempFolder &operator=(const TempFolder &) = delete;
    const std::string &path() const { return path_; }
    std::string operator/(const std::string &name) const { return path_ + "/" + name; }

  private:
    std::string path_;
};

Bytes read_file(const std::string &path);
bool file_exists(const std::string &path);
void write_file(const std::string &path, const Bytes &bytes);
std::string text_of(const Bytes &bytes);

inline bool ends_with(const std::string &text, const std::string &end) {
    return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

// Paths of the built programs, passed in by CMake.
std::string unmint_path();
std::string remint_path();

} // namespace test_support
