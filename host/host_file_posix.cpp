/*
 * Puts HostFile on POSIX descriptors and answers questions about names through stat. Opening goes
 * through open_checked, which yields a blocking descriptor for a regular file or a device; reads,
 * writes, truncation and locking use it until close() or the destructor releases it. Host errors
 * there become error stops with the file's role and name, so callers have no status to test,
 * though try_lock returns its two expected refusals. Copies between host files are offered to the
 * kernel first, with copying by blocks or a null mirror as the way out.
 */
#include "host/host_file.hpp"

#include "host/host_error.hpp"

#include "host/kernel_copy_posix.hpp"

#include "report/stop_report.hpp"

#include <cerrno>
#include <fcntl.h>
#include <initializer_list>
#include <memory>
#include <string>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace host {

namespace code = program::code;
using program::error_stop;
using program::File;
using program::Operation;
using program::Role;

namespace {

// No open descriptor is negative, so -1 can mark a file whose descriptor was already given up.
constexpr std::intptr_t closed = -1;

// The handle's type is shared with Windows, where it holds a HANDLE; here it holds an int
// descriptor, so narrowing loses nothing.
int fd_of(std::intptr_t handle) { return static_cast<int>(handle); }

// Opening never waits: a FIFO would block the open until a peer comes,
// so files are opened non-blocking and anything that is not a file or a
// device is refused before the first read or write.
int open_checked(const std::string &name, int flags, Role role, Operation operation) {
    int fd;
    // The umask cuts down 0666, which matters only when O_CREAT makes the file. O_CLOEXEC keeps
    // the descriptor out of programs started by exec. An open interrupted by a signal is simply
    // repeated.
    do fd = ::open(name.c_str(), flags | O_NONBLOCK | O_CLOEXEC, 0666);
    while (fd < 0 && errno == EINTR);
    if (fd < 0) {
        // A FIFO without a reader, or a socket, refuses the open itself as
        // "no such device"; to the user it is just not a file either.
        const int failure = errno;
        // The stat below may overwrite errno, so the open's own error is kept in failure for the
        // general stop.
        struct stat info {};
        if (failure == ENXIO && ::stat(name.c_str(), &info) == 0 &&
            (S_ISFIFO(info.st_mode) || S_ISSOCK(info.st_mode)))
            error_stop(code::access_denied, role, operation, name, report::not_a_regular_file);
        host_error_stop(failure, role, operation, name);
    }
    struct stat info {};
    if (::fstat(fd, &info) != 0) host_error_stop(errno, role, Operation::query, name);
    // A folder opens for reading without an error, so it has to be caught here, before the first
    // read fails on it.
    if (S_ISDIR(info.st_mode)) error_stop(code::access_denied, role, operation, name, report::is_a_directory);
    if (!S_ISREG(info.st_mode) && !S_ISCHR(info.st_mode) && !S_ISBLK(info.st_mode))
        error_stop(code::access_denied, role, operation, name, report::not_a_regular_file);
    // Non-blocking mode is for the open alone: left on, a read from an idle terminal would give
    // EAGAIN, which read_some takes for a failure. The other status flags are kept.
    const int status = ::fcntl(fd, F_GETFL);
    if (status < 0 || ::fcntl(fd, F_SETFL, status & ~O_NONBLOCK) != 0)
        host_error_stop(errno, role, operation, name);
    return fd;
}

} // namespace

// An error from this close goes unreported; a writer that must hear of it calls close() first,
// which leaves nothing to do here.
HostFile::~HostFile() {
    if (handle_ != closed) ::close(fd_of(handle_));
}

std::unique_ptr<File> HostFile::open_existing(const std::string &name, Role role) {
    return std::make_unique<HostFile>(open_checked(name, O_RDONLY, role, Operation::open), name, role);
}

// O_TRUNC empties an existing file during the open itself, so any check that the name is not also
// the source has to come earlier.
std::unique_ptr<File> HostFile::create(const std::string &name, Role role) {
    return std::make_unique<HostFile>(open_checked(name, O_WRONLY | O_CREAT | O_TRUNC, role, Operation::create),
                                      name, role);
}

// Without O_TRUNC an existing file keeps its bytes, so the caller can take the lock before
// truncate() or a write changes anything.
std::unique_ptr<HostFile> HostFile::open_for_update(const std::string &name, Role role) {
    return std::make_unique<HostFile>(open_checked(name, O_RDWR | O_CREAT, role, Operation::create), name, role);
}

void HostFile::fail(int host_error, Operation operation) const {
    host_error_stop(host_error, role(), operation, name());
}

// May return fewer bytes than capacity; 0 means the end of the file, or a capacity of 0.
std::size_t HostFile::read_some(std::uint8_t *buffer, std::size_t capacity) {
    for (;;) {
        const ssize_t got = ::read(fd_of(handle_), buffer, capacity);
        if (got >= 0) return static_cast<std::size_t>(got);
        if (errno != EINTR) fail(errno, Operation::read);
    }
}

// pread leaves the descriptor's position alone, so these reads can be mixed with read_some without
// disturbing its sequence.
std::size_t HostFile::read_at(std::uint64_t offset, std::uint8_t *buffer, std::size_t capacity) {
    for (;;) {
        const ssize_t got = ::pread(fd_of(handle_), buffer, capacity, static_cast<off_t>(offset));
        if (got >= 0) return static_cast<std::size_t>(got);
        if (errno != EINTR) fail(errno, Operation::read);
    }
}

std::uint64_t HostFile::size() {
    struct stat info {};
    if (::fstat(fd_of(handle_), &info) != 0) fail(errno, Operation::query);
    return static_cast<std::uint64_t>(info.st_size);
}

// A write may take only part of the data: if 4 of 10 bytes go out, data moves on by 4 and the loop
// tries the other 6. A result of 0 stops the run, since repeating it might never end.
void HostFile::write_all(const std::uint8_t *data, std::size_t length) {
    while (length > 0) {
        const ssize_t put = ::write(fd_of(handle_), data, length);
        if (put < 0 && errno == EINTR) continue;
        if (put < 0) fail(errno, Operation::write);
        if (put == 0)
            error_stop(code::short_write, role(), Operation::write, name(), report::nothing_could_be_written);
        data += put;
        length -= static_cast<std::size_t>(put);
    }
}

// Like write_all, but the offset advances too: 4 of 10 bytes written at 100 leave 6 to write at
// 104. The descriptor's position does not move.
void HostFile::write_at(std::uint64_t offset, const std::uint8_t *data, std::size_t length) {
    while (length > 0) {
        const ssize_t put = ::pwrite(fd_of(handle_), data, length, static_cast<off_t>(offset));
        if (put < 0 && errno == EINTR) continue;
        if (put < 0) fail(errno, Operation::write);
        if (put == 0)
            error_stop(code::short_write, role(), Operation::write, name(), report::nothing_could_be_written);
        data += put;
        offset += static_cast<std::uint64_t>(put);
        length -= static_cast<std::size_t>(put);
    }
}

// When the kernel declines, the block copy takes over at from, the offset the kernel copy leaves
// behind, and not necessarily at the start.
void HostFile::copy_from(File &source) {
    auto *host = dynamic_cast<HostFile *>(&source);
    if (!host) return copy_by_blocks(source, 0);
    std::uint64_t from = 0;
    int failure = 0;
    switch (kernel_copy(fd_of(host->handle_), fd_of(handle_), from, failure)) {
    case KernelCopy::done: return;
    case KernelCopy::failed: fail(failure, Operation::copy);
    case KernelCopy::declined: break;
    }
    copy_by_blocks(source, from);
}

namespace {

// The kernel's copy into a host file, whose failure is that file's error
// stop, as a failed write of it would be: the kernel does not tell which
// file failed it, and the copy is the file being written.
class HostMirror final : public program::Mirror {
  public:
    HostMirror(std::unique_ptr<KernelMirror> kernel, const HostFile &copy)
        : kernel_(std::move(kernel)), copy_(copy) {}
    std::uint64_t reach(std::uint64_t end) override {
        std::uint64_t reached = 0;
        int failure = 0;
        if (!kernel_->reach(end, reached, failure)) fail(failure);
        return reached;
    }
    void write_at(std::uint64_t offset, const std::uint8_t *bytes, std::size_t length) override {
        int failure = 0;
        if (!kernel_->write_at(offset, bytes, length, failure)) fail(failure);
    }
    void finish() override {
        int failure = 0;
        if (!kernel_->finish(failure)) fail(failure);
    }

  private:
    [[noreturn]] void fail(int failure) const {
        host_error_stop(failure, copy_.role(), Operation::write, copy_.name());
    }

    std::unique_ptr<KernelMirror> kernel_;
    // Held by reference for the role and name in an error stop, so the HostFile must outlive its
    // mirror.
    const HostFile &copy_;
};

} // namespace

std::unique_ptr<program::Mirror> HostFile::mirror(File &source, std::uint64_t lead) {
    auto *host = dynamic_cast<HostFile *>(&source);
    if (!host) return nullptr;
    int failure = 0;
    std::unique_ptr<KernelMirror> kernel = start_kernel_mirror(fd_of(host->handle_), fd_of(handle_), lead, failure);
    // Tested before the null check, because a null result alone means that the kernel offers no
    // mirror; the caller would then miss a real error.
    if (failure != 0) fail(failure, Operation::copy);
    if (!kernel) return nullptr;
    return std::make_unique<HostMirror>(std::move(kernel), *this);
}

void HostFile::truncate() {
    // A device has no length to cut, as opening it with O_TRUNC shows.
    struct stat info {};
    if (::fstat(fd_of(handle_), &info) != 0) fail(errno, Operation::query);
    int result = 0;
    if (S_ISREG(info.st_mode)) {
        do result = ::ftruncate(fd_of(handle_), 0);
        while (result != 0 && errno == EINTR);
    }
    // ftruncate does not move the position. Without the seek, a write after 500 earlier bytes
    // would begin at 500 and leave a gap of zeros before it.
    if (result != 0 || ::lseek(fd_of(handle_), 0, SEEK_SET) < 0) fail(errno, Operation::write);
}

program::LockResult HostFile::try_lock() {
    // flock, not fcntl: its lock belongs to this open file, so nothing else
    // this process opens or closes can drop it.
    int result;
    // LOCK_NB makes a taken lock answer at once instead of waiting. A second open of the same file
    // conflicts even within this process.
    do result = ::flock(fd_of(handle_), LOCK_EX | LOCK_NB);
    while (result != 0 && errno == EINTR);
    if (result == 0) return program::LockResult::held;
    if (errno == EWOULDBLOCK) return program::LockResult::held_elsewhere;
    // Network file systems without a lock service answer so.
    if (errno == ENOLCK || errno == EOPNOTSUPP || errno == ENOTSUP) return program::LockResult::not_supported;
    fail(errno, Operation::open);
}

namespace {

// Inode numbers are unique only within one device, so both fields must agree.
bool same_identity(const struct stat &one, const struct stat &other) {
    return one.st_dev == other.st_dev && one.st_ino == other.st_ino;
}

} // namespace

// stat follows symbolic links, so a link matches its target, and hard links match each other. If
// either name cannot be looked up the answer is false, even for two equal names.
bool names_same_file(const std::string &one, const std::string &other) {
    struct stat first {
    }, second{};
    return ::stat(one.c_str(), &first) == 0 && ::stat(other.c_str(), &second) == 0 && same_identity(first, second);
}

// Devices have names of their own here, under /dev.
std::string reserved_device_name(const std::string &) { return {}; }

program::NameKind name_kind(const std::string &name) {
    struct stat info {};
    if (::stat(name.c_str(), &info) == 0)
        return S_ISREG(info.st_mode) ? program::NameKind::regular_file : program::NameKind::other;
    // A symbolic link whose target is missing also counts as absent, since stat follows it. Other
    // errors, such as a folder that may not be searched, leave the kind unknown.
    return errno == ENOENT ? program::NameKind::absent : program::NameKind::unknown;
}

bool names_standard_stream(const std::string &name) {
    struct stat named {
    }, null_device{};
    if (::stat(name.c_str(), &named) != 0) return false;
    // Checked first, because with output sent to /dev/null that name would otherwise match the
    // stream.
    if (::stat("/dev/null", &null_device) == 0 && same_identity(named, null_device)) return false;
    for (const int stream : {STDOUT_FILENO, STDERR_FILENO}) {
        struct stat open_stream {};
        if (::fstat(stream, &open_stream) == 0 && same_identity(named, open_stream)) return true;
    }
    return false;
}

void remove_file(const std::string &name) noexcept { ::unlink(name.c_str()); }

// lstat looks at the link itself; stat would describe its target and never report a link.
bool names_link(const std::string &name) {
    struct stat info {};
    return ::lstat(name.c_str(), &info) == 0 && S_ISLNK(info.st_mode);
}

void HostFile::close() {
    // handle_ is marked closed before the call, so the destructor cannot close the number again
    // after a failure. EINTR is not retried: Linux has already freed the descriptor, and another
    // open may have reused its number.
    const int fd = fd_of(std::exchange(handle_, closed));
    if (::close(fd) != 0 && errno != EINTR) fail(errno, Operation::close);
}

} // namespace host
