#pragma once
// The words of every refusal: why a run goes no further and writes
// nothing, from the facts the run found (program/run_outcome.hpp). The
// page words its own verdict and never calls these.
#include "format/record_format.hpp"
#include "program/names.hpp"
#include "program/options.hpp"
#include "program/run_outcome.hpp"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace report {

// A mistake in the options; empty when there is none.
std::string option_mistake(const program::OptionMistake &mistake);
// Why remint's arguments name no record file and image; empty when they do.
std::string argument_mistake(const program::ArgumentMistake &mistake);
std::string no_fill_chosen();
// unmint --json without --fill, which asks no key.
std::string json_needs_fill();

// remint's arguments that do not name a record file and an image.
std::string no_record_file_given();
std::string no_image_file_given();
// For a program started without its files, as a click on its icon starts
// it: how to give them by name or by dropping them on the program.
std::string unmint_takes_a_drop();
std::string remint_takes_a_drop();
// `argument` holds `extension` (lower case) neither in lower nor in upper case.
std::string lacks_extension(const std::string &argument, std::string_view extension);
// After lacks_extension for the record file: nor any of the text forms'
// `extensions` (lower case), in the case that `rule` takes them in.
std::string lacks_text_extension(const std::string &argument, const std::vector<const char *> &extensions,
                                 program::NameCase rule);
// The names `argument` would pass under, the extension spelled at
// `extension` all in lower and all in upper case: the end of a refusal for
// the case of its letters.
std::string rename_in_either_case(const std::string &argument, program::Spelling extension);
// More names than a program takes; they may be one name with blanks.
std::string too_many_names(std::size_t count, const char *takes);
// remint's arguments in the wrong order: an image first, a record file second.
std::string arguments_swapped(const std::string &first, const std::string &second);
// unmint given an image, whose name is the image's own: how to write an
// edited image back instead.
std::string image_given_to_unmint();
// remint --set: an image named too, and addresses --set names that no
// record holds, the first and how many more, in `window`.
std::string set_takes_no_image(const std::string &image_argument);
std::string set_not_held(std::uint32_t first, std::size_t more, const format::ImageWindow &window);

std::string nothing_written_as_strict_asks();
std::string lock_held_elsewhere();
// After the working copy's name when it is one of the inputs.
std::string copy_is_an_input();
// A backup's name that is one of the inputs.
std::string backup_is_an_input(const std::string &backup);
// No free name for a backup among the first `tried`.
std::string no_free_backup_name(const std::string &first, std::size_t tried);
// A working copy or an image that cannot be written where it is named.
std::string working_copy_not_a_file();
// `written` names what would be written there: "copy" or "image".
std::string standard_stream_named(const char *written);

} // namespace report
