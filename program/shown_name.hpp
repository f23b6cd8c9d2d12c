#pragma once
// How a name reaches the programs' streams. A name comes from outside,
// often from an archive someone else made, so it may hold bytes that a
// terminal takes as commands (ESC, CSI) or that start a line of their own
// (LF, CR): such a name is shown quoted, every byte of it recoverable,
// while any other name is shown as it is.
#include <cstddef>
#include <string>
#include <string_view>

namespace program {

// The length of the UTF-8 sequence that starts at `at`, or 0 where the
// byte there starts none: overlong forms, surrogates, code points past
// U+10FFFF and sequences cut short are none.
std::size_t utf8_sequence_at(std::string_view text, std::size_t at);
// Whether `text` is valid UTF-8 throughout.
bool valid_utf8(std::string_view text);
// Whether the `length` bytes at `at`, one UTF-8 sequence, are a control
// character: C0 (below U+0020), DEL (U+007F) or C1 (U+0080 to U+009F).
bool control_character_at(std::string_view text, std::size_t at, std::size_t length);

// `name` as it is, unless it holds a control character or a byte that is
// no part of valid UTF-8. Such a name is shown in the ANSI-C quoting of
// bash, zsh and ksh, which gives its bytes back when pasted into one:
// $' and ', around the name's characters, with \t, \n and \r for tab,
// line feed and carriage return, \xHH (two upper-case hex digits) for
// every other byte of a control character and for every byte that is no
// part of valid UTF-8, and \\ and \' for a backslash and a quote. What it
// shows holds only printable characters, so it is shown as it is again.
std::string shown_name(std::string_view name);

// A standard-error line's words after the program's name: "subject:
// text", the subject (a name) shown as shown_name shows it, or the text
// alone where there is no subject.
std::string note_text(std::string_view subject, std::string_view text);

} // namespace program
