/*
 * Runs the extraction from banner to exit code: the chosen byte fills an image in memory, the
 * record walk changes it, and the result goes to disk before the way the walk ended is reported.
 * The record file is opened and compared with the image's name before anything is created.
 */
#include "extractor/run_unmint.hpp"

#include "common/break_key.hpp"
#include "extractor/extract_records.hpp"
#include "extractor/image_name.hpp"
#include "extractor/screen_texts.hpp"
#include "format/block_feed.hpp"

#include <memory>

namespace extractor {

using common::Role;
using format::WalkEnd;

namespace {

struct Extraction {
    WalkEnd end;
    std::uint64_t stop_offset; // where the walk stopped: the offending record at a stop
};

Extraction extract_file(common::File &record_file, format::Image &image) {
    // The block's offset is left unnamed, as feed_in_blocks already returns consumed counted from
    // the start of the file.
    const format::WalkStep walk =
        format::feed_in_blocks(record_file, [&](const std::uint8_t *bytes, std::size_t size, std::uint64_t,
                                                bool final) { return extract_records(bytes, size, final, image); });
    return {walk.end, walk.consumed};
}

void write_image(common::FileSystem &files, const std::string &image_name, const format::Image &image) {
    // A break between creating and filling the image would leave it empty.
    common::defer_breaks();
    const std::unique_ptr<common::File> image_file = files.create(image_name, Role::image_file);
    image_file->write_all(image.data(), image.size());
    image_file->close();
    // A break that came during the write takes effect here, after the file is closed.
    common::end_if_break_requested();
}

} // namespace

int run_unmint(const std::vector<std::string> &arguments, common::FileSystem &files, common::Screen &screen,
               const KeyOpener &open_keys) {
    for (const std::string_view line : text::banner) screen.line(line);
    if (arguments.size() != 1) {
        screen.line(text::usage);
        return 1;
    }
    const std::string &record_name = arguments[0];

    const PromptAnswer answer = ask_fill_byte(screen, open_keys);
    if (answer.end == PromptEnd::quit) return 0;
    if (answer.end == PromptEnd::end_of_input) {
        screen.note("", "no fill byte chosen before the end of input");
        return 1;
    }
    screen.line(text::please_wait);
    const auto image = std::make_unique<format::Image>();
    // The fill comes before the walk, so bytes that no record sets keep the chosen value.
    image->fill(answer.fill_byte);
    const std::string image_name = image_name_for(record_name);

    const std::unique_ptr<common::File> record_file = files.open_existing(record_name, Role::record_file);
    // This must precede write_image, since create truncates: a record file x.bin gives the image
    // name x.bin and would be emptied.
    if (files.same_file(record_name, image_name)) {
        screen.line(std::string(text::image_is_record_file[0]) + image_name +
                    std::string(text::image_is_record_file[1]));
        return 1;
    }
    const Extraction extraction = extract_file(*record_file, *image);
    // The image is written even after a rejected or cut walk, with whatever the walk had put in by
    // then; the exit code alone tells a script the difference.
    write_image(files, image_name, *image);

    const std::string where = "record at offset " + std::to_string(extraction.stop_offset);
    switch (extraction.end) {
    case WalkEnd::rejected:
        screen.line(text::source_error);
        screen.note(record_name, "no valid " + where);
        return 1;
    case WalkEnd::cut:
        // error_stop throws, so this case never runs on into the default; main returns the code,
        // 100, by way of report_early_end.
        common::error_stop(common::code::short_read, Role::record_file, common::Operation::read, record_name,
                           "the file ends inside the " + where);
    default: return 0;
    }
}

} // namespace extractor
