#include "host/directory_search.hpp"

#include "host/path.hpp"
#include "host/search_rules.hpp"

namespace host {

namespace {

// With a drive, the folder part to change to: without its last separator,
// unless that is the drive's root ("C:\"), which needs it.
program::SearchMiss absolute_path_miss(std::string_view argument) {
    program::SearchMiss miss{program::SearchMiss::Kind::absolute_path, "", ""};
    const std::size_t name_start = file_name_start(argument);
    if (!has_drive(argument) || name_start == argument.size()) return miss;
    std::string_view folder = argument.substr(0, name_start);
    if (folder.size() > 3 && (folder.back() == '\\' || folder.back() == '/')) folder.remove_suffix(1);
    miss.has_drive = true;
    miss.folder = std::string(folder);
    miss.name = std::string(argument.substr(name_start));
    return miss;
}

} // namespace

program::SearchMiss why_not_found(std::string_view argument) {
    using Kind = program::SearchMiss::Kind;
    if (argument.empty()) return {Kind::no_name, "", ""};
    if (is_absolute_path(argument)) return absolute_path_miss(argument);
    const std::optional<SearchTarget> target = search_target(argument);
    if (!target) return {Kind::folder_not_file, "", ""};
    return why_not_found(argument, *target);
}

} // namespace host
