#include "host/search_rules.hpp"

#include "host/path.hpp"
#include "program/names.hpp"

#include <algorithm>

namespace host {

bool name_matches(std::string_view pattern, std::string_view name) {
    // Decided before the loop, which would let a leading * or ? take the dot: "*rc" does not match
    // ".bashrc".
    if (!name.empty() && name[0] == '.' && (pattern.empty() || pattern[0] != '.')) return false;
    // Greedy match with one backtrack point: the last star seen.
    std::size_t p = 0, n = 0;
    std::size_t star = std::string_view::npos, resume = 0;
    while (n < name.size()) {
        // A star is a star even where the name holds one.
        if (p < pattern.size() && pattern[p] == '*') {
            star = p++;
            resume = n;
        } else if (p < pattern.size() && (pattern[p] == '?' || pattern[p] == name[n])) {
            ++p;
            ++n;
        } else if (star != std::string_view::npos) {
            // The last star takes one more byte of the name and matching restarts after it. With
            // "a*bc" and "abbc", c fails on the second b, so resume goes from 1 to 2 and "bc"
            // matches the rest.
            p = star + 1;
            n = ++resume;
        } else {
            return false;
        }
    }
    while (p < pattern.size() && pattern[p] == '*') ++p;
    return p == pattern.size();
}

bool differs_only_in_case(std::string_view one, std::string_view other) {
    return one != other && program::same_spelling(one, other, program::NameCase::ignored);
}

std::optional<SearchTarget> search_target(std::string_view argument) {
    if (argument.empty()) return std::nullopt;
    SearchTarget target{std::string(argument.substr(0, file_name_start(argument))), {}};
    // A view into `argument`, not a copy as the folder is, so the caller's text must outlive the
    // target.
    target.pattern = argument.substr(target.folder.size());
    if (target.pattern.empty()) return std::nullopt;
    return target;
}

program::FoundFile first_of_matches(const std::vector<std::string> &names, const std::string &folder) {
    program::FoundFile found{names.front(), folder + names.front()};
    found.other_match_count = names.size() - 1;
    // Seven names give a count of 6, but only names[1] to names[4] are listed.
    const std::size_t listed = std::min(found.other_match_count, program::FoundFile::others_listed);
    found.other_matches.assign(names.begin() + 1, names.begin() + 1 + static_cast<std::ptrdiff_t>(listed));
    return found;
}

} // namespace host
