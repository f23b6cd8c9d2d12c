#pragma once
// The kernel's own file-to-file copy, where the host has one: CMake's
// check HAVE_COPY_FILE_RANGE picks kernel_copy_copy_file_range_posix.cpp,
// and kernel_copy_blocks_posix.cpp (always declined) where it fails.
#include <cstdint>
#include <memory>

namespace host {

enum class KernelCopy { done, declined, failed };

// Appends `source` from byte `from` on to `target` at its position,
// moving `from` past what was copied. Declined: the kernel will not (or
// not here); what is left goes by blocks. Failed: `failure` holds errno.
KernelCopy kernel_copy(int source, int target, std::uint64_t &from, int &failure);

// The whole of `source` copied by the kernel into `target` at the same
// offsets, by a thread of its own that keeps a little ahead of the reader
// of `target`: at most `lead` bytes past the end last asked for, so that
// what the reader has not yet asked for is copied as it then stands. The
// same thread makes the writes over the copy, in their order, so that only
// one thread writes the file. Each call is false once the copy or a write
// failed, with `failure` holding errno.
class KernelMirror {
  public:
    virtual ~KernelMirror() = default;
    // Waits until `target` holds `source`'s bytes up to `end`, or all of
    // them where `source` ends first, and gives how far it holds them.
    virtual bool reach(std::uint64_t end, std::uint64_t &reached, int &failure) = 0;
    // Writes the bytes at `offset` of `target`, which holds `source`'s
    // bytes there already: they are the thread's to write from now on.
    virtual bool write_at(std::uint64_t offset, const std::uint8_t *bytes, std::size_t length, int &failure) = 0;
    // Waits for every write and for the copy's end.
    virtual bool finish(int &failure) = 0;
};

// Starts the copy: its first stretch is made before this returns, so a
// kernel that declines (null) has copied nothing. Failed: null, with
// `failure` holding errno.
std::unique_ptr<KernelMirror> start_kernel_mirror(int source, int target, std::uint64_t lead, int &failure);

} // namespace host
