// remint: writes a changed image back into a copy of its record file.
#include "common/arguments.hpp"
#include "common/break_key.hpp"
#include "common/byte_file.hpp"
#include "common/directory_search.hpp"
#include "common/error_stop.hpp"
#include "updater/front_end.hpp"
#include "updater/patch_working_copy.hpp"

int main(int argc, char **argv) {
    common::start_program("remint");
    common::watch_breaks();
    updater::print_banner();
    const std::string record_argument = common::argument(argc, argv, 1);
    const std::string image_argument = common::argument(argc, argv, 2);
    if (!updater::arguments_pass(record_argument, image_argument)) updater::abort_update();

    const auto record = common::find_first_file(record_argument);
    const auto image = common::find_first_file(image_argument);
    if (!record || !image) updater::abort_update();
    updater::print_listing(record->name, image->name);

    common::defer_breaks();
    common::ByteFile original = common::ByteFile::open_existing(record->path, common::Role::record_file);
    common::ByteFile working_copy = updater::make_working_copy(original, image->path);
    common::end_if_break_requested();
    updater::patch_working_copy(original, working_copy, image->path);
}
