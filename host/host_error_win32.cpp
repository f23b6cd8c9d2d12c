#include "host/host_error.hpp"

#include "report/stop_report.hpp"

#include "host/host_file.hpp"
#include "host/wide_text_win32.hpp"
#include "program/error_stop.hpp"

#include <string>

namespace host {

namespace code = program::code;

namespace {

// Codes the host can report only here: a medium that reads back wrong.
constexpr int crc_error = 154;
constexpr int sector_not_found = 158;
// Not named in MinGW's headers.
constexpr DWORD disk_quota_exceeded = 1295;

} // namespace

// The one table from GetLastError to error-stop codes. Where the host's
// number and ours are the same error (2 to 5) it passes through:
//
//   2 file not found                             2
//   3 path not found, 15 invalid drive,          3
//     53 67 network path or share missing,
//     123 161 bad name, 206 name too long,
//     267 not a folder, 1921 a link that is
//     not followed (ELOOP on POSIX)
//   4 too many open files                        4
//   5 access denied, 32 33 sharing and lock      5  (held by another process,
//     violation                                      as a busy file on POSIX)
//   (a read that ends early)                   100
//   39 112 disk full, 223 file too large,      101
//     1295 quota
//   19 write-protected                         150
//   21 not ready, 55 device gone               152
//   23 CRC                                     154
//   27 sector not found                        158
//   8 14 not enough memory                     203
//   anything else                              162
int error_code_for(int host_error, std::string_view) {
    switch (static_cast<DWORD>(host_error)) {
    case ERROR_FILE_NOT_FOUND: return code::file_not_found;
    case ERROR_PATH_NOT_FOUND:
    case ERROR_INVALID_DRIVE:
    case ERROR_BAD_NETPATH:
    case ERROR_BAD_NET_NAME:
    case ERROR_INVALID_NAME:
    case ERROR_BAD_PATHNAME:
    case ERROR_FILENAME_EXCED_RANGE:
    case ERROR_DIRECTORY:
    case ERROR_CANT_RESOLVE_FILENAME: return code::path_not_found;
    case ERROR_TOO_MANY_OPEN_FILES: return code::too_many_open_files;
    case ERROR_ACCESS_DENIED:
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION: return code::access_denied;
    case ERROR_HANDLE_DISK_FULL:
    case ERROR_DISK_FULL:
    case ERROR_FILE_TOO_LARGE:
    case disk_quota_exceeded: return code::short_write;
    case ERROR_WRITE_PROTECT: return code::write_protected;
    case ERROR_NOT_READY:
    case ERROR_DEV_NOT_EXIST: return code::drive_not_ready;
    case ERROR_CRC: return crc_error;
    case ERROR_SECTOR_NOT_FOUND: return sector_not_found;
    case ERROR_NOT_ENOUGH_MEMORY:
    case ERROR_OUTOFMEMORY: return code::out_of_memory;
    default: return code::general_failure;
    }
}

std::string host_error_text(int host_error) {
    wchar_t *text = nullptr;
    const DWORD length = ::FormatMessageW(
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
        static_cast<DWORD>(host_error), 0, reinterpret_cast<wchar_t *>(&text), 0, nullptr);
    if (length == 0) return "Error " + std::to_string(static_cast<DWORD>(host_error));
    std::wstring_view reason(text, length);
    // The system's text ends its sentence and its line; the note adds its own.
    while (!reason.empty() &&
           (reason.back() == L'\r' || reason.back() == L'\n' || reason.back() == L' ' || reason.back() == L'.'))
        reason.remove_suffix(1);
    std::string result = utf8_from_wide(reason);
    ::LocalFree(text);
    return result;
}

std::string host_error_reason(int host_error, std::string_view subject) {
    std::string reason = host_error_text(host_error);
    if (host_error == ERROR_SHARING_VIOLATION || host_error == ERROR_LOCK_VIOLATION)
        reason += report::close_the_holder;
    if (const std::string device = reserved_device_name(std::string(subject)); !device.empty())
        reason += "; " + report::reserved_for_device(device);
    return reason;
}

// Looked at once the run has stopped: a file that is there and marked
// read-only refused being replaced; a name with nothing there refused
// being made, which only its folder can refuse.
program::WriteRefusal write_refusal_of(const program::ErrorStop &stop) noexcept {
    using program::WriteRefusal;
    const bool written = stop.role == program::Role::image_file || stop.role == program::Role::working_copy;
    const bool writing =
        stop.operation == program::Operation::create || stop.operation == program::Operation::put_in_place;
    if (stop.code != code::access_denied || !written || !writing || stop.subject.empty()) return WriteRefusal::none;
    try {
        const DWORD attributes = ::GetFileAttributesW(wide_from_utf8(stop.subject).c_str());
        if (attributes == INVALID_FILE_ATTRIBUTES)
            return ::GetLastError() == ERROR_FILE_NOT_FOUND ? WriteRefusal::read_only_folder : WriteRefusal::none;
        if ((attributes & FILE_ATTRIBUTE_READONLY) && !(attributes & FILE_ATTRIBUTE_DIRECTORY))
            return WriteRefusal::read_only_file;
    } catch (...) {
        // A name that cannot be converted has nothing more to tell.
    }
    return WriteRefusal::none;
}

void host_error_stop(int host_error, program::Role role, program::Operation operation, std::string_view subject) {
    program::error_stop(error_code_for(host_error, subject), role, operation, subject,
                        host_error_reason(host_error, subject));
}

} // namespace host
