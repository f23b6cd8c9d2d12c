// unmint: turns a record file into a flat 128 KiB image.
#include "host/arguments.hpp"
#include "host/console.hpp"
#include "host/end_pause.hpp"
#include "host/host_error.hpp"
#include "host/host_file.hpp"
#include "host/keyboard.hpp"
#include "host/signals.hpp"
#include "report/stop_report.hpp"
#include "unmint/run_unmint.hpp"

#include <exception>

namespace {

int run(int argc, char **argv) {
    try {
        const program::RunOutcome outcome = unmint::run_unmint(
            host::command_line_arguments(argc, argv), host::host_file_system(), host::host_screen(),
            host::host_breaks(), [] { return std::make_unique<host::Keyboard>(); }, host::host_spellings());
        return report::end_of_run(outcome, host::host_screen(), host::write_refusal_of);
    } catch (...) {
        return report::report_early_end(std::current_exception(), host::host_screen(), host::end_by_break,
                                        host::write_refusal_of);
    }
}

} // namespace

int main(int argc, char **argv) {
    host::start_program("unmint");
    // The watch starts before the run, which defers breaks while it writes the image.
    host::watch_breaks();
    const int exit_code = run(argc, argv);
    // The pause follows both normal ends and caught stops that return a code.
    host::pause_before_closing();
    return exit_code;
}
