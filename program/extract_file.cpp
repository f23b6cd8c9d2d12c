#include "program/extract_file.hpp"

#include "format/block_feed.hpp"
#include "format/extract_records.hpp"
#include "program/record_file_reads.hpp"

namespace program {

format::FileWalk extract_file(File &record_file, format::Image &image, format::RecordFindings *findings) {
    format::FileWalk ending;
    ending.form = form_of_file(record_file);
    if (ending.form == format::RecordForm::binary) {
        static_cast<format::WalkStep &>(ending) = format::feed_in_blocks(
            record_file, [&](const std::uint8_t *bytes, std::size_t size, std::uint64_t offset, bool final) {
                return format::extract_records(bytes, size, offset, final, image, findings);
            });
        return ending;
    }
    format::TextWalk walk(ending.form, image.window());
    static_cast<format::WalkStep &>(ending) = format::feed_in_blocks(
        record_file, [&](const std::uint8_t *bytes, std::size_t size, std::uint64_t offset, bool final) {
            return format::extract_text_records(walk, bytes, size, offset, final, image, findings);
        });
    ending.line = walk.line();
    ending.fault = walk.fault();
    return ending;
}

} // namespace program
