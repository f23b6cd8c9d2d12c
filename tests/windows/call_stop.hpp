#pragma once
// A program held at one of its calls into the system, as its debugger holds
// it: the Windows way for a test to act at one moment of a run (a break, a
// kill, the console closed) whatever the speed of the machine. The program
// is started as run() starts it, with a breakpoint at a kernel32 function;
// the first call that the test's rule picks stops it there.
#include "tests/windows/run_windows.hpp"

#include <functional>
#include <string>
#include <vector>
#include <windows.h>

namespace windows_test {

// The call the program is held at: its arguments in the registers the
// 64-bit convention passes the first four in.
struct HeldCall {
    HANDLE process;
    const CONTEXT &registers;
    // The wide string the first argument points to.
    std::wstring first_text() const;
};

class Debugging;

// What a test may do while the program is held.
class HeldProgram {
  public:
    HeldProgram(Debugging &debugging, DWORD thread) : debugging_(debugging), thread_(thread) {}
    // Ends it there, as a task manager or a crash would: no code of its
    // own runs after.
    void kill();
    // `event` (CTRL_BREAK_EVENT, CTRL_CLOSE_EVENT, ...) as the console
    // delivers it: a thread of the program's own that runs its handlers.
    // The held call stays held until that thread is done, or the program
    // ended by it.
    void deliver_console_event(DWORD event);
    // Whether the program ended while held.
    bool ended() const;

  private:
    Debugging &debugging_;
    DWORD thread_;
};

struct HeldRun {
    Outcome outcome;
    bool stopped = false; // whether the rule picked a call at all
};

// Runs `program` with `arguments` in `folder`, `input` on standard input,
// held at the first call of `function` (a kernel32 export) that `picks`
// accepts; `at_stop` acts there, then the program goes on where it was,
// no longer debugged. Until then it must throw no C++ exception (see
// call_stop.cpp).
HeldRun run_held(const std::string &program, const std::vector<std::string> &arguments, const std::string &folder,
                 const std::string &input, const char *function, const std::function<bool(const HeldCall &)> &picks,
                 const std::function<void(HeldProgram &)> &at_stop);

} // namespace windows_test
