#pragma once
// Where a record file's data lie among all the 32-bit addresses, for a
// run whose walk stopped at data outside its image's window: the
// addresses its records take, so that the refusal can name the --base and
// --size that would take them. Nothing is guessed: the user chooses.
#include "format/text_records.hpp"
#include "program/file_system.hpp"

#include <cstdint>
#include <optional>

namespace program {

struct DataExtent {
    std::uint32_t lowest = 0xFFFFFFFF, highest = 0; // of the data the walk read
    // How the walk over every address ended: walked_all, or where it
    // stopped (a binary record's offset, a text file's line).
    format::FileWalk walk;
};

// Only where `walk`, of `window`, stopped at a record or line whose data
// lie outside the window: the extent of the data of the whole record
// file, read from its start.
std::optional<DataExtent> data_outside_window(File &records, const format::FileWalk &walk,
                                              const format::ImageWindow &window);

// The window that takes every address of `extent`: its base rounded down
// and its end rounded up to 64 KiB, since firmware fills whole blocks of
// flash; none where no data were read or the window would pass the
// largest image.
std::optional<format::ImageWindow> window_taking(const DataExtent &extent);

} // namespace program
