#include "unmint/keep_edited_image.hpp"

#include "program/backup.hpp"
#include "program/extract_file.hpp"

#include <memory>

namespace unmint {

using program::Role;

namespace {

// The record file extracted again into `window`, with the other fill.
bool matches_extraction_with_fill(program::FileSystem &files, program::File &existing,
                                  const std::string &record_name, std::uint8_t fill,
                                  const format::ImageWindow &window) {
    const auto image = std::make_unique<format::Image>(window);
    image->fill(fill);
    const std::unique_ptr<program::File> record_file = files.open_existing(record_name, Role::record_file);
    program::extract_file(*record_file, *image, nullptr);
    return program::holds_exactly(existing, image->data(), image->size());
}

} // namespace

EditedImageBackup backup_of_edited_image(program::FileSystem &files, program::File *existing,
                                         const std::string &image_name, const format::Image &image,
                                         std::uint8_t fill, const std::string &record_name) {
    using Kind = EditedImageBackup::Kind;
    if (!existing) return {};
    if (program::holds_exactly(*existing, image.data(), image.size()) ||
        matches_extraction_with_fill(files, *existing, record_name, static_cast<std::uint8_t>(fill ^ 0xFF),
                                     image.window()))
        return {};
    const std::optional<std::string> backup =
        program::free_backup_name(files, *existing, image_name, Role::image_file);
    if (!backup) return {Kind::no_free_name, program::backup_name(image_name)};
    return {Kind::kept, *backup};
}

} // namespace unmint
