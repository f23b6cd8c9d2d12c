/*
 * Turns a command line into an Options value and builds the help text from the same option table.
 * Parsing takes two passes: parse_options first walks the arguments, sets flags, collects file
 * names and keeps the texts of --fill, --base, --size and --set, and only then are those texts
 * read as numbers and bytes. Nothing is thrown or printed for bad input; the first mistake met is
 * kept in the options, so the order of the checks decides which one is reported.
 */
#include "program/options.hpp"

#include <algorithm>
#include <map>
#include <utility>

namespace program {

namespace {

// Help lines put the spellings in a column of this width after two blanks.
constexpr std::size_t spelling_column = 15;

// Finds the table row that `argument` spells exactly, or null, which the caller takes as a file
// name. A row the program does not take is passed over, so "--set" given to unmint is a file name.
const OptionRow *option_spelled(std::string_view argument, Program program, HostSpellings host) {
    // Each spelling is tested for being empty before it is compared: --fill has no short spelling,
    // and without the test an empty argument would equal it and be taken for --fill.
    for (const OptionRow &row : option_table)
        if (row.taken_by(program) &&
            ((!row.short_spelling.empty() && argument == row.short_spelling) ||
             (!row.long_spelling.empty() && argument == row.long_spelling) ||
             (row.name == OptionName::help && !host.help.empty() && argument == host.help)))
            return &row;
    return nullptr;
}

// The texts of the options whose values are read once every argument is
// seen: the last --fill, --base and --size, and every --set.
struct ValueTexts {
    // Optional, so that an option given an empty text, which is a mistake, differs from one not
    // given at all.
    std::optional<std::string> fill, base, size;
    std::vector<std::string> set;
};

// Where an option's value goes: a flag it sets, or the text that follows
// it, kept (the last one counts) or added to a list. Every option has its
// case and there is no default, so a new option is a compiler warning here
// until it has a place of its own, never silently another option's.
struct Place {
    // At most one of the three pointers is set, and parse_options acts on the one that is.
    bool *flag = nullptr;
    std::optional<std::string> *value = nullptr;
    std::vector<std::string> *values = nullptr;
};
// The pointers lead into `options` and `texts`, so a Place must not outlive either of them.
Place place_of(Options &options, ValueTexts &texts, OptionName name) {
    switch (name) {
    case OptionName::help: return {&options.help};
    case OptionName::version: return {&options.version};
    case OptionName::strict: return {&options.strict};
    case OptionName::dry_run: return {&options.dry_run};
    case OptionName::changes: return {&options.changes};
    case OptionName::map: return {&options.map};
    case OptionName::quiet: return {&options.quiet};
    case OptionName::json: return {&options.json};
    case OptionName::output: return {nullptr, &options.output};
    case OptionName::fill: return {nullptr, &texts.fill};
    case OptionName::base: return {nullptr, &texts.base};
    case OptionName::size: return {nullptr, &texts.size};
    case OptionName::set: return {nullptr, nullptr, &texts.set};
    }
    // Reached only by a value that is no enumerator; the Place then leads nowhere.
    return {};
}

// Keeps the first mistake and drops later ones, so a check made earlier outranks one made later.
void note_mistake(Options &options, OptionMistake::Kind kind, std::string_view spelling, std::string value = "") {
    if (options.mistake.kind == OptionMistake::Kind::none)
        options.mistake = {kind, std::string(spelling), std::move(value)};
}

// One option's help: its spelling in the column, then the help text, each
// continuation line under the first.
void add_help(std::vector<std::string> &lines, std::string_view spelling, std::string_view help) {
    std::string head = "  " + std::string(spelling);
    // Pads to 17 characters, or to one blank past a longer head: "  --fill 00|FF" (14) gets three
    // blanks, while a spelling of 15 characters or more pushes its own first line to the right
    // instead of running into the help.
    head.resize(std::max(head.size() + 1, spelling_column + 2), ' ');
    for (std::size_t start = 0;;) {
        const std::size_t end = help.find('\n', start);
        // On the last line `end` is npos, and substr cuts the huge length down to what is left.
        lines.push_back(head + std::string(help.substr(start, end - start)));
        if (end == std::string_view::npos) return;
        head.assign(spelling_column + 2, ' ');
        start = end + 1;
    }
}

// The bytes of every --set text, pair by pair ("0x08001F00=4A5A,0x100=01"),
// into options.set; the first pair not understood, or that gives an
// address a second value, is the mistake.
void read_set_bytes(Options &options, const std::vector<std::string> &texts) {
    // Shared by all the texts, so that two values for one address are found even when they come
    // from separate --set options.
    std::map<std::uint32_t, std::uint8_t> given;
    for (const std::string &text : texts)
        for (std::size_t start = 0;;) {
            // With no further comma the pair runs to the end of the text. An empty text, or one
            // ending in a comma, yields an empty pair, which is refused below.
            const std::size_t end = std::min(text.find(',', start), text.size());
            const std::string pair = text.substr(start, end - start);
            const std::size_t equals = pair.find('=');
            const std::optional<std::uint32_t> address =
                equals == std::string::npos ? std::nullopt : address_named(pair.substr(0, equals));
            const std::string hex = equals == std::string::npos ? "" : pair.substr(equals + 1);
            // Whole bytes only: "4A5A" is two bytes, while "4A5" and an empty text are refused.
            const bool digits = !hex.empty() && hex.size() % 2 == 0 &&
                                hex.find_first_not_of("0123456789abcdefABCDEF") == std::string::npos;
            // The address of the pair's last byte must fit 32 bits: 0xFFFFFFFF=01 passes,
            // 0xFFFFFFFF=0102 does not. The sum is made in 64 bits so that it cannot wrap, and
            // `digits` is tested first because an empty `hex` would make the subtraction wrap.
            if (!address || !digits || *address + std::uint64_t{hex.size() / 2 - 1} > 0xFFFFFFFFu)
                return note_mistake(options, OptionMistake::Kind::set_not_understood, "--set", pair);
            // Bytes go to rising addresses: 0x08001F00=4A5A puts 4A at 0x08001F00 and 5A at
            // 0x08001F01.
            for (std::size_t i = 0; i < hex.size(); i += 2) {
                const std::uint32_t at = *address + static_cast<std::uint32_t>(i / 2);
                const auto value = static_cast<std::uint8_t>(std::stoul(hex.substr(i, 2), nullptr, 16));
                // emplace leaves an address already there as it is, so `place` then shows its
                // earlier value to compare with.
                const auto [place, fresh] = given.emplace(at, value);
                if (!fresh && place->second != value) {
                    note_mistake(options, OptionMistake::Kind::set_twice, "--set", pair);
                    options.mistake.address = at;
                    return;
                }
                // The same value given again for an address is accepted but not added twice, which
                // keeps each address once in options.set.
                if (fresh) options.set.push_back({at, value});
            }
            if (end == text.size()) break;
            start = end + 1;
        }
}

// --base and --size read as the window they give, which must lie within
// the 32-bit addresses.
void read_window(Options &options, const ValueTexts &texts) {
    if (texts.base) {
        // Left unset when the text is not understood; the return then skips --size and the check
        // of the window as well.
        options.base = address_named(*texts.base);
        if (!options.base)
            return note_mistake(options, OptionMistake::Kind::address_not_understood, "--base", *texts.base);
    }
    if (texts.size) {
        options.size = size_named(*texts.size);
        if (!options.size)
            return note_mistake(options, OptionMistake::Kind::size_not_understood, "--size", *texts.size);
        // size_named lets 0 and lengths above the limit through, so they are caught here. The size
        // is unset again, so that window() falls back to the default length and not to the refused
        // one.
        if (*options.size == 0 || *options.size > format::largest_image_size) {
            options.size.reset();
            return note_mistake(options, OptionMistake::Kind::size_out_of_range, "--size", *texts.size);
        }
    }
    // window() fills in the default for whichever option is missing, so --base alone can fail too:
    // 0xFFFF0000 with the default 128K would end at 0x100010000. A window that ends exactly after
    // the last address is allowed.
    if (const format::ImageWindow window = options.window();
        window.base + window.size > format::every_address.size) {
        note_mistake(options, OptionMistake::Kind::window_past_end, "--base", std::to_string(window.size));
        options.mistake.address = window.base;
    }
}

} // namespace

// Walks the arguments once, then reads the kept texts. Parsing goes on after a mistake, so the
// caller has to look at options.mistake before using the rest.
Options parse_options(const std::vector<std::string> &arguments, Program program, HostSpellings host) {
    Options options;
    ValueTexts texts;
    bool ended = false;
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        const std::string &argument = arguments[i];
        // After "--" no argument is looked up, so even "--help" is then a file name, and so is a
        // second "--".
        const OptionRow *row = ended ? nullptr : option_spelled(argument, program, host);
        if (!ended && argument == end_of_options) {
            ended = true;
        } else if (!row) {
            options.positional.push_back(argument);
        } else if (const Place place = place_of(options, texts, row->name); place.flag) {
            *place.flag = true;
        } else if (i + 1 == arguments.size()) {
            // Only the end of the list counts as a missing value. Otherwise the next argument is
            // taken whatever it looks like: "--fill --json" gives --fill the text "--json" and
            // does not turn on --json, and "-o --" names a file "--".
            note_mistake(options, OptionMistake::Kind::needs_value, argument);
        } else if (place.value) {
            *place.value = arguments[++i];
        } else if (place.values) {
            place.values->push_back(arguments[++i]);
        }
    }
    if (options.output && options.output->empty())
        note_mistake(options, OptionMistake::Kind::needs_file_name, "-o");
    // These readings wait until here so that the last --fill, --base or --size counts, and an
    // earlier one that was replaced is never judged. Their order, window, then --set, then --fill,
    // is the order in which their mistakes rank.
    read_window(options, texts);
    read_set_bytes(options, texts.set);
    if (texts.fill) {
        options.fill = fill_byte_named(*texts.fill);
        if (!options.fill) note_mistake(options, OptionMistake::Kind::fill_not_understood, "--fill", *texts.fill);
    }
    return options;
}

// "0x" alone is too short to count as hex, so it is read as decimal and refused for its "x". A
// leading 0 does not mean octal: "010" is ten.
std::optional<std::uint32_t> address_named(const std::string &value) {
    const bool hex = value.size() > 2 && value[0] == '0' && (value[1] == 'x' || value[1] == 'X');
    const std::string digits = hex ? value.substr(2) : value;
    // At most 8 hex or 10 decimal digits, leading zeros counted, so that stoull below cannot
    // overflow and throw. The character test also refuses the signs and blanks that stoull would
    // accept.
    if (digits.empty() || digits.size() > (hex ? 8 : 10) ||
        digits.find_first_not_of(hex ? "0123456789abcdefABCDEF" : "0123456789") != std::string::npos)
        return std::nullopt;
    const unsigned long long number = std::stoull(digits, nullptr, hex ? 16 : 10);
    // Ten decimal digits can still be too large: 4294967295 passes, 4294967296 does not.
    if (number > 0xFFFFFFFFu) return std::nullopt;
    return static_cast<std::uint32_t>(number);
}

// Reads the last character as the unit: "128K" gives 128 * 1024 = 131072. Zero and very long
// lengths are returned as they are; read_window judges the range.
std::optional<std::uint64_t> size_named(const std::string &value) {
    const char unit = value.empty() ? '\0' : value.back();
    const std::uint64_t scale = unit == 'K' || unit == 'k' ? 1024 : unit == 'M' || unit == 'm' ? 1024 * 1024 : 1;
    // No unit, which includes an empty text; address_named then refuses the empty one.
    if (scale == 1) return address_named(value);
    const std::string digits = value.substr(0, value.size() - 1);
    // Five digits keep the product well inside 64 bits. Hex digits cannot go with a unit, so
    // "0x10K" is refused.
    if (digits.empty() || digits.size() > 5 || digits.find_first_not_of("0123456789") != std::string::npos)
        return std::nullopt;
    return std::stoull(digits) * scale;
}

std::optional<std::uint8_t> fill_byte_named(std::string value) {
    // The prefix is dropped only from a text of exactly four characters, so "0xF" and "0x0FF" stay
    // as they are and match nothing below.
    if (value.size() == 4 && value[0] == '0' && (value[1] == 'x' || value[1] == 'X')) value.erase(0, 2);
    if (value == "00") return 0x00;
    if (value == "FF" || value == "ff" || value == "Ff" || value == "fF") return 0xFF;
    return std::nullopt;
}

// Joins each row's parts into one spelling, such as "-n, --dry-run" or "-o FILE", and skips the
// options `program` does not take, by the same test the parser uses.
std::vector<std::string> option_help_lines(Program program, HostSpellings host) {
    std::vector<std::string> lines;
    for (const OptionRow &row : option_table) {
        if (!row.taken_by(program)) continue;
        std::string spelling(row.short_spelling);
        if (!row.short_spelling.empty() && !row.long_spelling.empty()) spelling += ", ";
        spelling += row.long_spelling;
        if (row.name == OptionName::help && !host.help.empty()) spelling += ", " + std::string(host.help);
        if (!row.value.empty()) spelling += " " + std::string(row.value);
        add_help(lines, spelling, row.help_for(program));
    }
    // "--" has no row in the table, so it is added by hand, after the options.
    add_help(lines, end_of_options, end_of_options_help);
    return lines;
}

void show_help(Screen &screen, Program program, Lines head, Lines tail, HostSpellings host) {
    show(screen, head);
    for (const std::string &line : option_help_lines(program, host)) screen.line(line);
    show(screen, tail);
}

} // namespace program
