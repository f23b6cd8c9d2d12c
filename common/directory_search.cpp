#include "common/directory_search.hpp"

#include "common/path.hpp"

#include <filesystem>
#include <system_error>

namespace common {

bool name_matches(std::string_view pattern, std::string_view name) {
    if (!name.empty() && name[0] == '.' && (pattern.empty() || pattern[0] != '.')) return false;
    // Greedy match with one backtrack point: the last star seen.
    std::size_t p = 0, n = 0;
    std::size_t star = std::string_view::npos, resume = 0;
    while (n < name.size()) {
        if (p < pattern.size() && (pattern[p] == '?' || pattern[p] == name[n])) {
            ++p;
            ++n;
        } else if (p < pattern.size() && pattern[p] == '*') {
            star = p++;
            resume = n;
        } else if (star != std::string_view::npos) {
            p = star + 1;
            n = ++resume;
        } else {
            return false;
        }
    }
    while (p < pattern.size() && pattern[p] == '*') ++p;
    return p == pattern.size();
}

std::string search_miss_reason(std::string_view argument) {
    if (argument.empty()) return "no name given";
    if (is_absolute_path(argument)) return "an absolute path; give it relative to the current folder";
    const std::string folder(argument.substr(0, file_name_start(argument)));
    const std::string_view pattern = argument.substr(folder.size());
    const std::string where = folder.empty() ? "the current folder" : "the folder " + folder;
    if (pattern.empty()) return "names a folder, not a file";
    namespace fs = std::filesystem;
    std::error_code failure;
    if (pattern.find_first_of("*?") == std::string_view::npos) {
        const fs::file_status status = fs::status(fs::u8path(argument.begin(), argument.end()), failure);
        if (fs::exists(status)) return "names a folder or a device, not an ordinary file";
        if (failure && failure != std::errc::no_such_file_or_directory)
            return "cannot be looked up: " + failure.message();
        return "nothing of that name in " + where;
    }
    fs::directory_iterator listing(fs::u8path(folder.empty() ? std::string(".") : folder), failure);
    if (failure) return where + " cannot be searched: " + failure.message();
    for (const fs::directory_entry &entry : listing)
        if (name_matches(pattern, entry.path().filename().u8string())) return "only folders or devices match";
    return "nothing matches in " + where;
}

} // namespace common
