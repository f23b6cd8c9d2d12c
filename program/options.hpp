#pragma once
// The options of both programs, in one table that drives the parser and
// both help texts; a test holds the manual pages against it. Only these
// exact spellings are options, and "--" ends them; every other argument
// is positional, so file names that start with "-" keep working.
#include "format/record_format.hpp"
#include "program/names.hpp"
#include "program/screen.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace program {

enum class Program { unmint, remint };

enum class OptionName { help, version, strict, output, fill, base, size, set, dry_run, changes, map, quiet, json };

struct OptionRow {
    OptionName name;
    std::string_view short_spelling; // empty when there is none
    std::string_view long_spelling;  // empty when there is none
    std::string_view value;          // what follows it, as help shows it; empty when nothing does
    // The help line for each program, continued after each '\n'; empty for
    // a program that does not take the option, which then reads it as a
    // file name.
    std::string_view unmint_help;
    std::string_view remint_help;

    std::string_view help_for(Program program) const {
        return program == Program::unmint ? unmint_help : remint_help;
    }
    bool taken_by(Program program) const { return !help_for(program).empty(); }
};

// In the order help lists them.
constexpr OptionRow option_table[] = {
    {OptionName::fill, "", "--fill", "00|FF", "take the fill byte without asking (also 0x00, 0xFF)",
     "the fill byte the image was made with, so that edits\n"
     "where no record reaches are found exactly"},
    {OptionName::output, "-o", "", "FILE", "write the image to FILE",
     "write the copy to FILE instead of the name above"},
    {OptionName::base, "", "--base", "ADDRESS", "the address of the image's first byte (default 0)",
     "the address of the image's first byte (default 0)"},
    {OptionName::size, "", "--size", "BYTES",
     "the image's length (default 128K), at most 64M;\n"
     "K is 1024 bytes, M 1024K; or a decimal or 0x number",
     "the image's length (default 128K), at most 64M;\n"
     "K is 1024 bytes, M 1024K; or a decimal or 0x number"},
    {OptionName::set, "", "--set", "ADDR=HEX", "",
     "write the bytes HEX from address ADDR on into the\n"
     "copy, with no image; repeat it, or join pairs by \",\""},
    {OptionName::strict, "", "--strict", "", "write nothing when the record file has wrong checksums",
     "write nothing when an edit would be lost, the image is\n"
     "too long, another file's or shifted, or the record file\n"
     "has wrong checksums or records that give one address\n"
     "two values"},
    {OptionName::dry_run, "-n", "--dry-run", "", "read and report everything, but write no image",
     "read and report everything, but make no copy and\n"
     "take no lock"},
    {OptionName::changes, "", "--changes", "", "",
     "then list each changed record: offset, addresses,\n"
     "changed bytes, first 8 as ADDRESS:OLD>NEW, checksum"},
    {OptionName::map, "", "--map", "", "then show the ranges the records cover and a map",
     "then show the ranges the records cover and a map\n"
     "of them, with the changed bytes and lost edits"},
    {OptionName::quiet, "-q", "--quiet", "", "leave out the banner and the progress lines",
     "leave out the banner, the file list and the progress\n"
     "and closing lines"},
    {OptionName::json, "", "--json", "",
     "write one JSON object of the run to standard output;\n"
     "the fill then comes from --fill only",
     "write one JSON object of the run to standard output,\n"
     "every changed byte included"},
    {OptionName::help, "-h", "--help", "", "show this text", "show this text"},
    {OptionName::version, "-V", "--version", "", "show the version", "show the version"},
};

// What ends the options; help lists it after them.
constexpr std::string_view end_of_options = "--";
constexpr std::string_view end_of_options_help = "the rest are file names, even if they start with \"-\"";

// Why the options cannot be used, as facts: report/ words them.
struct OptionMistake {
    enum class Kind {
        none,
        needs_value,
        needs_file_name,
        fill_not_understood,
        address_not_understood, // --base
        size_not_understood,
        size_out_of_range,  // 0, or more than largest_image_size
        window_past_end,    // the image from `address`, `value` bytes long, would reach past 0xFFFFFFFF
        set_not_understood, // `value`: the pair that is none
        set_twice,          // --set gives `address` two values, `value` the pair of the second
    };
    Kind kind = Kind::none;
    std::string spelling; // of the option
    std::string value;    // the value it was given, where that is the mistake
    std::uint32_t address = 0;
};

// A byte --set puts into the copy.
struct SetByte {
    std::uint32_t address;
    std::uint8_t value;
    bool operator==(const SetByte &other) const { return address == other.address && value == other.value; }
};

// What a host's command line adds to the table: another spelling of help,
// as the host's own programs take it ("/?" on Windows, where no file name
// can hold "?"); empty where there is none. Like the table's spellings it
// is an option only before "--". With it, how the host's names read.
struct HostSpellings {
    std::string_view help;
    // Whether unmint matches "*" and "?" in its argument itself, as remint
    // does: where the shell leaves patterns to the program and no file name
    // can hold either character (Windows).
    bool unmint_matches_patterns = false;
    // How the host's file names treat the case of letters, and so how an
    // extension in an argument is judged.
    NameCase name_case = NameCase::told_apart;
};

struct Options {
    bool help = false;
    bool version = false;
    bool strict = false;
    bool dry_run = false;
    bool changes = false;
    bool map = false;
    bool quiet = false;
    bool json = false;
    std::optional<std::string> output;
    // The byte --fill names; unset when it is not given or not understood
    // (then the mistake says so). So are --base and --size.
    std::optional<std::uint8_t> fill;
    std::optional<std::uint32_t> base;
    std::optional<std::uint64_t> size;
    // Every byte of every --set, in the order given, each address once.
    std::vector<SetByte> set;
    std::vector<std::string> positional;
    // The first one met; a value not understood (--base, --size, --set,
    // then --fill) ranks after every other mistake.
    OptionMistake mistake;

    // The addresses the image holds: --base's and --size's, or the default.
    format::ImageWindow window() const { return {base.value_or(0), size.value_or(format::ImageWindow{}.size)}; }
};

Options parse_options(const std::vector<std::string> &arguments, Program program, HostSpellings host = {});

// The fill byte of --fill, spelled 00 or FF, with or without 0x; nothing
// for any other spelling.
std::optional<std::uint8_t> fill_byte_named(std::string value);

// A 32-bit number, decimal or 0x and hex digits in either case; nothing
// for any other spelling or a larger number.
std::optional<std::uint32_t> address_named(const std::string &value);

// A length as --size takes it: a number as address_named reads it, or
// decimal digits followed by K (1024 bytes) or M (1024K).
std::optional<std::uint64_t> size_named(const std::string &value);

// The option lines of `program`'s help text, from the table, with the
// host's spelling of help after the table's.
std::vector<std::string> option_help_lines(Program program, HostSpellings host = {});

// The whole help text: `head`, the option lines, then `tail`.
void show_help(Screen &screen, Program program, Lines head, Lines tail, HostSpellings host);

// A missing argument is empty.
inline std::string argument(const std::vector<std::string> &arguments, std::size_t index) {
    return index < arguments.size() ? arguments[index] : std::string();
}

} // namespace program
