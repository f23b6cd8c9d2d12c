#include "host/kernel_copy_posix.hpp"

namespace host {

// This host's kernel has no file-to-file copy: all of it goes by blocks.
KernelCopy kernel_copy(int, int, std::uint64_t &, int &) { return KernelCopy::declined; }

// Nor a copy ahead of the walk: the walk reads the record file and writes
// every block of the copy itself.
std::unique_ptr<KernelMirror> start_kernel_mirror(int, int, std::uint64_t, int &failure) {
    failure = 0;
    return nullptr;
}

} // namespace host
