#include "program/options.hpp"

#include <algorithm>
#include <utility>

namespace program {

namespace {

// Help lines put the spellings in a column of this width after two blanks.
constexpr std::size_t spelling_column = 15;

const OptionRow *option_spelled(std::string_view argument, Program program, HostSpellings host) {
    for (const OptionRow &row : option_table)
        if (row.taken_by(program) &&
            ((!row.short_spelling.empty() && argument == row.short_spelling) ||
             (!row.long_spelling.empty() && argument == row.long_spelling) ||
             (row.name == OptionName::help && !host.help.empty() && argument == host.help)))
            return &row;
    return nullptr;
}

// Where an option's value goes: a flag it sets, or the text that follows
// it. Every option has its case and there is no default, so a new option
// is a compiler warning here until it has a place of its own, never
// silently another option's.
struct Place {
    bool *flag = nullptr;
    std::optional<std::string> *value = nullptr;
};
Place place_of(Options &options, std::optional<std::string> &fill_text, OptionName name) {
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
    case OptionName::fill: return {nullptr, &fill_text};
    }
    return {};
}

void note_mistake(Options &options, OptionMistake::Kind kind, std::string_view spelling, std::string value = "") {
    if (options.mistake.kind == OptionMistake::Kind::none)
        options.mistake = {kind, std::string(spelling), std::move(value)};
}

// One option's help: its spelling in the column, then the help text, each
// continuation line under the first.
void add_help(std::vector<std::string> &lines, std::string_view spelling, std::string_view help) {
    std::string head = "  " + std::string(spelling);
    head.resize(std::max(head.size() + 1, spelling_column + 2), ' ');
    for (std::size_t start = 0;;) {
        const std::size_t end = help.find('\n', start);
        lines.push_back(head + std::string(help.substr(start, end - start)));
        if (end == std::string_view::npos) return;
        head.assign(spelling_column + 2, ' ');
        start = end + 1;
    }
}

} // namespace

Options parse_options(const std::vector<std::string> &arguments, Program program, HostSpellings host) {
    Options options;
    // The last --fill's text, read as a byte once every argument is seen.
    std::optional<std::string> fill_text;
    bool ended = false;
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        const std::string &argument = arguments[i];
        const OptionRow *row = ended ? nullptr : option_spelled(argument, program, host);
        if (!ended && argument == end_of_options) {
            ended = true;
        } else if (!row) {
            options.positional.push_back(argument);
        } else if (const Place place = place_of(options, fill_text, row->name); place.flag) {
            *place.flag = true;
        } else if (i + 1 == arguments.size()) {
            note_mistake(options, OptionMistake::Kind::needs_value, argument);
        } else if (place.value) {
            *place.value = arguments[++i];
        }
    }
    if (options.output && options.output->empty())
        note_mistake(options, OptionMistake::Kind::needs_file_name, "-o");
    if (fill_text) {
        options.fill = fill_byte_named(*fill_text);
        if (!options.fill) note_mistake(options, OptionMistake::Kind::fill_not_understood, "--fill", *fill_text);
    }
    return options;
}

std::optional<std::uint8_t> fill_byte_named(std::string value) {
    if (value.size() == 4 && value[0] == '0' && (value[1] == 'x' || value[1] == 'X')) value.erase(0, 2);
    if (value == "00") return 0x00;
    if (value == "FF" || value == "ff" || value == "Ff" || value == "fF") return 0xFF;
    return std::nullopt;
}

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
    add_help(lines, end_of_options, end_of_options_help);
    return lines;
}

} // namespace program
