// unmint's prompt on a real pseudo-terminal: single keys without Enter,
// escape sequences swallowed whole, the break key, the signals that reach a
// waiting prompt, and the terminal handed back as it was found on every
// end, with nothing in the folder touched but the image.
#include "program/error_stop.hpp"
#include "tests/support/case_name.hpp"
#include "tests/support/folder_snapshot.hpp"
#include "tests/support/record_model.hpp"
#include "tests/support/records.hpp"
#include "tests/support/run_program.hpp"
#include "tests/support/screen_text.hpp"
#include "tools/record_generator.hpp"

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>
#include <vector>

namespace {

using namespace test_support;
using clock_type = std::chrono::steady_clock;

constexpr std::chrono::seconds patience{20};

// unmint on the slave side of a fresh pseudo-terminal, run in `folder`.
class TerminalRun {
  public:
    TerminalRun(const std::string &folder, const std::vector<std::string> &arguments) {
        std::vector<std::string> command = command_for(unmint_path());
        command.insert(command.end(), arguments.begin(), arguments.end());
        std::vector<char *> argv;
        for (auto &word : command) argv.push_back(word.data());
        argv.push_back(nullptr);
        // The child waits at the gate until the settings it will find have
        // been taken, so they are the ones it started with.
        int gate[2];
        if (::pipe2(gate, O_CLOEXEC) != 0) throw std::runtime_error("pipe");
        child_ = ::forkpty(&master_, nullptr, nullptr, nullptr);
        if (child_ < 0) throw std::runtime_error("forkpty");
        if (child_ == 0) {
            ::close(gate[1]);
            // SIGQUIT would leave a core file in the folder.
            const rlimit no_core{0, 0};
            ::setrlimit(RLIMIT_CORE, &no_core);
            char go;
            if (::read(gate[0], &go, 1) != 1 || ::chdir(folder.c_str()) != 0) ::_exit(126);
            ::execvp(argv[0], argv.data());
            ::_exit(127);
        }
        ::close(gate[0]);
        found_ok_ = ::tcgetattr(master_, &found_) == 0;
        if (::write(gate[1], "g", 1) != 1) throw std::runtime_error("gate");
        ::close(gate[1]);
    }

    ~TerminalRun() {
        if (child_ > 0 && !ended_) {
            ::kill(child_, SIGKILL);
            ::waitpid(child_, nullptr, 0);
        }
        if (master_ >= 0) ::close(master_);
    }

    TerminalRun(const TerminalRun &) = delete;
    TerminalRun &operator=(const TerminalRun &) = delete;

    bool found_settings(termios &settings) const {
        settings = found_;
        return found_ok_;
    }

    // The slave's settings as they stand; a pty master reports its slave's.
    termios settings() const {
        termios now{};
        ::tcgetattr(master_, &now);
        return now;
    }

    // Reads output until `text` has appeared.
    bool wait_for_output(const std::string &text) {
        const auto deadline = clock_type::now() + patience;
        while (output_.find(text) == std::string::npos)
            if (!read_some(deadline)) return false;
        return true;
    }

    // The prompt prints its lines before it takes the keyboard; keys sent
    // before that would meet a line-buffered terminal. (Echo goes off in
    // the same step; a key echoed all the same shows in the output.)
    bool wait_for_key_mode() {
        const auto deadline = clock_type::now() + patience;
        for (;;) {
            if (!(settings().c_lflag & ICANON)) return true;
            if (clock_type::now() > deadline) return false;
            pollfd watched{master_, POLLIN, 0};
            if (::poll(&watched, 1, 2) > 0) read_some(deadline);
        }
    }

    void send(const std::string &bytes) {
        ASSERT_EQ(::write(master_, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
    }

    void signal(int signal_number) { ::kill(child_, signal_number); }

    // Reads all output up to the end of the program and returns its exit
    // code, 128 + the signal when a signal ended it, -1 when it did not end.
    int finish() {
        const auto deadline = clock_type::now() + patience;
        while (read_some(deadline)) {
        }
        int status = 0;
        for (;;) {
            const pid_t done = ::waitpid(child_, &status, WNOHANG);
            if (done == child_) break;
            if (clock_type::now() > deadline) {
                ::kill(child_, SIGKILL);
                ::waitpid(child_, &status, 0);
                ended_ = true;
                return -1;
            }
            ::poll(nullptr, 0, 5);
        }
        ended_ = true;
        return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    }

    // The terminal turns each line end into CR LF; this is the text as the
    // program wrote it.
    std::string output() const {
        std::string text;
        for (std::size_t i = 0; i < output_.size(); ++i)
            if (!(output_[i] == '\r' && i + 1 < output_.size() && output_[i + 1] == '\n')) text += output_[i];
        return text;
    }

  private:
    // False at the end of the output (the slave closed) or the deadline.
    bool read_some(clock_type::time_point deadline) {
        for (;;) {
            const auto left =
                std::chrono::duration_cast<std::chrono::milliseconds>(deadline - clock_type::now()).count();
            if (left <= 0) return false;
            pollfd watched{master_, POLLIN, 0};
            const int ready = ::poll(&watched, 1, static_cast<int>(left));
            if (ready < 0 && errno == EINTR) continue;
            if (ready <= 0) return false;
            char chunk[4096];
            const ssize_t got = ::read(master_, chunk, sizeof chunk);
            if (got < 0 && errno == EINTR) continue;
            if (got <= 0) return false; // EIO once the program has closed its side
            output_.append(chunk, static_cast<std::size_t>(got));
            return true;
        }
    }

    int master_ = -1;
    pid_t child_ = -1;
    bool ended_ = false;
    termios found_{};
    bool found_ok_ = false;
    std::string output_;
};

testing::AssertionResult same_settings(const termios &now, const termios &found) {
    std::string differences;
    auto compare = [&](const char *field, unsigned long a, unsigned long b) {
        if (a != b)
            differences += std::string("\n  ") + field + " " + std::to_string(a) + ", was " + std::to_string(b);
    };
    compare("c_iflag", now.c_iflag, found.c_iflag);
    compare("c_oflag", now.c_oflag, found.c_oflag);
    compare("c_cflag", now.c_cflag, found.c_cflag);
    compare("c_lflag", now.c_lflag, found.c_lflag);
    compare("input speed", cfgetispeed(&now), cfgetispeed(&found));
    compare("output speed", cfgetospeed(&now), cfgetospeed(&found));
    for (std::size_t i = 0; i < NCCS; ++i)
        compare(("c_cc[" + std::to_string(i) + "]").c_str(), now.c_cc[i], found.c_cc[i]);
    if (differences.empty()) return testing::AssertionSuccess();
    return testing::AssertionFailure() << "terminal settings not restored:" << differences;
}

const std::string &prompt = unmint_prompt;

Bytes records() {
    Bytes out;
    generator::append_data_record(out, 0x100, Bytes{0xAA, 0xBB});
    generator::append_end_record(out);
    return out;
}

constexpr int no_image = -1;

struct TerminalCase {
    const char *name;
    std::string keys;      // sent once the prompt has the keyboard
    int signal;            // sent instead of keys when not 0
    int exit_code;         // 128 + signal for a death by signal
    std::string last_line; // after the prompt, as the program wrote it
    int fill;              // of the image written, or no_image
};

std::ostream &operator<<(std::ostream &out, const TerminalCase &c) { return out << c.name; }

class UnmintTerminal : public testing::TestWithParam<TerminalCase> {};

TEST_P(UnmintTerminal, KeysAndEnds) {
    const TerminalCase &c = GetParam();
    TempFolder folder;
    write_file(folder / "rom.sb7", records());
    auto before = snapshot(folder.path());

    TerminalRun run(folder.path(), {"rom.sb7"});
    termios found{};
    ASSERT_TRUE(run.found_settings(found));
    ASSERT_TRUE(found.c_lflag & ICANON) << "a fresh terminal should be line-buffered";
    ASSERT_TRUE(run.wait_for_output("Q - Quit")) << run.output();
    ASSERT_TRUE(run.wait_for_key_mode()) << "the prompt never took the keyboard";
    if (c.signal != 0)
        run.signal(c.signal);
    else
        run.send(c.keys);
    EXPECT_EQ(run.finish(), c.exit_code);

    // The terminal shows standard error too: the closing note after an image.
    std::size_t data_records = 0;
    for_each_data_record(records(), [&](std::size_t, std::uint8_t, std::uint32_t) { ++data_records; });
    const std::string closing =
        c.fill != no_image && c.exit_code == 0 ? unmint_written("rom.bin", data_records, c.fill) : "";
    EXPECT_EQ(run.output(), prompt + c.last_line + closing);
    EXPECT_TRUE(same_settings(run.settings(), found));
    if (c.fill == no_image) {
        EXPECT_FALSE(file_exists(folder / "rom.bin"));
    } else {
        ASSERT_TRUE(file_exists(folder / "rom.bin"));
        EXPECT_TRUE(read_file(folder / "rom.bin") == image_of(records(), static_cast<std::uint8_t>(c.fill)));
    }
    EXPECT_EQ(read_file(folder / "rom.sb7"), records());
    auto after = snapshot(folder.path());
    after.erase("rom.bin");
    EXPECT_EQ(after, before);
}

const std::string &wait = unmint_wait;
const std::string ctrl_c = line("^C");
constexpr int user_break = program::code::user_break;

INSTANTIATE_TEST_SUITE_P(
    Cases, UnmintTerminal,
    testing::Values(TerminalCase{"fill_00", "1", 0, 0, wait, 0x00}, TerminalCase{"fill_ff", "2", 0, 0, wait, 0xFF},
                    TerminalCase{"other_keys_ignored", "x3\r \x7f\t2", 0, 0, wait, 0xFF},
                    TerminalCase{"arrow_keys_ignored", "\x1b[A\x1b[B\x1b[C\x1b[D1", 0, 0, wait, 0x00},
                    // F2 ends in Q, Ctrl-F2 holds 1 and Q, Alt+1 and Alt+Q are Escape then the key.
                    TerminalCase{"f2_does_not_quit", "\x1bOQ2", 0, 0, wait, 0xFF},
                    TerminalCase{"ctrl_f2_neither_quits_nor_picks_00", "\x1b[1;5Q2", 0, 0, wait, 0xFF},
                    TerminalCase{"alt_1_does_not_pick_00",
                                 "\x1b"
                                 "12",
                                 0, 0, wait, 0xFF},
                    TerminalCase{"alt_q_does_not_quit", "\x1bq1", 0, 0, wait, 0x00},
                    TerminalCase{"insert_key_does_not_pick_ff", "\x1b[2~1", 0, 0, wait, 0x00},
                    TerminalCase{"f5_does_not_pick_00", "\x1b[15~2", 0, 0, wait, 0xFF},
                    TerminalCase{"sequences_in_a_row",
                                 "\x1b[A\x1bOQ\x1b"
                                 "1\x1b[1;5Q\x1b[2~2",
                                 0, 0, wait, 0xFF},
                    TerminalCase{"quit_with_q", "q", 0, 0, "", no_image},
                    TerminalCase{"quit_after_a_sequence", "\x1b[Aq", 0, 0, "", no_image},
                    TerminalCase{"ctrl_c", "\x03", 0, user_break, ctrl_c, no_image},
                    TerminalCase{"ctrl_c_after_ignored_keys", "x\x1b[A\x03", 0, user_break, ctrl_c, no_image},
                    // The signals that reach a waiting prompt from outside.
                    TerminalCase{"sigterm_at_the_prompt", "", SIGTERM, 128 + SIGTERM, "", no_image},
                    TerminalCase{"sighup_at_the_prompt", "", SIGHUP, 128 + SIGHUP, "", no_image},
                    TerminalCase{"sigquit_at_the_prompt", "", SIGQUIT, 128 + SIGQUIT, "", no_image},
                    TerminalCase{"sigint_from_another_process", "", SIGINT, user_break, ctrl_c, no_image},
                    // Every other signal whose default ends the program.
                    TerminalCase{"sigusr1_at_the_prompt", "", SIGUSR1, 128 + SIGUSR1, "", no_image},
                    TerminalCase{"sigusr2_at_the_prompt", "", SIGUSR2, 128 + SIGUSR2, "", no_image},
                    TerminalCase{"sigalrm_at_the_prompt", "", SIGALRM, 128 + SIGALRM, "", no_image},
                    TerminalCase{"sigvtalrm_at_the_prompt", "", SIGVTALRM, 128 + SIGVTALRM, "", no_image},
                    TerminalCase{"sigprof_at_the_prompt", "", SIGPROF, 128 + SIGPROF, "", no_image},
                    TerminalCase{"sigio_at_the_prompt", "", SIGIO, 128 + SIGIO, "", no_image},
                    TerminalCase{"sigxcpu_at_the_prompt", "", SIGXCPU, 128 + SIGXCPU, "", no_image},
                    TerminalCase{"sigabrt_at_the_prompt", "", SIGABRT, 128 + SIGABRT, "", no_image},
                    TerminalCase{"sigsegv_at_the_prompt", "", SIGSEGV, 128 + SIGSEGV, "", no_image},
                    TerminalCase{"a_realtime_signal_at_the_prompt", "", SIGRTMIN + 1, 128 + SIGRTMIN + 1, "",
                                 no_image}),
    test_support::CaseName());

} // namespace
