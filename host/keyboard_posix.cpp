#include "host/keyboard.hpp"

#include "host/console.hpp"
#include "host/host_error.hpp"
#include "host/signals.hpp"
#include "host/signals_posix.hpp"

#include <cerrno>
#include <csignal>
#include <cstring>
#include <initializer_list>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

namespace host {

using program::Operation;
using program::Role;

namespace {

// The rest of an escape sequence arrives with its first byte; an Escape
// key pressed alone is followed by nothing within this time.
constexpr int escape_wait_ms = 50;

bool terminal = false;
termios found_settings{};
char break_echo[8];
std::size_t break_echo_length = 0;

// The prompt's own handlers, for every signal that would end or stop the
// program while the terminal is in key mode; whatever the program had
// before comes back when the prompt is done. A signal found ignored (by
// inheritance, or the program's own SIGPIPE and SIGXFSZ) stays ignored.
bool prompt_handles[NSIG];
struct sigaction previous_actions[NSIG];

// Signals whose default action neither ends nor stops the program, and
// those that cannot be caught; SIGTSTP stops it and has a handler of its
// own.
bool ends_the_program_by_default(int signal_number) {
    for (const int harmless : {SIGCHLD, SIGCONT, SIGURG, SIGWINCH, SIGKILL, SIGSTOP, SIGTSTP, SIGTTIN, SIGTTOU})
        if (signal_number == harmless) return false;
    return true;
}

// The prompt's signal set: the terminating signals it took over and SIGTSTP.
sigset_t prompt_set() {
    sigset_t set;
    sigemptyset(&set);
    for (int signal_number = 1; signal_number < NSIG; ++signal_number)
        if (prompt_handles[signal_number]) sigaddset(&set, signal_number);
    return set;
}

void enter_key_mode() {
    termios settings = found_settings;
    settings.c_lflag &= static_cast<tcflag_t>(~(ICANON | ECHO));
    settings.c_cc[VMIN] = 1;
    settings.c_cc[VTIME] = 0;
    ::tcsetattr(STDIN_FILENO, TCSANOW, &settings);
}

void restore_terminal(int when) {
    if (terminal) ::tcsetattr(STDIN_FILENO, when, &found_settings);
}

void set_handler(int signal_number, void (*handler)(int)) {
    if (ignored_at_start(signal_number)) return;
    struct sigaction action {};
    action.sa_handler = handler;
    sigemptyset(&action.sa_mask);
    ::sigaction(signal_number, &action, nullptr);
}

extern "C" void on_prompt_break(int) {
    // Flushing on restore drops keys still waiting, so none of them
    // reaches the shell.
    restore_terminal(TCSAFLUSH);
    // The break ends the program whether or not its echo gets out.
    [[maybe_unused]] const ssize_t echoed = ::write(STDOUT_FILENO, break_echo, break_echo_length);
    ::_exit(program::code::user_break);
}

extern "C" void on_prompt_ending(int signal_number) {
    restore_terminal(TCSANOW);
    raise_with_default_action(signal_number);
}

extern "C" void on_prompt_stop(int) {
    const int saved_errno = errno;
    restore_terminal(TCSANOW);
    raise_with_default_action(SIGTSTP);
    // Resumed in the foreground again: take the keys back.
    set_handler(SIGTSTP, on_prompt_stop);
    if (terminal) enter_key_mode();
    errno = saved_errno;
}

} // namespace

Keyboard::Keyboard() {
    break_echo_length = 2 + std::strlen(line_end);
    std::memcpy(break_echo, "^C", 2);
    std::memcpy(break_echo + 2, line_end, break_echo_length - 2);

    terminal = ::isatty(STDIN_FILENO) && ::tcgetattr(STDIN_FILENO, &found_settings) == 0;
    for (int signal_number = 1; signal_number < NSIG; ++signal_number) {
        prompt_handles[signal_number] = false;
        const bool wanted = ends_the_program_by_default(signal_number) || (signal_number == SIGTSTP && terminal);
        // Numbers the system keeps for itself refuse the query.
        if (!wanted || ::sigaction(signal_number, nullptr, &previous_actions[signal_number]) != 0 ||
            previous_actions[signal_number].sa_handler == SIG_IGN || ignored_at_start(signal_number))
            continue;
        prompt_handles[signal_number] = true;
        set_handler(signal_number, signal_number == SIGINT    ? on_prompt_break
                                   : signal_number == SIGTSTP ? on_prompt_stop
                                                              : on_prompt_ending);
    }
    if (terminal) enter_key_mode();
}

Keyboard::~Keyboard() {
    // A prompt handler that ran halfway through the hand-back could take
    // the keys again after the terminal was restored; held signals arrive
    // afterwards, to the handlers the program had before.
    const sigset_t handled = prompt_set();
    sigset_t held;
    ::sigprocmask(SIG_BLOCK, &handled, &held);
    restore_terminal(TCSANOW);
    for (int signal_number = 1; signal_number < NSIG; ++signal_number)
        if (prompt_handles[signal_number]) {
            ::sigaction(signal_number, &previous_actions[signal_number], nullptr);
            prompt_handles[signal_number] = false;
        }
    terminal = false;
    ::sigprocmask(SIG_SETMASK, &held, nullptr);
}

bool Keyboard::fetch(int wait_ms) {
    if (next_ < filled_) return true;
    if (ended_) return false;
    for (;;) {
        // Waiting in poll rather than in read also serves an input that
        // whoever started us left non-blocking.
        pollfd waiting{STDIN_FILENO, POLLIN, 0};
        const int ready = ::poll(&waiting, 1, wait_ms);
        if (ready == 0) return false;
        ssize_t got = -1;
        if (ready > 0) got = ::read(STDIN_FILENO, buffer_, sizeof buffer_);
        if (got > 0) {
            next_ = 0;
            filled_ = static_cast<std::size_t>(got);
            return true;
        }
        if (got == 0) {
            ended_ = true;
            return false;
        }
        if (errno != EINTR && errno != EAGAIN)
            host_error_stop(errno, Role::console, Operation::read, "standard input");
    }
}

void Keyboard::skip_escape_sequence() {
    if (!fetch(escape_wait_ms)) return; // the Escape key alone
    const std::uint8_t introducer = buffer_[next_++];
    if (introducer == '[') {
        // Control sequence: parameter and intermediate bytes up to one
        // final byte from 0x40 to 0x7E.
        while (fetch(escape_wait_ms)) {
            const std::uint8_t byte = buffer_[next_++];
            if (byte >= 0x40 && byte <= 0x7E) return;
        }
    } else if (introducer == 'O') {
        // Single shift: F1 to F4 and keypad keys send one more byte.
        if (fetch(escape_wait_ms)) ++next_;
    }
    // Otherwise Alt and a key: the key's byte was the introducer.
}

bool Keyboard::next_key(std::uint8_t &key) {
    for (;;) {
        if (!fetch(-1)) return false;
        key = buffer_[next_++];
        if (!terminal || key != 0x1B) return true;
        skip_escape_sequence();
    }
}

} // namespace host
