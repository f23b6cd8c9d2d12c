#include "host/signals.hpp"

#include "host/console.hpp"
#include "host/host_file.hpp"
#include "host/last_words.hpp"
#include "host/signals_win32.hpp"
#include "host/wide_text_win32.hpp"
#include "program/error_stop.hpp"

#include <csignal>
#include <string>
#include <vector>
#include <windows.h>

namespace host {

namespace {

constexpr int break_exit_code = program::code::user_break;

volatile LONG deferring = 0;
volatile LONG pending_signal = 0;

// What a close, logoff or shutdown does before the program ends, and the
// break key before breaks are deferred: the temporary files removed, the
// note, the end of the output. The events come on threads of their own,
// so a lock guards it, which the program's own writes to its streams
// take too. Made before main, so that an event at any moment finds it.
struct Guarded {
    Guarded() { ::InitializeCriticalSection(&guard); }
    CRITICAL_SECTION guard;
} guarded;
LastWords last_words;

// The process would end once the event's handlers return, so the last
// words go first and the process ends here, as the system's own handler
// ends a console program it closes. The lock stays taken meanwhile: the
// run cannot put a file in place after it was removed. False, with
// nothing done, when there is nothing to do.
bool end_with_last_words(UINT exit_code) {
    ::EnterCriticalSection(&guarded.guard);
    if (last_words.temporaries.empty() && last_words.note.empty() && last_words.output_start.empty() &&
        last_words.exit_code < 0) {
        ::LeaveCriticalSection(&guarded.guard);
        return false;
    }
    if (last_words.exit_code >= 0) exit_code = static_cast<UINT>(last_words.exit_code);
    for (const std::string &temporary : last_words.temporaries) remove_file(temporary);
    write_standard_error(last_words.note);
    if (!last_words.output_start.empty())
        write_standard_output(last_words.output_start + std::to_string(exit_code) + last_words.output_end);
    ::TerminateProcess(::GetCurrentProcess(), exit_code);
    return true;
}

// Runs on a thread of its own that the system starts for each event.
BOOL WINAPI on_console_event(DWORD event) {
    switch (event) {
    case CTRL_C_EVENT:
    case CTRL_BREAK_EVENT:
        if (deferring) {
            ::InterlockedExchange(&pending_signal, event == CTRL_C_EVENT ? SIGINT : SIGBREAK);
            return TRUE;
        }
        end_with_last_words(break_exit_code);
        ::TerminateProcess(::GetCurrentProcess(), break_exit_code);
        return TRUE;
    case CTRL_CLOSE_EVENT:
    case CTRL_LOGOFF_EVENT:
    case CTRL_SHUTDOWN_EVENT:
        end_with_last_words(static_cast<UINT>(STATUS_CONTROL_C_EXIT));
        if (!deferring) return FALSE;
        // The process ends when this handler returns, so it does not:
        // the run stops at its next break point, or the system ends it
        // when its time for closing is up.
        ::InterlockedExchange(&pending_signal, SIGTERM);
        ::Sleep(INFINITE);
        return TRUE;
    default: return FALSE;
    }
}

bool watching = false;

void watch() {
    if (watching) return;
    ::SetConsoleCtrlHandler(on_console_event, TRUE);
    watching = true;
}

} // namespace

// Nothing here is inherited the way POSIX signal dispositions are: a
// process started with the break key disabled is simply never told of it.
// A missing floppy or a drive that is not ready must fail the call and be
// reported, not stop the run in a system dialog.
void keep_inherited_signals() {
    ::SetErrorMode(::GetErrorMode() | SEM_FAILCRITICALERRORS | SEM_NOOPENFILEERRORBOX);
}

bool ignored_at_start(int) { return false; }

void watch_breaks() { watch(); }

namespace {

class HostBreaks final : public LastWordsBreaks {
  public:
    HostBreaks() : LastWordsBreaks(last_words) {}
    void defer() override {
        deferring = 1;
        watch();
    }
    void stop_if_break_came() override {
        if (const int signal_number = static_cast<int>(pending_signal)) throw program::BreakRequest{signal_number};
    }
    // The same thread may take the lock again.
    void hold_ending_signals() override { ::EnterCriticalSection(&guarded.guard); }
    void release_ending_signals() override { ::LeaveCriticalSection(&guarded.guard); }

  protected:
    void watch_ending_signals() override { watch(); }
};

} // namespace

program::Breaks &host_breaks() {
    static HostBreaks host;
    return host;
}

EndingSignalsHeld::EndingSignalsHeld() { host_breaks().hold_ending_signals(); }
EndingSignalsHeld::~EndingSignalsHeld() { host_breaks().release_ending_signals(); }

int end_by_break(int signal_number) {
    if (signal_number == SIGINT || signal_number == SIGBREAK) return break_exit_code;
    // What the system's own handler gives a console program it closes.
    return static_cast<int>(STATUS_CONTROL_C_EXIT);
}

} // namespace host
