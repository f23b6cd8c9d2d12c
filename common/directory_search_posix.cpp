#include "common/directory_search.hpp"

#include "common/path.hpp"

#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <memory>
#include <sys/stat.h>

namespace common {

namespace {

bool is_regular_file(const std::string &path) {
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

} // namespace

std::optional<FoundFile> find_first_file(std::string_view argument) {
    if (argument.empty() || is_absolute_path(argument)) return std::nullopt;
    const std::string folder(argument.substr(0, file_name_start(argument)));
    const std::string_view pattern = argument.substr(folder.size());
    if (pattern.empty()) return std::nullopt;

    if (pattern.find_first_of("*?") == std::string_view::npos) {
        std::string path = folder + std::string(pattern);
        if (!is_regular_file(path)) return std::nullopt;
        return FoundFile{std::string(pattern), std::move(path)};
    }

    const std::unique_ptr<DIR, int (*)(DIR *)> listing(::opendir(folder.empty() ? "." : folder.c_str()),
                                                       ::closedir);
    if (!listing) return std::nullopt;
    std::optional<FoundFile> first;
    while (const dirent *entry = ::readdir(listing.get())) {
        const std::string_view name = entry->d_name;
        if (!name_matches(pattern, name)) continue;
        if (first && name >= first->name) continue;
        std::string path = folder + std::string(name);
        if (is_regular_file(path)) first = FoundFile{std::string(name), std::move(path)};
    }
    return first;
}

std::string search_miss_reason(std::string_view argument) {
    if (argument.empty()) return "no name given";
    if (is_absolute_path(argument)) return "an absolute path; give it relative to the current folder";
    const std::string folder(argument.substr(0, file_name_start(argument)));
    const std::string_view pattern = argument.substr(folder.size());
    const std::string where = folder.empty() ? "the current folder" : "the folder " + folder;
    if (pattern.empty()) return "names a folder, not a file";
    if (pattern.find_first_of("*?") == std::string_view::npos) {
        struct stat info {};
        if (::stat(std::string(argument).c_str(), &info) == 0)
            return "names a folder or a device, not an ordinary file";
        if (errno != ENOENT) return std::string("cannot be looked up: ") + std::strerror(errno);
        return "nothing of that name in " + where;
    }
    const std::unique_ptr<DIR, int (*)(DIR *)> listing(::opendir(folder.empty() ? "." : folder.c_str()),
                                                       ::closedir);
    if (!listing) return where + " cannot be searched: " + std::strerror(errno);
    while (const dirent *entry = ::readdir(listing.get()))
        if (name_matches(pattern, entry->d_name)) return "only folders or devices match";
    return "nothing matches in " + where;
}

} // namespace common
