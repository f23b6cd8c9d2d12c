#include "host/signals_posix.hpp"
#include "host/signals.hpp"

#include "program/error_stop.hpp"

#include <climits>
#include <csignal>
#include <cstring>
#include <initializer_list>
#include <unistd.h>

namespace host {

namespace {

constexpr int break_exit_code = program::code::user_break;

volatile std::sig_atomic_t deferring = 0;
volatile std::sig_atomic_t pending_signal = 0;

// Looked up once at the start, before any handler of ours is in place.
sigset_t ignored_signals;

extern "C" void on_break_key(int signal_number) {
    if (deferring) {
        pending_signal = signal_number;
        return;
    }
    ::_exit(break_exit_code);
}

void handle(int signal_number) {
    if (ignored_at_start(signal_number)) return;
    struct sigaction action {};
    action.sa_handler = on_break_key;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    ::sigaction(signal_number, &action, nullptr);
}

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

class HostBreaks final : public program::Breaks {
  public:
    void defer() override {
        deferring = 1;
        for (int signal_number : {SIGINT, SIGTERM, SIGHUP}) handle(signal_number);
    }
    void stop_if_break_came() override {
        if (const int signal_number = pending_signal) throw program::BreakRequest{signal_number};
    }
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

namespace {

// The temporary file to remove and the note to write when a signal ends
// the program; kept where a handler can reach them without a memory
// request.
char clean_up_path[PATH_MAX];
char clean_up_note[PATH_MAX + 256];
std::size_t clean_up_note_length = 0;
volatile std::sig_atomic_t clean_up_armed = 0;

extern "C" void on_ending_signal(int signal_number) {
    if (clean_up_armed) {
        ::unlink(clean_up_path);
        ssize_t ignored = ::write(STDERR_FILENO, clean_up_note, clean_up_note_length);
        (void)ignored;
    }
    raise_with_default_action(signal_number);
}

// The signals whose default ends the program and that no run defers; the
// ones it found ignored stay ignored.
constexpr int ending_signals[] = {SIGQUIT, SIGUSR1, SIGUSR2, SIGALRM, SIGVTALRM, SIGPROF, SIGXCPU,
                                  SIGSYS,  SIGABRT, SIGBUS,  SIGFPE,  SIGILL,    SIGSEGV};

void watch_ending_signals() {
    static bool watched = false;
    if (watched) return;
    watched = true;
    for (const int signal_number : ending_signals) {
        struct sigaction found {};
        if (::sigaction(signal_number, nullptr, &found) != 0 || found.sa_handler != SIG_DFL) continue;
        struct sigaction action {};
        action.sa_handler = on_ending_signal;
        sigemptyset(&action.sa_mask);
        action.sa_flags = SA_RESTART | SA_RESETHAND;
        ::sigaction(signal_number, &action, nullptr);
    }
}

} // namespace

void clean_up_on_signal(const std::string &temporary, const std::string &note) {
    // A name too long to keep is not removed by a signal: it is a hidden
    // file that the next run takes over.
    if (temporary.size() >= sizeof clean_up_path || note.size() > sizeof clean_up_note) return;
    watch_ending_signals();
    clean_up_armed = 0;
    std::memcpy(clean_up_path, temporary.c_str(), temporary.size() + 1);
    std::memcpy(clean_up_note, note.data(), note.size());
    clean_up_note_length = note.size();
    clean_up_armed = 1;
}

void no_clean_up_on_signal() { clean_up_armed = 0; }

EndingSignalsHeld::EndingSignalsHeld() {
    sigset_t held;
    sigemptyset(&held);
    // The faults a wrong instruction raises cannot wait.
    for (const int signal_number : ending_signals)
        if (signal_number != SIGSEGV && signal_number != SIGBUS && signal_number != SIGFPE &&
            signal_number != SIGILL && signal_number != SIGSYS && signal_number != SIGABRT)
            sigaddset(&held, signal_number);
    ::sigprocmask(SIG_BLOCK, &held, &before_);
}

EndingSignalsHeld::~EndingSignalsHeld() { ::sigprocmask(SIG_SETMASK, &before_, nullptr); }

int end_by_break(int signal_number) {
    if (signal_number == SIGINT) return break_exit_code;
    raise_with_default_action(signal_number);
    return 128 + signal_number;
}

} // namespace host
