/*
 * Finds the file an argument names, with stat for a name written out and by reading the folder for
 * a pattern, and words a miss by looking again in the same way. An empty folder part is opened as
 * the current folder, and the listing closes itself on every return.
 */
#include "common/directory_search.hpp"

#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <memory>
#include <sys/stat.h>

namespace common {

namespace {

// stat follows links, so a link to a regular file counts and a dangling one does not.
bool is_regular_file(const std::string &path) {
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

} // namespace

std::optional<FoundFile> find_first_file(std::string_view argument) {
    const std::optional<SearchTarget> target = search_target(argument);
    if (!target) return std::nullopt;
    const std::string &folder = target->folder;
    if (!target->wildcard()) {
        std::string path = folder + std::string(target->pattern);
        if (!is_regular_file(path)) return std::nullopt;
        return FoundFile{std::string(target->pattern), std::move(path)};
    }

    const std::unique_ptr<DIR, int (*)(DIR *)> listing(::opendir(folder.empty() ? "." : folder.c_str()),
                                                       ::closedir);
    if (!listing) return std::nullopt;
    std::optional<FoundFile> first;
    while (const dirent *entry = ::readdir(listing.get())) {
        const std::string_view name = entry->d_name;
        if (!name_matches(target->pattern, name)) continue;
        // readdir promises no order, so the smallest name so far is kept: after b.sb7, a.sb7
        // replaces it and c.sb7 is passed over. Comparing before stat spares a system call for
        // names that cannot win.
        if (first && name >= first->name) continue;
        std::string path = folder + std::string(name);
        if (is_regular_file(path)) first = FoundFile{std::string(name), std::move(path)};
    }
    return first;
}

std::string describe_search_miss(std::string_view argument, const SearchTarget &target, const std::string &where) {
    if (!target.wildcard()) {
        struct stat info {};
        if (::stat(std::string(argument).c_str(), &info) == 0)
            return "names a folder or a device, not an ordinary file";
        // Only ENOENT means a missing name; a folder that may not be entered, for one, gets the
        // system's own text.
        if (errno != ENOENT) return std::string("cannot be looked up: ") + std::strerror(errno);
        return "nothing of that name in " + where;
    }
    const std::unique_ptr<DIR, int (*)(DIR *)> listing(
        ::opendir(target.folder.empty() ? "." : target.folder.c_str()), ::closedir);
    if (!listing) return where + " cannot be searched: " + std::strerror(errno);
    while (const dirent *entry = ::readdir(listing.get()))
        if (name_matches(target.pattern, entry->d_name)) return "only folders or devices match";
    return "nothing matches in " + where;
}

} // namespace common
