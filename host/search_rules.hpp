#pragma once
// The rules of a folder search that need no system call: what a pattern
// matches and what an argument asks for.
#include "program/file_system.hpp"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace host {

// `*` any run of characters, `?` any one; every other byte stands for
// itself. As in the shell, a leading "." is only matched by a "." written
// in the pattern, so hidden files stay hidden.
bool name_matches(std::string_view pattern, std::string_view name);

// Whether the names are the same but for the case of ASCII letters, and
// not the same: a name typed in the wrong case on a file system that
// tells the cases apart.
bool differs_only_in_case(std::string_view one, std::string_view other);

// What a search looks for: the folder part as given, relative or in full,
// and the last part, which may hold * and ?. None for an empty argument or
// one whose last part is empty.
struct SearchTarget {
    std::string folder;
    std::string_view pattern;
    bool wildcard() const { return pattern.find_first_of("*?") != std::string_view::npos; }
};
std::optional<SearchTarget> search_target(std::string_view argument);

// The first of `names` found in `folder`, with the others as facts;
// `names`, at least one, are in the order the first is taken by.
program::FoundFile first_of_matches(const std::vector<std::string> &names, const std::string &folder);

} // namespace host
