#pragma once
// Holding a program at one of its own system calls, so that a test acts at
// a moment inside a stage (between two writes of the patch, after the
// image file is created and before it is written) that no machine's speed
// can move. The program runs traced up to the chosen call; there it waits,
// stopped, until the test's action has returned, and then goes on
// untraced, as any other run does. Linux only: elsewhere a stop is refused.
#include <functional>
#include <optional>
#include <string>
#include <sys/types.h>

namespace test_support {

// A signal sent while the program is held reaches it as the held call
// returns: after the call's work for a call that does not wait (a write
// to a file, an open, a lock that is not waited for), or as the call's
// interruption for one that waits.
struct SystemCallStop {
    long call = -1;         // its number, as <sys/syscall.h> names it: SYS_pwrite64
    std::string file;       // the file it works on, as a full path: the file its
                            // descriptor stands for, or the name it is given
    int nth = 1;            // the nth such call on that file, counted from 1
    bool on_return = false; // held when the call returns, its work done;
                            // otherwise as it is entered, nothing done yet
};

// For the child between fork and exec: lets the parent's calling thread
// follow it from its exec on; false when the system does not allow it.
// Only plain system calls.
bool let_parent_trace();

// Follows `child`, started from this thread with let_parent_trace, until
// it comes to `stop`, holds it there while `at_stop` runs, then lets it go
// on untraced and returns nothing: the caller waits for its end. When the
// child ends before it comes to the stop, returns its wait status. Before
// the stop, signals the child gets reach it as they would untraced, except
// that a stop signal does not stop it.
std::optional<int> follow_to_stop(pid_t child, const SystemCallStop &stop, const std::function<void()> &at_stop);

} // namespace test_support
