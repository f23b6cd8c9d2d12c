#pragma once
#include "host/search_rules.hpp"
#include "program/file_system.hpp"

#include <optional>
#include <string>
#include <string_view>

namespace host {

// The first regular file (or link to one) that `argument` names, relative
// to the current folder or in full: its folder part is searched as given,
// its last part may hold * and ?. Of several matches the first in byte
// order of the name wins.
std::optional<program::FoundFile> find_first_file(std::string_view argument);

// Why find_first_file finds nothing for `argument`.
program::SearchMiss why_not_found(std::string_view argument);
// The host's part of that: what stands at `target`.
program::SearchMiss why_not_found(std::string_view argument, const SearchTarget &target);

} // namespace host
