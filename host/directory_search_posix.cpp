/*
 * Looks up a written-out name with a single stat, and a pattern by reading through its folder.
 * Both ways accept only regular files, links to them included. why_not_found goes the same two
 * ways again to find the reason for a miss, so it reports what the file system holds at its own
 * call, not at the search.
 */
#include "host/directory_search.hpp"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <memory>
#include <sys/stat.h>
#include <vector>

namespace host {

namespace {

// stat follows links, so a link to a file counts and a dangling one does not. A failed stat is a
// plain no, whatever the error.
bool is_regular_file(const std::string &path) {
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

// The first file in byte order, if any, whose name is the target's but for
// the case of its letters.
std::string name_in_other_case(const SearchTarget &target) {
    // An empty folder part means the current folder, which opendir knows only as "."; the paths
    // built below still go without it. The pointer closes the listing on every return.
    const std::unique_ptr<DIR, int (*)(DIR *)> listing(
        ::opendir(target.folder.empty() ? "." : target.folder.c_str()), ::closedir);
    if (!listing) return "";
    std::string first;
    while (const dirent *entry = ::readdir(listing.get())) {
        const std::string_view name = entry->d_name;
        // Entries come in no set order, so the smallest name so far is kept. The file test stands
        // last, so that stat runs only for a name that would replace it.
        if (differs_only_in_case(target.pattern, name) && (first.empty() || name < first) &&
            is_regular_file(target.folder + std::string(name)))
            first = name;
    }
    return first.empty() ? first : target.folder + first;
}

} // namespace

std::optional<program::FoundFile> find_first_file(std::string_view argument) {
    const std::optional<SearchTarget> target = search_target(argument);
    if (!target) return std::nullopt;
    const std::string &folder = target->folder;
    if (!target->wildcard()) {
        std::string path = folder + std::string(target->pattern);
        if (!is_regular_file(path)) return std::nullopt;
        return program::FoundFile{std::string(target->pattern), std::move(path)};
    }

    const std::unique_ptr<DIR, int (*)(DIR *)> listing(::opendir(folder.empty() ? "." : folder.c_str()),
                                                       ::closedir);
    if (!listing) return std::nullopt;
    std::vector<std::string> names;
    while (const dirent *entry = ::readdir(listing.get())) {
        const std::string_view name = entry->d_name;
        if (name_matches(target->pattern, name) && is_regular_file(folder + std::string(name)))
            names.emplace_back(name);
    }
    if (names.empty()) return std::nullopt;
    // Sorting by byte makes the choice independent of the folder's own order: "B.txt" comes before
    // "a.txt".
    std::sort(names.begin(), names.end());
    return first_of_matches(names, folder);
}

program::SearchMiss why_not_found(std::string_view argument, const SearchTarget &target) {
    using Kind = program::SearchMiss::Kind;
    if (!target.wildcard()) {
        struct stat info {};
        // The search accepts a regular file, so what stat finds after its miss is something else,
        // such as a folder or a device.
        if (::stat(std::string(argument).c_str(), &info) == 0) return {Kind::not_ordinary_file, target.folder, ""};
        // ENOENT alone says that nothing has this name; after another error, such as a folder that
        // may not be entered, that stays open.
        if (errno != ENOENT) return {Kind::lookup_failed, target.folder, std::strerror(errno)};
        program::SearchMiss miss{Kind::nothing_of_that_name, target.folder, ""};
        miss.differs_in_case = name_in_other_case(target);
        return miss;
    }
    const std::unique_ptr<DIR, int (*)(DIR *)> listing(
        ::opendir(target.folder.empty() ? "." : target.folder.c_str()), ::closedir);
    if (!listing) return {Kind::folder_unsearchable, target.folder, std::strerror(errno)};
    // One fitting name settles it, whatever its kind, because the search would have taken a
    // regular file.
    while (const dirent *entry = ::readdir(listing.get()))
        if (name_matches(target.pattern, entry->d_name)) return {Kind::only_folders_match, target.folder, ""};
    return {Kind::nothing_matches, target.folder, ""};
}

} // namespace host
