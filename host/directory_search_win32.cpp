#include "host/directory_search.hpp"

#include "host/host_error.hpp"
#include "host/host_file.hpp"
#include "host/wide_text_win32.hpp"

#include <algorithm>
#include <memory>
#include <vector>

namespace host {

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
std::optional<program::FoundFile> find_first_file(std::string_view argument) {
    const std::optional<SearchTarget> target = search_target(argument);
    if (!target) return std::nullopt;
    const std::string &folder = target->folder;
    // A name written out finds its file even when hidden, as a name given
    // on POSIX does; only a pattern passes over such files.
    const bool wildcard = target->wildcard();
    // The search answers a device name with the device, as if a file.
    if (!reserved_device_name(std::string(argument)).empty()) return std::nullopt;

    WIN32_FIND_DATAW entry;
    const HANDLE found = ::FindFirstFileExW(wide_from_utf8(argument).c_str(), FindExInfoBasic, &entry,
                                            FindExSearchNameMatch, nullptr, 0);
    if (found == INVALID_HANDLE_VALUE) return std::nullopt;
    const std::unique_ptr<void, SearchCloser> search(found);
    std::vector<std::wstring> names;
    do {
        if (entry.dwFileAttributes & not_ordinary) continue;
        if (wildcard && (entry.dwFileAttributes & out_of_sight)) continue;
        names.emplace_back(entry.cFileName);
    } while (::FindNextFileW(found, &entry));
    if (names.empty()) return std::nullopt;
    // Ordinal: by UTF-16 code unit, the same order on every machine.
    std::sort(names.begin(), names.end());
    std::vector<std::string> utf8_names;
    utf8_names.reserve(names.size());
    for (const std::wstring &name : names) utf8_names.push_back(utf8_from_wide(name));
    return first_of_matches(utf8_names, folder);
}

program::SearchMiss why_not_found(std::string_view argument, const SearchTarget &target) {
    using Kind = program::SearchMiss::Kind;
    if (const std::string device = reserved_device_name(std::string(argument)); !device.empty())
        return {Kind::reserved_for_device, target.folder, device};
    WIN32_FIND_DATAW entry;
    const HANDLE found = ::FindFirstFileExW(wide_from_utf8(argument).c_str(), FindExInfoBasic, &entry,
                                            FindExSearchNameMatch, nullptr, 0);
    if (found == INVALID_HANDLE_VALUE) {
        const DWORD failure = ::GetLastError();
        if (failure == ERROR_FILE_NOT_FOUND) return {Kind::nothing_matches, target.folder, ""};
        return {Kind::folder_unsearchable, target.folder, host_error_text(static_cast<int>(failure))};
    }
    ::FindClose(found);
    return {target.wildcard() ? Kind::only_unlisted_match : Kind::not_ordinary_file, target.folder, ""};
}

} // namespace host
