// The system calls that put a file in place, on Windows; the order they
// are made in is replacement/replacement.cpp's.
#include "host/file_identity_win32.hpp"
#include "host/host_error.hpp"
#include "host/host_file.hpp"
#include "host/wide_text_win32.hpp"

namespace host {

using program::CallFailure;
using Kind = CallFailure::Kind;

namespace {

constexpr DWORD share_all = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;
// What the new file takes over from the one it replaces. Read-only is not
// among them: such a file refuses to be replaced, as it refuses writing.
constexpr DWORD kept_attributes =
    FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_ARCHIVE | FILE_ATTRIBUTE_NOT_CONTENT_INDEXED;
// Windows 10's removal that takes the name at once, by its number: MinGW's
// headers name it only for a later version than any there is.
constexpr auto file_disposition_info_ex = static_cast<FILE_INFO_BY_HANDLE_CLASS>(21);

std::wstring wide(const std::string &name) { return wide_from_utf8(name); }

// What a file system without the feature answers.
bool not_supported_here(DWORD failure) {
    return failure == ERROR_NOT_SUPPORTED || failure == ERROR_INVALID_FUNCTION ||
           failure == ERROR_INVALID_PARAMETER || failure == ERROR_CALL_NOT_IMPLEMENTED;
}

CallFailure failure_of(DWORD error) {
    const int code = static_cast<int>(error);
    switch (error) {
    case ERROR_FILE_EXISTS:
    case ERROR_ALREADY_EXISTS: return {Kind::exists, code};
    case ERROR_FILE_NOT_FOUND: return {Kind::absent, code};
    case ERROR_ACCESS_DENIED: return {Kind::refused, code};
    default: return {Kind::other, code};
    }
}

CallFailure last_failure() { return failure_of(::GetLastError()); }

HANDLE handle_of(program::File &file) { return reinterpret_cast<HANDLE>(dynamic_cast<HostFile &>(file).handle()); }

HANDLE open_with(const std::string &name, DWORD access, DWORD flags) {
    return ::CreateFileW(wide(name).c_str(), access, share_all, nullptr, OPEN_EXISTING,
                         FILE_FLAG_BACKUP_SEMANTICS | flags, nullptr);
}

// Hidden, since a leading dot hides nothing here; shared in every way, so
// that a second run gets as far as the lock and is refused by it, and so
// that the rename into place passes this handle, which may remove it. A
// link planted at the name is opened, not followed, and refused.
program::Opened open_temporary(const std::string &name, DWORD disposition, const std::string &subject,
                               program::Role role) {
    const HANDLE handle =
        ::CreateFileW(wide(name).c_str(), GENERIC_READ | GENERIC_WRITE | DELETE, share_all, nullptr, disposition,
                      FILE_ATTRIBUTE_HIDDEN | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (handle == INVALID_HANDLE_VALUE) return {nullptr, last_failure()};
    FILE_ATTRIBUTE_TAG_INFO tag{};
    if (::GetFileInformationByHandleEx(handle, FileAttributeTagInfo, &tag, sizeof tag) &&
        (tag.FileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0 && IsReparseTagNameSurrogate(tag.ReparseTag)) {
        ::CloseHandle(handle);
        return {nullptr, {Kind::other, ERROR_CANT_RESOLVE_FILENAME}};
    }
    return {std::make_unique<HostFile>(reinterpret_cast<std::intptr_t>(handle), subject, role), {}};
}

} // namespace

// A device opens only when asked for access, as the console does.
program::LookUp look_up(const std::string &name) {
    HANDLE handle = INVALID_HANDLE_VALUE;
    for (const DWORD access : {DWORD{0}, DWORD{GENERIC_WRITE}}) {
        handle = open_with(name, access, 0);
        if (handle != INVALID_HANDLE_VALUE || ::GetLastError() == ERROR_FILE_NOT_FOUND) break;
    }
    if (handle == INVALID_HANDLE_VALUE)
        return ::GetLastError() == ERROR_FILE_NOT_FOUND
                   ? program::LookUp{}
                   : program::LookUp{program::Standing::unknown, last_failure()};
    BY_HANDLE_FILE_INFORMATION info{};
    const bool disk = ::GetFileType(handle) == FILE_TYPE_DISK;
    const bool known = !disk || ::GetFileInformationByHandle(handle, &info);
    const CallFailure failure = last_failure();
    ::CloseHandle(handle);
    if (!known) return {program::Standing::unknown, failure};
    if (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) return {program::Standing::folder, {}};
    return {disk ? program::Standing::file : program::Standing::device, {}};
}

// In the plain form the other calls take.
std::optional<std::string> link_target(const std::string &name) {
    const HANDLE handle = open_with(name, 0, 0);
    if (handle == INVALID_HANDLE_VALUE) return std::nullopt;
    std::wstring path(MAX_PATH, L'\0');
    DWORD length = 0;
    for (;;) {
        length = ::GetFinalPathNameByHandleW(handle, path.data(), static_cast<DWORD>(path.size()), 0);
        if (length < path.size()) break;
        path.resize(length);
    }
    ::CloseHandle(handle);
    if (length == 0) return std::nullopt;
    path.resize(length);
    // "\\?\C:\..." and "\\?\UNC\server\..." as the user would write them.
    if (path.compare(0, 8, L"\\\\?\\UNC\\") == 0) return "\\\\" + utf8_from_wide(path.substr(8));
    if (path.compare(0, 4, L"\\\\?\\") == 0) return utf8_from_wide(path.substr(4));
    return utf8_from_wide(path);
}

// Read-only refuses replacing as it refuses writing; an open that asks to
// delete is refused where another program holds the file without letting
// others rename over it.
CallFailure may_write(const std::string &name, bool and_replaced) {
    const DWORD attributes = ::GetFileAttributesW(wide(name).c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_READONLY))
        return {Kind::refused, ERROR_ACCESS_DENIED};
    const HANDLE file = open_with(name, and_replaced ? GENERIC_WRITE | DELETE : GENERIC_WRITE, 0);
    if (file == INVALID_HANDLE_VALUE) return last_failure();
    ::CloseHandle(file);
    return {};
}

// The access check Windows makes of a file made in the folder, made
// without making one.
CallFailure may_add_to(const std::string &folder) {
    const HANDLE handle = open_with(folder + ".", FILE_ADD_FILE, 0);
    if (handle == INVALID_HANDLE_VALUE) return last_failure();
    BY_HANDLE_FILE_INFORMATION info{};
    const bool is_folder =
        ::GetFileInformationByHandle(handle, &info) && (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
    ::CloseHandle(handle);
    return is_folder ? CallFailure{} : CallFailure{Kind::other, ERROR_DIRECTORY};
}

program::Opened create_new(const std::string &name, const std::string &subject, program::Role role) {
    return open_temporary(name, CREATE_NEW, subject, role);
}

program::Opened open_leftover(const std::string &name, const std::string &subject, program::Role role) {
    return open_temporary(name, OPEN_EXISTING, subject, role);
}

program::FileIdentity identity_of(program::File &file) {
    BY_HANDLE_FILE_INFORMATION info{};
    if (!::GetFileInformationByHandle(handle_of(file), &info))
        host_error_stop(static_cast<int>(::GetLastError()), file.role(), program::Operation::query, file.name());
    return {info.dwVolumeSerialNumber, (std::uint64_t{info.nFileIndexHigh} << 32) | info.nFileIndexLow};
}

program::Identified identity_of(const std::string &name) {
    const HANDLE handle = open_with(name, 0, FILE_FLAG_OPEN_REPARSE_POINT);
    if (handle == INVALID_HANDLE_VALUE) {
        const DWORD failure = ::GetLastError();
        if (failure == ERROR_FILE_NOT_FOUND) return {};
        return {std::nullopt, failure_of(failure)};
    }
    BY_HANDLE_FILE_INFORMATION info{};
    const bool known = ::GetFileInformationByHandle(handle, &info) != 0;
    const CallFailure failure = last_failure();
    ::CloseHandle(handle);
    if (!known) return {std::nullopt, failure};
    return {program::FileIdentity{info.dwVolumeSerialNumber,
                                  (std::uint64_t{info.nFileIndexHigh} << 32) | info.nFileIndexLow},
            {}};
}

// FAT, another volume, a share without links, or a file with as many
// links as it may have.
CallFailure link_file(const std::string &existing, const std::string &name) {
    if (::CreateHardLinkW(wide(name).c_str(), wide(existing).c_str(), nullptr)) return {};
    const DWORD failure = ::GetLastError();
    if (not_supported_here(failure) || failure == ERROR_NOT_SAME_DEVICE || failure == ERROR_TOO_MANY_LINKS)
        return {Kind::no_links, static_cast<int>(failure)};
    return failure_of(failure);
}

// The modes of the file and its folder were judged before: a refusal to
// rename over a file that stands there is another program's open handle.
CallFailure rename_file(const std::string &from, const std::string &to) {
    if (::MoveFileExW(wide(from).c_str(), wide(to).c_str(), MOVEFILE_REPLACE_EXISTING)) return {};
    const DWORD failure = ::GetLastError();
    if ((failure == ERROR_ACCESS_DENIED || failure == ERROR_SHARING_VIOLATION) &&
        ::GetFileAttributesW(wide(to).c_str()) != INVALID_FILE_ATTRIBUTES)
        return {Kind::held_open, static_cast<int>(failure)};
    return failure_of(failure);
}

// Removed while the handle still holds its lock, so that no other run
// takes it over meanwhile: the name at once where the file system can do
// so, else when the handle closes.
void discard(std::unique_ptr<program::File> file, const std::string &name) noexcept {
    bool removed = false;
    if (file) {
        FILE_DISPOSITION_INFO_EX at_once{FILE_DISPOSITION_FLAG_DELETE | FILE_DISPOSITION_FLAG_POSIX_SEMANTICS};
        FILE_DISPOSITION_INFO on_close{TRUE};
        const HANDLE handle = handle_of(*file);
        removed = ::SetFileInformationByHandle(handle, file_disposition_info_ex, &at_once, sizeof at_once) ||
                  ::SetFileInformationByHandle(handle, FileDispositionInfo, &on_close, sizeof on_close);
        file.reset();
    }
    if (!removed) remove_file(name);
}

// The earlier file's attributes, or a new file's; never the temporary
// file's hidden one. Times of 0 stay as they are.
void take_marks(program::File &file, const std::optional<std::string> &earlier) {
    const DWORD attributes = earlier ? ::GetFileAttributesW(wide(*earlier).c_str()) : INVALID_FILE_ATTRIBUTES;
    FILE_BASIC_INFO basic{};
    basic.FileAttributes =
        attributes != INVALID_FILE_ATTRIBUTES ? attributes & kept_attributes : DWORD{FILE_ATTRIBUTE_ARCHIVE};
    if (basic.FileAttributes == 0) basic.FileAttributes = FILE_ATTRIBUTE_NORMAL;
    if (!::SetFileInformationByHandle(handle_of(file), FileBasicInfo, &basic, sizeof basic)) {
        const DWORD failure = ::GetLastError();
        if (!not_supported_here(failure))
            host_error_stop(static_cast<int>(failure), file.role(), program::Operation::put_in_place, file.name());
    }
}

// What NTFS, FAT and exFAT allow a file name, in UTF-16 units.
program::NameRules name_rules() { return {255, true, ERROR_FILENAME_EXCED_RANGE}; }

} // namespace host
