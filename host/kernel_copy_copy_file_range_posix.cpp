#include "host/kernel_copy_posix.hpp"

#include <cerrno>
#include <cstddef>
#include <unistd.h>

namespace host {

namespace {

constexpr std::size_t copy_block = std::size_t{8} << 20;

} // namespace

KernelCopy kernel_copy(int source, int target, std::uint64_t &from, int &failure) {
    // Explicit source offsets leave the source's own position where it was.
    off_t at = static_cast<off_t>(from);
    for (;;) {
        const ssize_t moved = ::copy_file_range(source, &at, target, nullptr, copy_block, 0);
        from = static_cast<std::uint64_t>(at);
        if (moved > 0) continue;
        if (moved == 0) return KernelCopy::done;
        if (errno == EINTR) continue;
        // Across file systems, onto devices or on old kernels the kernel
        // declines before moving anything.
        if (errno == EXDEV || errno == EINVAL || errno == ENOSYS || errno == EOPNOTSUPP || errno == EBADF)
            return KernelCopy::declined;
        failure = errno;
        return KernelCopy::failed;
    }
}

} // namespace host
