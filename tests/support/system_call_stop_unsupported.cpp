// tests/support/system_call_stop.hpp where the system gives no way to
// follow a child's system calls: a test that asks for a stop fails, saying
// why, instead of running without one.
#include "tests/support/system_call_stop.hpp"

#include <stdexcept>

namespace test_support {

bool let_parent_trace() { return false; }

std::optional<int> follow_to_stop(pid_t, const SystemCallStop &, const std::function<void()> &) {
    throw std::runtime_error("a stop at a system call needs Linux's ptrace");
}

} // namespace test_support
