#include "common/break_key.hpp"

#include <csignal>
#include <cstdlib>
#include <initializer_list>
#include <unistd.h>

namespace common {

namespace {

volatile std::sig_atomic_t pending_signal = 0;

extern "C" void note_break(int signal_number) { pending_signal = signal_number; }

} // namespace

void defer_breaks() {
    for (int signal_number : {SIGINT, SIGTERM, SIGHUP}) {
        struct sigaction action {};
        action.sa_handler = note_break;
        sigemptyset(&action.sa_mask);
        action.sa_flags = SA_RESTART;
        ::sigaction(signal_number, &action, nullptr);
    }
}

void end_if_break_requested() {
    const int signal_number = pending_signal;
    if (signal_number == 0) return;
    if (signal_number == SIGINT) ::_exit(255);
    std::signal(signal_number, SIG_DFL);
    ::raise(signal_number);
    ::_exit(128 + signal_number);
}

} // namespace common
