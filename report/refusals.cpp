#include "report/refusals.hpp"

#include "report/findings_report.hpp"

namespace report {

using program::shown_name;

std::string option_mistake(const program::OptionMistake &mistake) {
    using Kind = program::OptionMistake::Kind;
    switch (mistake.kind) {
    case Kind::none: return "";
    case Kind::needs_value: return mistake.spelling + " needs a value";
    case Kind::needs_file_name: return mistake.spelling + " needs a file name";
    case Kind::fill_not_understood: return mistake.spelling + " takes 00 or FF, not " + shown_name(mistake.value);
    case Kind::address_not_understood:
        return mistake.spelling + " takes an address, decimal or 0x and hex digits (0x08000000), not " +
               shown_name(mistake.value);
    case Kind::size_not_understood:
        return mistake.spelling + " takes a length such as 128K, 2M, 0x40000 or 262144, not " +
               shown_name(mistake.value);
    case Kind::size_out_of_range:
        return mistake.spelling + " takes a length from 1 byte to 64M, not " + shown_name(mistake.value);
    case Kind::window_past_end:
        return "an image of " + shown_name(mistake.value) + " bytes from " +
               hex_address(mistake.address, format::every_address) +
               " would reach past 0xFFFFFFFF, the last 32-bit address; give a lower --base or a smaller --size";
    case Kind::set_not_understood:
        return mistake.spelling + " takes ADDRESS=HEX pairs, such as 0x08001F00=4A5A, joined by \",\"; not " +
               shown_name(mistake.value);
    case Kind::set_twice:
        return mistake.spelling + " gives " + hex_address(mistake.address, format::every_address) +
               " a second value in " + shown_name(mistake.value);
    }
    return "";
}

std::string argument_mistake(const program::ArgumentMistake &mistake) {
    using Kind = program::ArgumentMistake::Kind;
    switch (mistake.kind) {
    case Kind::none: return "";
    case Kind::option: return option_mistake(mistake.option);
    case Kind::no_record_file: return no_record_file_given();
    case Kind::no_image_file: return no_image_file_given();
    case Kind::swapped: return arguments_swapped(mistake.name, mistake.other);
    case Kind::record_file_name: return lacks_extension(mistake.name, program::binary_records_extension);
    case Kind::image_name: return lacks_extension(mistake.name, program::image_extension);
    case Kind::set_takes_no_image: return set_takes_no_image(mistake.name);
    }
    return "";
}

std::string no_fill_chosen() { return "no fill byte chosen before the end of input"; }

std::string json_needs_fill() { return "--json asks no key: give the fill byte with --fill 00 or --fill FF"; }

std::string no_record_file_given() { return "no record file given"; }

std::string no_image_file_given() { return "no image file given"; }

std::string unmint_takes_a_drop() {
    return "no record file given: name it (unmint ROM.SB7), or drop the record file on the program's icon; the "
           "image is written beside it";
}

std::string remint_takes_a_drop() {
    return "name the record file and the image (remint ROM.SB7 ROM.BIN), or drop both together on the program's "
           "icon; the copy is written beside the record file";
}

std::string lacks_extension(const std::string &argument, std::string_view extension) {
    return shown_name(argument) + ": holds neither \"" + std::string(extension) + "\" nor \"" +
           program::in_upper_case(extension) + "\"";
}

std::string lacks_text_extension(const std::string &argument, const std::vector<const char *> &extensions,
                                 program::NameCase rule) {
    std::string text = shown_name(argument) + ": nor, for a text record file, ";
    for (std::size_t i = 0; i < extensions.size(); ++i)
        text += std::string(i == 0 ? "" : i + 1 == extensions.size() ? " or " : ", ") + "\"" + extensions[i] + "\"";
    return rule == program::NameCase::told_apart ? text + ", all in lower or all in upper case"
                                                 : text + ", in any case";
}

std::string rename_in_either_case(const std::string &argument, program::Spelling extension) {
    const program::BothCases both = program::in_either_case(argument, extension);
    return "rename " + shown_name(argument) + " to " + shown_name(both.lower) + " or " + shown_name(both.upper);
}

std::string nothing_written_as_strict_asks() { return "nothing written, as --strict asks"; }

std::string lock_held_elsewhere() { return "another run holds its lock; wait for it, or write elsewhere with -o"; }

std::string copy_is_an_input() { return "name another file for the copy with -o"; }

std::string backup_is_an_input(const std::string &backup) {
    return "its backup would go to " + shown_name(backup) +
           ", which is one of the input files; name another file for the copy "
           "with -o";
}

std::string no_free_backup_name(const std::string &first, std::size_t tried) {
    return "no free name for the earlier file's backup: " + shown_name(first) + " and the " +
           std::to_string(tried) + " numbered names after it are taken or cannot be made";
}

std::string image_given_to_unmint() {
    return "unmint would write its image over this file; to write an edited image back, drop it together with "
           "its record file on remint";
}

std::string too_many_names(std::size_t count, const char *takes) {
    return "got " + std::to_string(count) + " names, but takes " + takes +
           "; a name with blanks needs quotes around it";
}

std::string arguments_swapped(const std::string &first, const std::string &second) {
    return "the record file comes first, then the image: " + shown_name(second) + " " + shown_name(first);
}

std::string working_copy_not_a_file() {
    return "the copy takes this name once it is whole, so it must be a file; this name stands for a device, a "
           "pipe or a folder";
}

std::string standard_stream_named(const char *written) {
    return std::string("standard output or standard error goes there, so the program's own lines would end up in "
                       "the ") +
           written;
}

std::string set_takes_no_image(const std::string &image_argument) {
    return "--set takes the record file alone, the bytes to write coming from the command line; " +
           shown_name(image_argument) + " names an image too";
}

std::string set_not_held(std::uint32_t first, std::size_t more, const format::ImageWindow &window) {
    const std::string where = window.holds(first, 1) ? ", which no record holds"
                                                     : ", outside the image's " + hex_address(window.base, window) +
                                                           "-" + hex_address(window.last(), window);
    const std::string others =
        more == 0 ? "" : " (and " + counted(more, "more such address", "more such addresses") + ")";
    return "--set names " + hex_address(first, window) + where + others + "; nothing written";
}

} // namespace report
