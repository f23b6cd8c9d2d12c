#include "program/names.hpp"

#include <algorithm>

namespace program {

namespace {

char upper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }
char lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

bool spelled_at(std::string_view name, std::size_t at, std::string_view extension, NameCase rule) {
    bool lower_case = true, upper_case = true, any_case = true;
    for (std::size_t i = 0; i < extension.size(); ++i) {
        const char c = name[at + i];
        lower_case = lower_case && c == extension[i];
        upper_case = upper_case && c == upper(extension[i]);
        any_case = any_case && upper(c) == upper(extension[i]);
        if (!any_case) return false;
    }
    return rule == NameCase::ignored ? any_case : lower_case || upper_case;
}

// The length of the character at `at`: its UTF-8 sequence, or 1 for a
// byte that starts none, which POSIX names may hold.
std::size_t character_length(std::string_view name, std::size_t at) {
    return std::max<std::size_t>(1, utf8_sequence_at(name, at));
}

// As much of `name` as fits `room` units, ending between two characters.
std::string cut_to(std::string_view name, std::size_t room, const NameRules &rules) {
    std::string kept;
    for (std::size_t at = 0; at < name.size();) {
        const std::string_view character = name.substr(at, character_length(name, at));
        if (name_units(kept + std::string(character), rules) > room) break;
        kept += character;
        at += character.size();
    }
    return kept;
}

unsigned byte_at(std::string_view text, std::size_t at) { return static_cast<unsigned char>(text[at]); }

bool needs_quoting(std::string_view name) {
    for (std::size_t at = 0; at < name.size();) {
        const std::size_t length = utf8_sequence_at(name, at);
        if (length == 0 || control_character_at(name, at, length)) return true;
        at += length;
    }
    return false;
}

void append_hex_escape(std::string &out, unsigned byte) {
    constexpr char digits[] = "0123456789ABCDEF";
    out += "\\x";
    out += digits[byte >> 4];
    out += digits[byte & 0xF];
}

} // namespace

std::size_t extension_end(std::string_view name, std::string_view extension, NameCase rule) {
    if (extension.empty() || extension.size() > name.size()) return 0;
    for (std::size_t at = name.size() - extension.size() + 1; at-- > 0;)
        if (spelled_at(name, at, extension, rule)) return at + extension.size();
    return 0;
}

bool same_spelling(std::string_view one, std::string_view other, NameCase rule) {
    if (rule == NameCase::told_apart || one.size() != other.size()) return one == other;
    for (std::size_t i = 0; i < one.size(); ++i)
        if (upper(one[i]) != upper(other[i])) return false;
    return true;
}

std::string in_upper_case(std::string_view text) {
    std::string out(text);
    std::transform(out.begin(), out.end(), out.begin(), upper);
    return out;
}

BothCases in_either_case(std::string_view name, Spelling extension) {
    BothCases both{std::string(name), std::string(name)};
    for (std::size_t i = extension.at; i < extension.at + extension.length; ++i) {
        both.lower[i] = lower(name[i]);
        both.upper[i] = upper(name[i]);
    }
    return both;
}

const char *record_extension_in(std::string_view name, NameCase rule) {
    const char *nearest = nullptr;
    std::size_t nearest_end = 0;
    for (const char *extension : record_extensions)
        if (const std::size_t end = extension_end(name, extension, rule); end > nearest_end) {
            nearest = extension;
            nearest_end = end;
        }
    return nearest;
}

bool names_image(std::string_view name, NameCase rule) { return extension_end(name, image_extension, rule) != 0; }

NamedFile file_named(std::string_view name, NameCase rule) {
    const char *records = record_extension_in(name, rule);
    const std::size_t records_end = records ? extension_end(name, records, rule) : 0;
    const std::size_t image_end = extension_end(name, image_extension, rule);
    if (records_end > image_end) return NamedFile::record_file;
    return image_end > 0 ? NamedFile::image : NamedFile::neither;
}

bool in_swapped_order(std::string_view first, std::string_view second, NameCase rule) {
    return !record_extension_in(first, rule) && names_image(first, rule) && record_extension_in(second, rule);
}

std::optional<Spelling> extension_in_other_case(std::string_view name,
                                                const std::vector<const char *> &extensions) {
    std::optional<Spelling> last;
    for (const char *extension : extensions) {
        const std::size_t length = std::string_view(extension).size();
        const std::size_t end = extension_end(name, extension, NameCase::ignored);
        if (end > 0 && (!last || end > last->at + last->length)) last = Spelling{end - length, length};
    }
    return last;
}

std::string image_name_for(std::string_view record_name, std::size_t file_name_start) {
    const std::size_t dot = record_name.find('.', file_name_start);
    if (dot == std::string_view::npos) return std::string(record_name) + image_extension;
    return std::string(record_name.substr(0, dot)) + image_extension;
}

bool shares_image_name(std::string_view record_name, std::size_t file_name_start) {
    const std::string_view file_name = record_name.substr(file_name_start);
    return std::count(file_name.begin(), file_name.end(), '.') > 1;
}

std::string copy_name_for(std::string_view record_argument, format::RecordForm form, NameCase rule) {
    const char *extension = record_extension_in(record_argument, rule);
    if (form == format::RecordForm::binary || !extension) return REMINT_COPY_NAME;
    return std::string("updated") + extension;
}

std::string copy_path_for(std::string_view record_argument, format::RecordForm form, NameCase rule,
                          std::size_t file_name_start, bool named_in_full) {
    const std::string name = copy_name_for(record_argument, form, rule);
    if (!named_in_full) return name;
    return std::string(record_argument.substr(0, file_name_start)) + name;
}

std::string output_name_beside(std::string_view input, std::size_t file_name_start, std::string_view extension) {
    const std::size_t dot = input.rfind('.');
    const std::size_t end = dot == std::string_view::npos || dot < file_name_start ? input.size() : dot;
    return std::string(input.substr(0, end)) + std::string(extension);
}

std::string backup_name(std::string_view name) { return std::string(name) + "~"; }

std::string numbered_backup_name(std::string_view name, unsigned number) {
    return std::string(name) + ".~" + std::to_string(number) + "~";
}

std::size_t name_units(std::string_view name, const NameRules &rules) {
    if (!rules.counts_utf16_units) return name.size();
    std::size_t units = 0;
    for (std::size_t at = 0; at < name.size(); ++units) {
        const std::size_t length = character_length(name, at);
        if (length == 4) ++units; // a surrogate pair
        at += length;
    }
    return units;
}

std::string temporary_name(std::string_view target, std::size_t file_name_start, const NameRules &rules,
                           std::string_view ending) {
    const std::string name = "." + std::string(target.substr(file_name_start));
    const std::size_t room = rules.longest - name_units(ending, rules);
    return std::string(target.substr(0, file_name_start)) +
           (name_units(name, rules) > room ? cut_to(name, room, rules) : name) + std::string(ending);
}

std::size_t utf8_sequence_at(std::string_view text, std::size_t at) {
    const unsigned first = byte_at(text, at);
    if (first < 0x80) return 1;
    std::size_t length = 0;
    unsigned low = 0x80, high = 0xBF; // the second byte's range
    if (first >= 0xC2 && first <= 0xDF) {
        length = 2;
    } else if (first >= 0xE0 && first <= 0xEF) {
        length = 3;
        if (first == 0xE0) low = 0xA0;
        if (first == 0xED) high = 0x9F;
    } else if (first >= 0xF0 && first <= 0xF4) {
        length = 4;
        if (first == 0xF0) low = 0x90;
        if (first == 0xF4) high = 0x8F;
    } else {
        return 0;
    }
    if (at + length > text.size()) return 0;
    if (byte_at(text, at + 1) < low || byte_at(text, at + 1) > high) return 0;
    for (std::size_t i = 2; i < length; ++i)
        if (byte_at(text, at + i) < 0x80 || byte_at(text, at + i) > 0xBF) return 0;
    return length;
}

bool valid_utf8(std::string_view text) {
    for (std::size_t at = 0; at < text.size();) {
        const std::size_t length = utf8_sequence_at(text, at);
        if (length == 0) return false;
        at += length;
    }
    return true;
}

bool control_character_at(std::string_view text, std::size_t at, std::size_t length) {
    const unsigned first = byte_at(text, at);
    if (length == 1) return first < 0x20 || first == 0x7F;
    return length == 2 && first == 0xC2 && byte_at(text, at + 1) <= 0x9F;
}

std::string shown_name(std::string_view name) {
    if (!needs_quoting(name)) return std::string(name);
    std::string shown = "$'";
    for (std::size_t at = 0; at < name.size();) {
        const std::size_t length = utf8_sequence_at(name, at);
        if (length == 0) {
            append_hex_escape(shown, byte_at(name, at++));
            continue;
        }
        if (control_character_at(name, at, length)) {
            for (std::size_t i = 0; i < length; ++i) {
                const unsigned byte = byte_at(name, at + i);
                if (byte == '\t')
                    shown += "\\t";
                else if (byte == '\n')
                    shown += "\\n";
                else if (byte == '\r')
                    shown += "\\r";
                else
                    append_hex_escape(shown, byte);
            }
        } else if (name[at] == '\\' || name[at] == '\'') {
            shown += '\\';
            shown += name[at];
        } else {
            shown.append(name.substr(at, length));
        }
        at += length;
    }
    return shown + "'";
}

std::string note_text(std::string_view subject, std::string_view text) {
    if (subject.empty()) return std::string(text);
    return shown_name(subject) + ": " + std::string(text);
}

} // namespace program
