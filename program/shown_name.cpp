/*
 * Steps through a name one UTF-8 sequence at a time, with a length of 0 marking a byte that
 * belongs to none. A first pass looks for such a byte or a control character, and a second pass
 * builds the quoted form if it finds one. Both passes use the same two tests, so they agree on
 * what needs an escape. Offsets must lie below the text's size: the first byte is read unchecked.
 */
#include "program/shown_name.hpp"

namespace program {

namespace {

// Plain char may be signed: without the cast, 0xC2 could become a huge unsigned value and miss
// every range below.
unsigned byte_at(std::string_view text, std::size_t at) { return static_cast<unsigned char>(text[at]); }

// A backslash or quote alone does not count, so a\b is shown unquoted.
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

std::size_t utf8_sequence_at(std::string_view text, std::size_t at) {
    const unsigned first = byte_at(text, at);
    if (first < 0x80) return 1;
    std::size_t length = 0;
    unsigned low = 0x80, high = 0xBF; // the second byte's range
    if (first >= 0xC2 && first <= 0xDF) {
        length = 2;
    } else if (first >= 0xE0 && first <= 0xEF) {
        length = 3;
        // E0 80 80 would be an overlong U+0000, and ED A0 80 the surrogate U+D800.
        if (first == 0xE0) low = 0xA0;
        if (first == 0xED) high = 0x9F;
    } else if (first >= 0xF0 && first <= 0xF4) {
        length = 4;
        if (first == 0xF0) low = 0x90;
        if (first == 0xF4) high = 0x8F;
    } else {
        return 0;
    }
    // Must come before the reads below, which rely on it to stay inside the text.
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
    // C2 9F is the last C1 character; C2 A0 is U+00A0 and passes.
    return length == 2 && first == 0xC2 && byte_at(text, at + 1) <= 0x9F;
}

std::string shown_name(std::string_view name) {
    if (!needs_quoting(name)) return std::string(name);
    std::string shown = "$'";
    for (std::size_t at = 0; at < name.size();) {
        const std::size_t length = utf8_sequence_at(name, at);
        if (length == 0) {
            // Moves on by one byte only, so E2 41 gives \xE2 and then a plain A.
            append_hex_escape(shown, byte_at(name, at++));
            continue;
        }
        if (control_character_at(name, at, length)) {
            // Escapes go byte by byte: C2 85 becomes \xC2\x85.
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
