#pragma once
#include "format/record_format.hpp"
#include "program/file_system.hpp"

#include <optional>
#include <string>

namespace unmint {

// What an existing image at the name becomes when the new one takes its
// place.
struct EditedImageBackup {
    enum class Kind {
        none,         // nothing there, or nothing the record file cannot give again
        kept,         // kept as `name`
        no_free_name, // NAME~ and every numbered name hold other bytes
    };
    Kind kind = Kind::none;
    std::string name;
};

// An existing image (`existing`, null where none is there) that the record
// file cannot give again (it differs from the extraction with either fill,
// so it holds the user's edits) is to be kept as NAME~, or as the next
// free NAME.~N~ when NAME~ holds other bytes. `image` is the extraction
// with `fill`.
EditedImageBackup backup_of_edited_image(program::FileSystem &files, program::File *existing,
                                         const std::string &image_name, const format::Image &image,
                                         std::uint8_t fill, const std::string &record_name);

} // namespace unmint
