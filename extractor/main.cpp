// unmint: turns a record file into a flat 128 KiB image.
#include "common/arguments.hpp"
#include "common/break_key.hpp"
#include "common/console.hpp"
#include "common/error_stop.hpp"
#include "common/keyboard.hpp"
#include "extractor/run_unmint.hpp"

#include <exception>

// start_program comes first, so that later messages carry the program's name. The arguments are
// fetched inside the try, so a failure there also reaches report_early_end, which picks the exit
// code.
int main(int argc, char **argv) {
    common::start_program("unmint");
    common::watch_breaks();
    try {
        return extractor::run_unmint(common::command_line_arguments(argc, argv), common::host_file_system(),
                                     common::host_screen(), [] { return std::make_unique<common::Keyboard>(); });
    } catch (...) {
        return common::report_early_end(std::current_exception());
    }
}
