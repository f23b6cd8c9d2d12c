#pragma once
#include "format/record_format.hpp"
#include "format/text_records.hpp"

#include <cstring>
#include <memory>

namespace format {

// Hands a byte source (anything with read_some, which returns 0 only at
// its end) to a record walk in large blocks. The walk is called as
// walk(bytes, size, offset_of_bytes, final) and returns a WalkStep; a
// record that a block's end cuts is handed over again, whole, at the start
// of the next block, and `final` says no more bytes will come. The bytes
// are the feed's own: a walk may change those it has finished with, and
// there is room for one byte past `size`. Returns the last step with
// `consumed` counted from the source's start.
// What a walk may hand over unfinished: a binary record, or a text line.
constexpr std::size_t longest_held_over = longest_record > longest_text_line ? longest_record : longest_text_line;

template <class Source, class Walk> WalkStep feed_in_blocks(Source &source, Walk &&walk) {
    // Small enough to stay in cache and to cost few fresh pages on a file of
    // a few hundred KiB, large enough that calls are rare on a big one.
    constexpr std::size_t block = std::size_t{1} << 16;
    const std::unique_ptr<std::uint8_t[]> buffer(new std::uint8_t[block + longest_held_over]);
    std::size_t kept = 0;
    std::uint64_t offset = 0;
    for (;;) {
        const std::size_t got = source.read_some(buffer.get() + kept, block);
        const bool final = got == 0;
        const std::size_t size = kept + got;
        const WalkStep step = walk(buffer.get(), size, offset, final);
        if (step.end != WalkEnd::need_more || final)
            return {static_cast<std::size_t>(offset) + step.consumed, step.end};
        kept = size - step.consumed;
        std::memmove(buffer.get(), buffer.get() + step.consumed, kept);
        offset += step.consumed;
    }
}

} // namespace format
