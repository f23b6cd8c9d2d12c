#include "host/signals_posix.hpp"
#include "host/signals.hpp"

#include "host/console.hpp"
#include "host/last_words.hpp"
#include "program/error_stop.hpp"

#include <csignal>
#include <cstring>
#include <initializer_list>
#include <string>
#include <unistd.h>
#include <vector>

namespace host {

namespace {

constexpr int break_exit_code = program::code::user_break;

volatile std::sig_atomic_t deferring = 0;
volatile std::sig_atomic_t pending_signal = 0;

// Looked up once at the start, before any handler of ours is in place.
sigset_t ignored_signals;

// The signals whose default ends the program and that a run may hold; the
// faults a wrong instruction raises cannot wait, but they clean up too.
constexpr int holdable_signals[] = {SIGINT,  SIGTERM,   SIGHUP,  SIGQUIT, SIGUSR1,
                                    SIGUSR2, SIGVTALRM, SIGPROF, SIGXCPU, SIGALRM};
constexpr int fault_signals[] = {SIGSYS, SIGABRT, SIGBUS, SIGFPE, SIGILL, SIGSEGV};

LastWords last_words;

// A stream write under way, and a signal that came meanwhile: it waits
// for the write's end, so that its own lines never land inside another.
volatile std::sig_atomic_t writing = 0;
volatile std::sig_atomic_t waiting_signal = 0;
volatile std::sig_atomic_t waiting_is_break = 0;

void write_all(int fd, const char *text, std::size_t length) {
    while (length > 0) {
        const ssize_t done = ::write(fd, text, length);
        if (done <= 0) return;
        text += done;
        length -= static_cast<std::size_t>(done);
    }
}

// Safe in a signal handler: every call here is.
[[noreturn]] void end_now(int signal_number, bool break_key) {
    for (const std::string &temporary : last_words.temporaries) ::unlink(temporary.c_str());
    write_all(STDERR_FILENO, last_words.note.data(), last_words.note.size());
    if (!last_words.output_start.empty()) {
        write_all(STDOUT_FILENO, last_words.output_start.data(), last_words.output_start.size());
        char digits[12];
        std::size_t at = sizeof digits;
        for (int code = break_key ? break_exit_code : 128 + signal_number; code > 0 || at == sizeof digits;
             code /= 10)
            digits[--at] = static_cast<char>('0' + code % 10);
        write_all(STDOUT_FILENO, digits + at, sizeof digits - at);
        write_all(STDOUT_FILENO, last_words.output_end.data(), last_words.output_end.size());
    }
    if (last_words.exit_code >= 0) ::_exit(last_words.exit_code);
    if (break_key) ::_exit(break_exit_code);
    raise_with_default_action(signal_number);
    ::_exit(128 + signal_number);
}

void come(int signal_number, bool break_key) {
    if (writing) {
        waiting_is_break = break_key;
        waiting_signal = signal_number;
        return;
    }
    end_now(signal_number, break_key);
}

extern "C" void on_break_key(int signal_number) {
    if (deferring) {
        pending_signal = signal_number;
        return;
    }
    come(signal_number, true);
}

extern "C" void on_ending_signal(int signal_number) { come(signal_number, false); }

// A fault would only come again if its handler returned.
extern "C" void on_fault(int signal_number) { end_now(signal_number, false); }

void handle(int signal_number) {
    if (ignored_at_start(signal_number)) return;
    struct sigaction action {};
    action.sa_handler = on_break_key;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    ::sigaction(signal_number, &action, nullptr);
}

// Each ending signal that would end the program at once gets a handler
// that first does the last words; the ones it found ignored stay ignored,
// and the breaks keep theirs.
void install_ending_handlers() {
    static bool watched = false;
    if (watched) return;
    watched = true;
    const auto watch = [](int signal_number, void (*handler)(int)) {
        struct sigaction found {};
        if (::sigaction(signal_number, nullptr, &found) != 0 || found.sa_handler != SIG_DFL) return;
        struct sigaction action {};
        action.sa_handler = handler;
        sigemptyset(&action.sa_mask);
        action.sa_flags = SA_RESTART;
        ::sigaction(signal_number, &action, nullptr);
    };
    for (const int signal_number : holdable_signals) watch(signal_number, on_ending_signal);
    for (const int signal_number : fault_signals) watch(signal_number, on_fault);
}

// The holds of hold_ending_signals, and the mask the first one found.
int holds = 0;
sigset_t mask_before_holds;

} // namespace

void keep_inherited_signals() {
    sigemptyset(&ignored_signals);
    for (int signal_number : {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGTSTP}) {
        struct sigaction found {};
        if (::sigaction(signal_number, nullptr, &found) == 0 && found.sa_handler == SIG_IGN)
            sigaddset(&ignored_signals, signal_number);
    }
    // A closed pipe on standard output must be a reported failure, not a
    // silent death by signal halfway through a run; so must a write past
    // the file-size limit, which then fails as a full disk does.
    std::signal(SIGPIPE, SIG_IGN);
    std::signal(SIGXFSZ, SIG_IGN);
}

bool ignored_at_start(int signal_number) { return sigismember(&ignored_signals, signal_number) == 1; }

void watch_breaks() { handle(SIGINT); }

namespace {

class HostBreaks final : public LastWordsBreaks {
  public:
    HostBreaks() : LastWordsBreaks(last_words) {}
    void defer() override {
        deferring = 1;
        for (int signal_number : {SIGINT, SIGTERM, SIGHUP}) handle(signal_number);
    }
    void stop_if_break_came() override {
        if (const int signal_number = pending_signal) throw program::BreakRequest{signal_number};
    }
    void hold_ending_signals() override {
        if (holds++ > 0) return;
        sigset_t held;
        sigemptyset(&held);
        for (const int signal_number : holdable_signals) sigaddset(&held, signal_number);
        ::sigprocmask(SIG_BLOCK, &held, &mask_before_holds);
    }
    void release_ending_signals() override {
        if (--holds == 0) ::sigprocmask(SIG_SETMASK, &mask_before_holds, nullptr);
    }

  protected:
    void watch_ending_signals() override { install_ending_handlers(); }
};

} // namespace

program::Breaks &host_breaks() {
    static HostBreaks host;
    return host;
}

void raise_with_default_action(int signal_number) {
    struct sigaction action {};
    action.sa_handler = SIG_DFL;
    sigemptyset(&action.sa_mask);
    ::sigaction(signal_number, &action, nullptr);
    sigset_t only;
    sigemptyset(&only);
    sigaddset(&only, signal_number);
    ::sigprocmask(SIG_UNBLOCK, &only, nullptr);
    ::raise(signal_number);
}

EndingSignalsHeld::EndingSignalsHeld() { host_breaks().hold_ending_signals(); }
EndingSignalsHeld::~EndingSignalsHeld() { host_breaks().release_ending_signals(); }

StreamWrite::StreamWrite() { ++writing; }
StreamWrite::~StreamWrite() {
    if (--writing == 0 && waiting_signal != 0) end_now(waiting_signal, waiting_is_break != 0);
}

int end_by_break(int signal_number) {
    if (signal_number == SIGINT) return break_exit_code;
    raise_with_default_action(signal_number);
    return 128 + signal_number;
}

} // namespace host
