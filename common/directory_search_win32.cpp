#include "common/directory_search.hpp"

#include "common/host_error.hpp"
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
    const std::optional<SearchTarget> target = search_target(argument);
    if (!target) return std::nullopt;
    const std::string &folder = target->folder;
    // A name written out finds its file even when hidden, as a name given
    // on POSIX does; only a pattern passes over such files.
    const bool wildcard = target->wildcard();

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

std::string describe_search_miss(std::string_view argument, const SearchTarget &target, const std::string &where) {
    WIN32_FIND_DATAW entry;
    const HANDLE found = ::FindFirstFileExW(wide_from_utf8(argument).c_str(), FindExInfoBasic, &entry,
                                            FindExSearchNameMatch, nullptr, 0);
    if (found == INVALID_HANDLE_VALUE) {
        const DWORD failure = ::GetLastError();
        if (failure == ERROR_FILE_NOT_FOUND) return "nothing matches in " + where;
        return where + " cannot be searched: " + host_error_text(static_cast<int>(failure));
    }
    ::FindClose(found);
    return target.wildcard() ? "only folders, devices, hidden or system files match"
                             : "names a folder or a device, not an ordinary file";
}

} // namespace common
