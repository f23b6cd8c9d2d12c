#include "program/file_system.hpp"

namespace program {

void File::read_exact(std::uint8_t *buffer, std::size_t length) {
    std::size_t done = 0;
    while (done < length) {
        const std::size_t got = read_some(buffer + done, length - done);
        if (got == 0)
            error_stop(code::short_read, role_, Operation::read, name_,
                       "holds only " + std::to_string(size()) + " bytes, fewer than " + std::to_string(length));
        done += got;
    }
}

void File::copy_by_blocks(File &source, std::uint64_t from) {
    // Large enough that reads are few, small enough for the stack.
    constexpr std::size_t block = std::size_t{1} << 16;
    std::uint8_t buffer[block];
    while (const std::size_t got = source.read_at(from, buffer, block)) {
        write_all(buffer, got);
        from += got;
    }
}

} // namespace program
