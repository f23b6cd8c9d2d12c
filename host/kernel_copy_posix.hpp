#pragma once
// The kernel's own file-to-file copy, where the host has one: CMake's
// check HAVE_COPY_FILE_RANGE picks kernel_copy_copy_file_range_posix.cpp,
// and kernel_copy_blocks_posix.cpp (always declined) where it fails.
#include <cstdint>

namespace host {

enum class KernelCopy { done, declined, failed };

// Appends `source` from byte `from` on to `target` at its position,
// moving `from` past what was copied. Declined: the kernel will not (or
// not here); what is left goes by blocks. Failed: `failure` holds errno.
KernelCopy kernel_copy(int source, int target, std::uint64_t &from, int &failure);

} // namespace host
