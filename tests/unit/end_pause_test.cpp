// When a program has a console of its own, as Explorer starts it (what the
// converters take a drop by), and when a run waits for a key before that
// window closes: only alone on a console that its keys come from, and
// never when turned off.
#include "host/end_pause.hpp"

#include <gtest/gtest.h>

#include <string>

namespace {

struct PauseCase {
    const char *name;
    unsigned long console_processes;
    bool input_is_console;
    bool pause_turned_off;
    bool own_console;
    bool waits;
};

class EndPause : public testing::TestWithParam<PauseCase> {};

TEST_P(EndPause, WaitsOnlyAloneOnItsOwnConsole) {
    const PauseCase &c = GetParam();
    const host::ConsoleState state{c.console_processes, c.input_is_console, c.pause_turned_off};
    EXPECT_EQ(host::has_console_of_its_own(state), c.own_console);
    EXPECT_EQ(host::waits_before_closing(state), c.waits);
}

INSTANTIATE_TEST_SUITE_P(Starts, EndPause,
                         testing::Values(
                             // Explorer's double click, or a file dropped on the program.
                             PauseCase{"from_explorer", 1, true, false, true, true},
                             PauseCase{"from_explorer_turned_off", 1, true, true, true, false},
                             // cmd, or PowerShell, shares its console with the program.
                             PauseCase{"from_a_prompt", 2, true, false, false, false},
                             PauseCase{"in_a_pipeline_at_a_prompt", 3, true, false, false, false},
                             // `start` gives a console of its own; input from a file or pipe.
                             PauseCase{"new_console_input_from_a_file", 1, false, false, false, false},
                             PauseCase{"at_a_prompt_input_from_a_pipe", 2, false, false, false, false},
                             // A scheduled task or a service has no console at all.
                             PauseCase{"no_console", 0, false, false, false, false},
                             // The count could not be had although input is a console.
                             PauseCase{"count_failed", 0, true, false, false, false}),
                         [](const testing::TestParamInfo<PauseCase> &info) {
                             return std::string(info.param.name);
                         });

} // namespace
