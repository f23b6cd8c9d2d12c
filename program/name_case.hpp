#pragma once
// How the host's file names treat the case of letters, and where a name
// holds an extension under that rule: the one judgement of extensions
// that both programs and the page make, with the host's rule handed in.
#include <cstddef>
#include <string_view>

namespace program {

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

} // namespace program
