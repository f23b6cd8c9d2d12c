/*
 * Catches signals in one handler that exits at once or, while deferring is set, only records the
 * signal number for end_if_break_requested to act on later.
 */
#include "common/break_key.hpp"

#include <csignal>
#include <initializer_list>
#include <unistd.h>

namespace common {

namespace {

volatile std::sig_atomic_t deferring = 0;
volatile std::sig_atomic_t pending_signal = 0;

extern "C" void on_break_key(int signal_number) {
    if (deferring) {
        pending_signal = signal_number;
        return;
    }
    ::_exit(255);
}

void handle(int signal_number) {
    struct sigaction action {};
    action.sa_handler = on_break_key;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    ::sigaction(signal_number, &action, nullptr);
}

} // namespace

void watch_breaks() { handle(SIGINT); }

void defer_breaks() {
    deferring = 1;
    for (int signal_number : {SIGINT, SIGTERM, SIGHUP}) handle(signal_number);
}

void end_if_break_requested() {
    const int signal_number = pending_signal;
    if (signal_number == 0) return;
    if (signal_number == SIGINT) ::_exit(255);
    // The default action comes back first, or raise would only run on_break_key again and record
    // the signal; this way the parent sees a death by that signal.
    std::signal(signal_number, SIG_DFL);
    ::raise(signal_number);
    ::_exit(128 + signal_number);
}

} // namespace common
