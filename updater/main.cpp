// remint: writes a changed image back into a copy of its record file.
#include "common/arguments.hpp"
#include "common/break_key.hpp"
#include "common/console.hpp"
#include "common/error_stop.hpp"
#include "updater/run_remint.hpp"

#include <exception>

int main(int argc, char **argv) {
    common::start_program("remint");
    common::watch_breaks();
    try {
        return updater::run_remint(common::command_line_arguments(argc, argv), common::host_file_system(),
                                   common::host_screen());
    } catch (...) {
        return common::report_early_end(std::current_exception());
    }
}
