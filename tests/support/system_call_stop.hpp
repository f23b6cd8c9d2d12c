#pragma once
// Holding a program at one of its own system calls, so that a test acts at
// a moment inside a stage (between two writes of the patch, after the
// image file is created and before it is written) that no machine's speed
// can move. The program runs traced; at the chosen call it waits, stopped,
// until the test's action has returned. Linux only.
#include <functional>
#include <string>
#include <sys/types.h>

namespace test_support {

struct SystemCallStop {
    long call = -1;         // its number, as <sys/syscall.h> names it: SYS_pwrite64
    std::string file;       // the file it works on, as a full path: the file its
                            // descriptor stands for, or the name it is given
    int nth = 1;            // the nth such call on that file, counted from 1
    bool on_return = false; // held when the call returns, its work done;
                            // otherwise as it is entered, nothing done yet
};

// For the child between fork and exec: lets the parent's calling thread
// follow it from its exec on. Only plain system calls.
void let_parent_trace();

// Follows `child`, started from this thread with let_parent_trace, to its
// end, holding it at `stop` while `at_stop` runs. Signals the child gets
// reach it as they would untraced. Returns its wait status; `reached`
// tells whether the stop came.
int follow_to_end(pid_t child, const SystemCallStop &stop, const std::function<void()> &at_stop, bool &reached);

} // namespace test_support
