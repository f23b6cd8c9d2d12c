#pragma once
#include <optional>
#include <string>
#include <string_view>

namespace common {

struct FoundFile {
    std::string name; // as the folder holds it, without the folder
    std::string path; // the folder and that name, to open it by
};

// The first regular file (or link to one) that `argument` names, taken
// relative to the current folder: its folder part is searched as given,
// its last part may hold * and ?. Of several matches the first in byte
// order of the name wins. An absolute argument finds nothing.
std::optional<FoundFile> find_first_file(std::string_view argument);

// `*` any run of characters, `?` any one; every other byte stands for
// itself. As in the shell, a leading "." is only matched by a "." written
// in the pattern, so hidden files stay hidden.
bool name_matches(std::string_view pattern, std::string_view name);

// What a search looks for: the folder part as given, and the last part,
// which may hold * and ?. None for an empty or absolute argument or one
// whose last part is empty.
struct SearchTarget {
    std::string folder;
    std::string_view pattern;
    bool wildcard() const { return pattern.find_first_of("*?") != std::string_view::npos; }
};
std::optional<SearchTarget> search_target(std::string_view argument);

// Why find_first_file finds nothing for `argument`, in words for the user.
std::string search_miss_reason(std::string_view argument);
// The host's part of that: what stands at `target`, described from `where`,
// the folder's own words.
std::string describe_search_miss(std::string_view argument, const SearchTarget &target, const std::string &where);

} // namespace common
