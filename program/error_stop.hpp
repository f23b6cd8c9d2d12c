#pragma once
// The error stop: every failed file operation, console write or memory
// request throws where it is found, the frame of the run takes it into
// the run's outcome (frame/run_frame.hpp), and each program's main reports
// it (report/stop_report.hpp) with one line on standard output in the form
// users quote and scripts match:
//
//   Runtime error 002 at 0001:0001.
//
// The location names the failing call site as role:operation. These
// numbers are printed output that users quote and scripts match: never
// renumber them, only add. Standard error gets one more line with the file
// and the system's own reason.

#include <string>
#include <string_view>

namespace program {

enum class Role : unsigned { record_file = 1, image_file = 2, working_copy = 3, console = 4, memory = 5 };
enum class Operation : unsigned {
    open = 1,
    create = 2,
    read = 3,
    write = 4,
    query = 5,
    close = 6,
    copy = 7,
    allocate = 8,
    // Putting a finished file in place, or its backup: a rename or a link.
    put_in_place = 9
};

namespace code {
constexpr int file_not_found = 2;
constexpr int path_not_found = 3;
constexpr int too_many_open_files = 4;
constexpr int access_denied = 5;
constexpr int short_read = 100;
constexpr int short_write = 101;
constexpr int write_protected = 150;
constexpr int drive_not_ready = 152;
constexpr int general_failure = 162;
constexpr int out_of_memory = 203;
// Not an error stop: the exit code of a run the break key ended.
constexpr int user_break = 255;
} // namespace code

struct ErrorStop {
    int code;
    Role role;
    Operation operation;
    std::string subject;
    std::string reason;
};

// What the host can tell of a file it refused to let a run write, beyond
// the system's reason, where someone who drops files on the programs has
// a way out: report/ words it.
enum class WriteRefusal {
    none,             // nothing more to tell
    read_only_file,   // the file at the name is marked read-only
    read_only_folder, // no file may be made in its folder
};

// A break or a request to terminate, taken where the program allows it.
struct BreakRequest {
    int signal_number;
};

[[noreturn]] void error_stop(int error_code, Role role, Operation operation, std::string_view subject,
                             std::string_view reason);

} // namespace program
