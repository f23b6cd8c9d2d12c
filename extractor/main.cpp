// unmint: turns a record file into a flat 128 KiB image.
#include "common/arguments.hpp"
#include "common/block_feed.hpp"
#include "common/break_key.hpp"
#include "common/byte_file.hpp"
#include "common/console.hpp"
#include "common/error_stop.hpp"
#include "extractor/extract_records.hpp"
#include "extractor/fill_prompt.hpp"
#include "extractor/image_name.hpp"

#include <string>

using common::ByteFile;
using common::console_line;
using common::Role;
using format::WalkEnd;

namespace {

format::Image image;

} // namespace

int main(int argc, char **argv) {
    common::start_program("unmint");
    common::watch_breaks();
    console_line("unmint - record file to image extractor");
    console_line("The Best Convertional Program *.sb7 to *.bin");
    if (argc != 2) {
        console_line("Usage: unmint.exe <*.sb7 file>");
        return 1;
    }
    const std::string record_name = common::argument(argc, argv, 1);

    image.fill(extractor::ask_fill_byte());
    console_line("Please wait !!! ");
    const std::string image_name = extractor::image_name_for(record_name);

    ByteFile record_file = ByteFile::open_existing(record_name, Role::record_file);
    if (common::names_same_file(record_name, image_name)) {
        console_line("The image name " + image_name + " is the record file itself! Nothing written.");
        return 1;
    }
    std::uint64_t stop_offset = 0;
    const format::WalkStep end = common::feed_in_blocks(
        record_file, [&](const std::uint8_t *bytes, std::size_t size, std::uint64_t offset, bool final) {
            const format::WalkStep step = extractor::extract_records(bytes, size, final, image);
            stop_offset = offset + step.consumed;
            return step;
        });

    // A break between creating and filling the image would leave it empty.
    common::defer_breaks();
    ByteFile image_file = ByteFile::create(image_name, Role::image_file);
    image_file.write_all(image.data(), image.size());
    image_file.close();
    common::end_if_break_requested();

    const std::string where = "record at offset " + std::to_string(stop_offset);
    switch (end.end) {
    case WalkEnd::rejected:
        console_line("Error in sourse file");
        common::tell_on_standard_error(record_name, "no valid " + where);
        return 1;
    case WalkEnd::cut:
        common::error_stop(common::code::short_read, Role::record_file, common::Operation::read, record_name,
                           "the file ends inside the " + where);
    default: return 0;
    }
}
