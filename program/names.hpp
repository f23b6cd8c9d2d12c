#pragma once
// Every name a run derives from the names it is given, every rule of the
// extensions a name holds (the image's name, the copy's name for each
// form, the backups', the temporary files', the converters' output), and
// how any name is shown on the programs' streams. The host's rules come
// in with each call (its case rule, where its file name starts, how long
// a name may be), so that the programs, the converters and the page
// derive and show the same names from one place.
#include "format/text_records.hpp"
#include "program/file_system.hpp"

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// The name remint gives its copy of a binary record file where -o names
// none. A macro, as the version is, so that the fixed lines and help texts
// that name it stay single literals.
#define REMINT_COPY_NAME "updated.sb7"

namespace program {

// ---- The case of letters

enum class NameCase {
    // "ROM.SB7" and "rom.sb7" are two files (POSIX, the page): an
    // extension counts all in lower or all in upper case, so that a name
    // such as "o.Sb7" cannot be taken for what its writer did not mean.
    told_apart,
    // One file, whichever case is typed (Windows): an extension counts in
    // any case, as the file system finds the file.
    ignored,
};

// Where the last spelling of `extension` (written in lower case) that
// `name` holds, anywhere in it, ends; 0 when it holds none.
std::size_t extension_end(std::string_view name, std::string_view extension, NameCase rule);

// Whether two names are spelled alike under `rule`.
bool same_spelling(std::string_view one, std::string_view other, NameCase rule);

// `text` with its ASCII letters in upper case.
std::string in_upper_case(std::string_view text);

// Where a name spells an extension: `length` characters from `at`.
struct Spelling {
    std::size_t at;
    std::size_t length;
};

// `name` with the extension at `extension` spelled all in lower case, and
// all in upper case: the names it passes under where cases are told apart.
struct BothCases {
    std::string lower, upper;
};
BothCases in_either_case(std::string_view name, Spelling extension);

// ---- Extensions

// The extensions a record file's name may hold, each written in lower
// case: the binary form's first, then the text forms'.
constexpr const char *binary_records_extension = ".sb7";
constexpr const char *s3_records_extension = ".s37";
constexpr const char *record_extensions[] = {
    binary_records_extension, ".s19", ".s28", s3_records_extension, ".srec", ".mot", ".hex"};
// What an image's name holds.
constexpr const char *image_extension = ".bin";

// Of record_extensions, the one that `name` holds nearest its end, as the
// host's `rule` reads its case, given in lower case; null when it holds
// none.
const char *record_extension_in(std::string_view name, NameCase rule);

// Whether `name` holds an image's extension under `rule`.
bool names_image(std::string_view name, NameCase rule);

// Which of remint's two files a name is taken for when it comes alone, as
// a file dropped on the page does: the one whose extension comes last in
// it; neither when it holds no extension of either.
enum class NamedFile { neither, record_file, image };
NamedFile file_named(std::string_view name, NameCase rule);

// Two names given to remint in the wrong order: the first names an image
// and no record file, the second a record file.
bool in_swapped_order(std::string_view first, std::string_view second, NameCase rule);

// Where `name`, refused under the case rule that tells cases apart, holds
// one of `extensions` in another case: the spelling nearest its end;
// nothing when it holds none in any case.
std::optional<Spelling> extension_in_other_case(std::string_view name, const std::vector<const char *> &extensions);

// ---- The names a run writes

// unmint's image: the record file's path up to the first "." of its file
// name, then "bin"; a file name without "." gets ".bin". Folder and letter
// case stay, so the image lands beside the record file. The file name
// starts at `file_name_start`, after the folder part by the host's
// separators.
std::string image_name_for(std::string_view record_name, std::size_t file_name_start);

// Whether the file name of `record_name` holds more than one ".", so that
// record files whose names differ after the first one share their image's
// name.
bool shares_image_name(std::string_view record_name, std::size_t file_name_start);

// remint's copy where -o gives none: REMINT_COPY_NAME for a binary record
// file, and for a text one "updated" followed by the extension its
// argument holds, in lower case (REMINT_COPY_NAME where it holds none).
// It goes beside the record file when that is named in full (as a dropped
// file is), otherwise into the current folder.
std::string copy_name_for(std::string_view record_argument, format::RecordForm form, NameCase rule);
std::string copy_path_for(std::string_view record_argument, format::RecordForm form, NameCase rule,
                          std::size_t file_name_start, bool named_in_full);

// A converter's output beside a file dropped on it: `input` up to the
// last "." of its file name, then `extension` ("ROM.SB7" and ".s37" give
// "ROM.s37"); a file name without "." is followed by the extension.
std::string output_name_beside(std::string_view input, std::size_t file_name_start, std::string_view extension);

// ---- Backups and temporary files

// How many numbered names a backup is looked for among, after NAME~.
constexpr unsigned numbered_backups = 999;
// NAME~, the first name a backup of NAME takes, and NAME.~N~, the next.
std::string backup_name(std::string_view name);
std::string numbered_backup_name(std::string_view name, unsigned number);

// The endings of the two temporary names, distinct so that the names of a
// result and of its backup never meet however much of them is cut.
constexpr const char *result_ending = ".part";
constexpr const char *backup_ending = ".backup";

// `name` in the units the host counts a name's length in.
std::size_t name_units(std::string_view name, const NameRules &rules);

// The hidden temporary name beside `target` (".NAME" and `ending`), cut
// to fit a file name's length where it must, never inside a character.
std::string temporary_name(std::string_view target, std::size_t file_name_start, const NameRules &rules,
                           std::string_view ending);

// ---- How a name is shown

// A name comes from outside, often from an archive someone else made, so
// it may hold bytes that a terminal takes as commands (ESC, CSI) or that
// start a line of their own (LF, CR): such a name is shown quoted, every
// byte of it recoverable, while any other name is shown as it is.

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
// shows holds no control character and is valid UTF-8, so it is shown as
// it is again.
std::string shown_name(std::string_view name);

// A standard-error line's words after the program's name: "subject:
// text", the subject (a name) shown as shown_name shows it, or the text
// alone where there is no subject.
std::string note_text(std::string_view subject, std::string_view text);

} // namespace program
