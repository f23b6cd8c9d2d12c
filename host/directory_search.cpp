/*
 * Settles the misses that the argument's text alone explains, the empty one first, and leaves the
 * others to the host's overload.
 */
#include "host/directory_search.hpp"

#include "host/search_rules.hpp"

namespace host {

program::SearchMiss why_not_found(std::string_view argument) {
    using Kind = program::SearchMiss::Kind;
    if (argument.empty()) return {Kind::no_name, "", ""};
    const std::optional<SearchTarget> target = search_target(argument);
    if (!target) return {Kind::folder_not_file, "", ""};
    return why_not_found(argument, *target);
}

} // namespace host
