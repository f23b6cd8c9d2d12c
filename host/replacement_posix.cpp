// The system calls that put a file in place, on POSIX; the order they are
// made in is replacement/replacement.cpp's.
#include "host/host_error.hpp"
#include "host/host_file.hpp"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace host {

using program::CallFailure;
using Kind = CallFailure::Kind;

namespace {

// Sorts errno into the kinds callers act on and keeps the number for the message. A read-only file
// system counts as refused, just like missing permission.
CallFailure failure_of(int error) {
    switch (error) {
    case EEXIST: return {Kind::exists, error};
    case ENOENT: return {Kind::absent, error};
    case EACCES:
    case EPERM:
    case EROFS: return {Kind::refused, error};
    default: return {Kind::other, error};
    }
}

// The reference cast throws std::bad_cast if the file is not a HostFile.
int fd_of(program::File &file) { return static_cast<int>(dynamic_cast<HostFile &>(file).handle()); }

// O_NOFOLLOW makes a symbolic link as the last part of the name fail with ELOOP, which failure_of
// turns into Kind::other. The 0666 matters only with O_CREAT, and the umask narrows it.
program::Opened open_with(const std::string &name, int flags, const std::string &subject, program::Role role) {
    int fd;
    do fd = ::open(name.c_str(), flags | O_RDWR | O_NOFOLLOW | O_CLOEXEC, 0666);
    while (fd < 0 && errno == EINTR);
    if (fd < 0) return {nullptr, failure_of(errno)};
    return {std::make_unique<HostFile>(fd, subject, role), {}};
}

} // namespace

// stat follows links, so a link whose target is gone gives ENOENT and looks the same as a free
// name.
program::LookUp look_up(const std::string &name) {
    struct stat info {};
    if (::stat(name.c_str(), &info) != 0)
        return errno == ENOENT ? program::LookUp{} : program::LookUp{program::Standing::unknown, failure_of(errno)};
    if (S_ISDIR(info.st_mode)) return {program::Standing::folder, {}};
    return {S_ISREG(info.st_mode) ? program::Standing::file : program::Standing::device, {}};
}

std::optional<std::string> link_target(const std::string &name) {
    char resolved[PATH_MAX];
    if (!::realpath(name.c_str(), resolved)) return std::nullopt;
    return std::string(resolved);
}

// The flag changes nothing here: a POSIX rename over a file needs rights to its folder, which
// may_add_to checks.
CallFailure may_write(const std::string &name, bool) {
    return ::access(name.c_str(), W_OK) == 0 ? CallFailure{} : failure_of(errno);
}

CallFailure may_add_to(const std::string &folder) {
    const std::string path = folder.empty() ? "." : folder;
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0) return {Kind::other, errno};
    if (!S_ISDIR(info.st_mode)) return {Kind::other, ENOTDIR};
    return ::access(path.c_str(), W_OK) == 0 ? CallFailure{} : CallFailure{Kind::refused, errno};
}

// O_EXCL makes the check and the creation one step: a name already taken, even by a dangling link,
// gives Kind::exists.
program::Opened create_new(const std::string &name, const std::string &subject, program::Role role) {
    return open_with(name, O_CREAT | O_EXCL, subject, role);
}

// Without O_CREAT a missing file gives Kind::absent, and without O_TRUNC the contents stay.
program::Opened open_leftover(const std::string &name, const std::string &subject, program::Role role) {
    return open_with(name, 0, subject, role);
}

program::FileIdentity identity_of(program::File &file) {
    struct stat info {};
    if (::fstat(fd_of(file), &info) != 0)
        host_error_stop(errno, file.role(), program::Operation::query, file.name());
    return {static_cast<std::uint64_t>(info.st_dev), static_cast<std::uint64_t>(info.st_ino)};
}

// lstat identifies a link itself, not its target. A missing name is no failure: both the identity
// and the failure come back empty.
program::Identified identity_of(const std::string &name) {
    struct stat info {};
    if (::lstat(name.c_str(), &info) != 0)
        return {std::nullopt, errno == ENOENT ? CallFailure{} : failure_of(errno)};
    return {program::FileIdentity{static_cast<std::uint64_t>(info.st_dev), static_cast<std::uint64_t>(info.st_ino)},
            {}};
}

// link never replaces an existing name; that gives Kind::exists. EPERM must be caught here, since
// failure_of would call it refused.
CallFailure link_file(const std::string &existing, const std::string &name) {
    if (::link(existing.c_str(), name.c_str()) == 0) return {};
    // Another file system, one without links, or a file with as many as
    // it may have.
    if (errno == EXDEV || errno == EPERM || errno == EMLINK || errno == ENOTSUP || errno == EOPNOTSUPP ||
        errno == ENOSYS)
        return {Kind::no_links, errno};
    return failure_of(errno);
}

CallFailure rename_file(const std::string &from, const std::string &to) {
    return ::rename(from.c_str(), to.c_str()) == 0 ? CallFailure{} : failure_of(errno);
}

// The name goes while the descriptor is still open, so closing comes last.
void discard(std::unique_ptr<program::File> file, const std::string &name) noexcept {
    ::unlink(name.c_str());
    file.reset();
}

// The mask drops the file type bits: 0100644 becomes 0644. With no earlier regular file, the mode
// from creation stays.
void take_marks(program::File &file, const std::optional<std::string> &earlier) {
    struct stat info {};
    if (!earlier || ::stat(earlier->c_str(), &info) != 0 || !S_ISREG(info.st_mode)) return;
    // Another owner's mode may not be given: the file keeps its own.
    if (::fchmod(fd_of(file), info.st_mode & 07777) != 0 && errno != EPERM)
        host_error_stop(errno, file.role(), program::Operation::put_in_place, file.name());
}

// NAME_MAX counts bytes, so a two-byte UTF-8 letter uses up two.
program::NameRules name_rules() { return {NAME_MAX, false, ENAMETOOLONG}; }

} // namespace host
