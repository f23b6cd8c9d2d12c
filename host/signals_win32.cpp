#include "host/signals.hpp"

#include "host/console.hpp"
#include "host/signals_win32.hpp"
#include "host/wide_text_win32.hpp"
#include "program/error_stop.hpp"

#include <csignal>
#include <string>
#include <windows.h>

namespace host {

namespace {

constexpr int break_exit_code = program::code::user_break;

volatile LONG deferring = 0;
volatile LONG pending_signal = 0;

// The temporary file that a close, logoff or shutdown removes, and the note
// it writes; the events come on threads of their own, so a lock guards
// them. Made before main, so that an event at any moment finds it.
struct CleanUp {
    CleanUp() { ::InitializeCriticalSection(&guard); }
    CRITICAL_SECTION guard;
    bool armed = false;
    std::wstring temporary;
    std::string note;
} clean_up;

// The process would end once the event's handlers return, so the file goes
// first and the process ends here, as the system's own handler ends a
// console program it closes. The lock stays taken meanwhile: the run
// cannot put the file in place after it was removed.
void remove_temporary_file_and_end() {
    ::EnterCriticalSection(&clean_up.guard);
    if (!clean_up.armed) {
        ::LeaveCriticalSection(&clean_up.guard);
        return;
    }
    ::DeleteFileW(clean_up.temporary.c_str());
    write_standard_error(clean_up.note);
    ::TerminateProcess(::GetCurrentProcess(), static_cast<UINT>(STATUS_CONTROL_C_EXIT));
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
        ::TerminateProcess(::GetCurrentProcess(), break_exit_code);
        return TRUE;
    case CTRL_CLOSE_EVENT:
    case CTRL_LOGOFF_EVENT:
    case CTRL_SHUTDOWN_EVENT:
        remove_temporary_file_and_end();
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

class HostBreaks final : public program::Breaks {
  public:
    void defer() override {
        deferring = 1;
        watch();
    }
    void stop_if_break_came() override {
        if (const int signal_number = static_cast<int>(pending_signal)) throw program::BreakRequest{signal_number};
    }
};

} // namespace

program::Breaks &host_breaks() {
    static HostBreaks host;
    return host;
}

void clean_up_on_signal(const std::string &temporary, const std::string &note) {
    watch();
    const std::wstring path = wide_from_utf8(temporary);
    ::EnterCriticalSection(&clean_up.guard);
    clean_up.temporary = path;
    clean_up.note = note;
    clean_up.armed = true;
    ::LeaveCriticalSection(&clean_up.guard);
}

void no_clean_up_on_signal() {
    ::EnterCriticalSection(&clean_up.guard);
    clean_up.armed = false;
    ::LeaveCriticalSection(&clean_up.guard);
}

CleanUpHeldOff::CleanUpHeldOff() { ::EnterCriticalSection(&clean_up.guard); }
CleanUpHeldOff::~CleanUpHeldOff() { ::LeaveCriticalSection(&clean_up.guard); }

int end_by_break(int signal_number) {
    if (signal_number == SIGINT || signal_number == SIGBREAK) return break_exit_code;
    // What the system's own handler gives a console program it closes.
    return static_cast<int>(STATUS_CONTROL_C_EXIT);
}

} // namespace host
