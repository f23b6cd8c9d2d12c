#pragma once
// The kernel's own file-to-file copy, where the host has one;
// kernel_copy_${kernel_copy}_posix.cpp is picked by a CMake check.
#include <cstdint>

namespace host {

enum class KernelCopy { done, declined, failed };

// Appends `source` from byte `from` on to `target` at its position,
// moving `from` past what was copied. Declined: the kernel will not (or
// not here); what is left goes by blocks. Failed: `failure` holds errno.
KernelCopy kernel_copy(int source, int target, std::uint64_t &from, int &failure);

} // namespace host
