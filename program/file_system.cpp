#include "program/file_system.hpp"

#include <algorithm>
#include <cstring>

namespace program {

void FileSystem::stop(const CallFailure &failure, Role role, Operation operation, const std::string &subject,
                      std::string_view reason_end) {
    error_stop(error_code_for(failure.host_error, subject), role, operation, subject,
               reason_for(failure.host_error, subject) + std::string(reason_end));
}

std::size_t File::read_fully(std::uint8_t *buffer, std::size_t length) {
    std::size_t done = 0;
    while (done < length) {
        const std::size_t got = read_some(buffer + done, length - done);
        if (got == 0) break;
        done += got;
    }
    return done;
}

std::unique_ptr<Mirror> File::mirror(File &, std::uint64_t) { return nullptr; }

void File::copy_by_blocks(File &source, std::uint64_t from) {
    // Large enough that reads are few, small enough for the stack.
    constexpr std::size_t block = std::size_t{1} << 16;
    std::uint8_t buffer[block];
    while (const std::size_t got = source.read_at(from, buffer, block)) {
        write_all(buffer, got);
        // Moves on by what was read, not by a whole block, so a short read skips nothing.
        from += got;
    }
}

namespace {

constexpr std::size_t compare_block = std::size_t{1} << 14;

// Fills `buffer` from `offset` as far as the file reaches; the count read.
std::size_t read_up_to(File &file, std::uint64_t offset, std::uint8_t *buffer, std::size_t length) {
    std::size_t done = 0;
    while (done < length) {
        const std::size_t got = file.read_at(offset + done, buffer + done, length - done);
        if (got == 0) break;
        done += got;
    }
    return done;
}

} // namespace

bool same_contents(File &one, File &other) {
    if (one.size() != other.size()) return false;
    std::uint8_t first[compare_block], second[compare_block];
    for (std::uint64_t at = 0;; at += compare_block) {
        const std::size_t got = read_up_to(one, at, first, compare_block);
        // The counts are compared too, since a file can change length after its size was taken.
        if (read_up_to(other, at, second, compare_block) != got || std::memcmp(first, second, got) != 0)
            return false;
        // Equal counts short of a block mean both files ended. Two files of exactly 16384 bytes
        // need a second round, which reads 0 from each.
        if (got < compare_block) return true;
    }
}

bool holds_exactly(File &file, const std::uint8_t *bytes, std::size_t length) {
    if (file.size() != length) return false;
    std::uint8_t block[compare_block];
    for (std::size_t at = 0; at < length; at += compare_block) {
        // For 20000 bytes the second block wants 20000 - 16384 = 3616, which keeps the comparison
        // inside `bytes`.
        const std::size_t want = std::min(compare_block, length - at);
        if (read_up_to(file, at, block, want) != want || std::memcmp(block, bytes + at, want) != 0) return false;
    }
    return true;
}

} // namespace program
