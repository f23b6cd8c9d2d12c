#include "common/directory_search.hpp"

#include "common/host_error.hpp"
#include "common/path.hpp"
#include "common/wide_text_win32.hpp"

#include <memory>

namespace common {

namespace {

constexpr DWORD not_ordinary = FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_DEVICE;
// What Explorer and dir keep out of sight unless asked.
constexpr DWORD out_of_sight = FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM;

struct SearchCloser {
    void operator()(HANDLE search) const { ::FindClose(search); }
};

} // namespace

// The file system matches the pattern, as dir does: without regard to
// case, and the name comes back as the folder holds it. Short 8.3 names
// are left out of the answers.
std::optional<FoundFile> find_first_file(std::string_view argument) {
    if (argument.empty() || is_absolute_path(argument)) return std::nullopt;
    const std::string folder(argument.substr(0, file_name_start(argument)));
    const std::string_view pattern = argument.substr(folder.size());
    if (pattern.empty()) return std::nullopt;
    // A name written out finds its file even when hidden, as a name given
    // on POSIX does; only a pattern passes over such files.
    const bool wildcard = pattern.find_first_of("*?") != std::string_view::npos;

    WIN32_FIND_DATAW entry;
    const HANDLE found = ::FindFirstFileExW(wide_from_utf8(argument).c_str(), FindExInfoBasic, &entry,
                                            FindExSearchNameMatch, nullptr, 0);
    if (found == INVALID_HANDLE_VALUE) return std::nullopt;
    const std::unique_ptr<void, SearchCloser> search(found);
    std::wstring first;
    bool any = false;
    do {
        if (entry.dwFileAttributes & not_ordinary) continue;
        if (wildcard && (entry.dwFileAttributes & out_of_sight)) continue;
        const std::wstring name = entry.cFileName;
        // Ordinal: by UTF-16 code unit, the same order on every machine.
        if (!any || name < first) first = name;
        any = true;
    } while (::FindNextFileW(found, &entry));
    if (!any) return std::nullopt;
    std::string name = utf8_from_wide(first);
    return FoundFile{name, folder + name};
}

std::string search_miss_reason(std::string_view argument) {
    if (argument.empty()) return "no name given";
    if (is_absolute_path(argument)) return "an absolute path; give it relative to the current folder";
    const std::string folder(argument.substr(0, file_name_start(argument)));
    const std::string_view pattern = argument.substr(folder.size());
    const std::string where = folder.empty() ? "the current folder" : "the folder " + folder;
    if (pattern.empty()) return "names a folder, not a file";
    WIN32_FIND_DATAW entry;
    const HANDLE found = ::FindFirstFileExW(wide_from_utf8(argument).c_str(), FindExInfoBasic, &entry,
                                            FindExSearchNameMatch, nullptr, 0);
    if (found == INVALID_HANDLE_VALUE) {
        const DWORD failure = ::GetLastError();
        if (failure == ERROR_FILE_NOT_FOUND) return "nothing matches in " + where;
        return where + " cannot be searched: " + host_error_text(static_cast<int>(failure));
    }
    ::FindClose(found);
    return pattern.find_first_of("*?") == std::string_view::npos
               ? "names a folder or a device, not an ordinary file"
               : "only folders, devices, hidden or system files match";
}

} // namespace common
