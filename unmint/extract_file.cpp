#include "unmint/extract_file.hpp"

#include "format/block_feed.hpp"
#include "unmint/extract_records.hpp"

namespace unmint {

format::WalkStep extract_file(program::File &record_file, format::Image &image, format::RecordFindings *findings) {
    return format::feed_in_blocks(
        record_file, [&](const std::uint8_t *bytes, std::size_t size, std::uint64_t offset, bool final) {
            return extract_records(bytes, size, offset, final, image, findings);
        });
}

} // namespace unmint
