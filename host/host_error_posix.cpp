#include "host/host_error.hpp"

#include "program/error_stop.hpp"

#include <cerrno>
#include <cstring>
#include <string>
#include <sys/stat.h>

namespace host {

namespace code = program::code;

namespace {

// "No medium" (an empty drive) is Linux's own; HOST_ENOMEDIUM is -1, which
// no error number is, where the host lacks it.
constexpr int no_medium = HOST_ENOMEDIUM;

// A missing file in a missing folder is "path not found" to our users, but
// POSIX says ENOENT for both; the folder tells them apart.
bool folder_exists_for(std::string_view path) {
    const std::size_t slash = path.rfind('/');
    if (slash == std::string_view::npos) return true;
    const std::string folder(path.substr(0, slash == 0 ? 1 : slash));
    struct stat info {};
    return ::stat(folder.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

} // namespace

// The one table from host errors to error-stop codes:
//
//   ENOENT                            2  file not found (3 if its folder is missing)
//   ENOTDIR ENAMETOOLONG ELOOP        3  path not found
//   EMFILE ENFILE                     4  too many open files
//   EACCES EPERM EISDIR ETXTBSY       5  access denied (a directory for a file too)
//   (a read that ends early)        100  short read
//   ENOSPC EDQUOT EFBIG             101  short or failed write for lack of space
//   EROFS                           150  write-protected
//   ENXIO ENODEV ENOMEDIUM EAGAIN   152  device not ready
//   ENOMEM                          203  out of memory
//   anything else, EIO included     162  general failure
int error_code_for(int host_error, std::string_view path) {
    switch (host_error) {
    case ENOENT: return folder_exists_for(path) ? code::file_not_found : code::path_not_found;
    case ENOTDIR:
    case ENAMETOOLONG:
    case ELOOP: return code::path_not_found;
    case EMFILE:
    case ENFILE: return code::too_many_open_files;
    case EACCES:
    case EPERM:
    case EISDIR:
    case ETXTBSY: return code::access_denied;
    case ENOSPC:
    case EDQUOT:
    case EFBIG: return code::short_write;
    case EROFS: return code::write_protected;
    case ENXIO:
    case ENODEV:
    case no_medium:
    case EAGAIN: return code::drive_not_ready;
    case ENOMEM: return code::out_of_memory;
    default: return code::general_failure;
    }
}

std::string host_error_text(int host_error) { return std::strerror(host_error); }

std::string host_error_reason(int host_error, std::string_view) { return host_error_text(host_error); }

// A read-only file is replaced by a rename here, and a folder that may not
// be written has the file written in place, saying so.
program::WriteRefusal write_refusal_of(const program::ErrorStop &) noexcept { return program::WriteRefusal::none; }

void host_error_stop(int host_error, program::Role role, program::Operation operation, std::string_view subject) {
    program::error_stop(error_code_for(host_error, subject), role, operation, subject,
                        host_error_reason(host_error, subject));
}

} // namespace host
