#include "host/host_file.hpp"

#include "host/file_identity_win32.hpp"
#include "host/host_error.hpp"
#include "host/wide_text_win32.hpp"

#include "report/stop_report.hpp"

#include <initializer_list>
#include <memory>
#include <string>
#include <utility>

namespace host {

namespace code = program::code;
using program::error_stop;
using program::File;
using program::Operation;
using program::Role;

namespace {

constexpr std::intptr_t closed = -1;
// One call moves at most a DWORD; a bit less keeps every count exact.
constexpr std::size_t largest_transfer = std::size_t{1} << 30;

HANDLE handle_of(std::intptr_t handle) { return reinterpret_cast<HANDLE>(handle); }

DWORD transfer_size(std::size_t length) {
    return static_cast<DWORD>(length < largest_transfer ? length : largest_transfer);
}

// Others may always read what we read or write; what we only read they may
// also write, rename or remove, as on POSIX, where nothing stops them: a
// file is replaced by a rename over it, which a handle here that does not
// share deletion would refuse.
HANDLE open_checked(const std::string &name, DWORD access, DWORD share, DWORD disposition, Role role,
                    Operation operation) {
    const HANDLE handle = ::CreateFileW(wide_from_utf8(name).c_str(), access, share, nullptr, disposition,
                                        FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE) host_error_stop(static_cast<int>(::GetLastError()), role, operation, name);
    // A folder refuses the open itself (access denied); a pipe or a
    // console would open but is no file.
    const DWORD type = ::GetFileType(handle);
    if (type != FILE_TYPE_DISK && type != FILE_TYPE_CHAR) {
        ::CloseHandle(handle);
        error_stop(code::access_denied, role, operation, name, report::not_a_regular_file);
    }
    return handle;
}

std::unique_ptr<HostFile> make(HANDLE handle, const std::string &name, Role role) {
    return std::make_unique<HostFile>(reinterpret_cast<std::intptr_t>(handle), name, role);
}

OVERLAPPED at_offset(std::uint64_t offset) {
    OVERLAPPED where{};
    where.Offset = static_cast<DWORD>(offset);
    where.OffsetHigh = static_cast<DWORD>(offset >> 32);
    return where;
}

// ReadFile and WriteFile at an offset move a synchronous handle's position
// too; read_at and write_at promise to leave it.
class KeptPosition {
  public:
    explicit KeptPosition(HANDLE handle) : handle_(handle) {
        ok_ = ::SetFilePointerEx(handle_, LARGE_INTEGER{}, &position_, FILE_CURRENT) != 0;
    }
    bool ok() const { return ok_; }
    bool restore() const { return ::SetFilePointerEx(handle_, position_, nullptr, FILE_BEGIN) != 0; }

  private:
    HANDLE handle_;
    LARGE_INTEGER position_{};
    bool ok_;
};

} // namespace

HostFile::~HostFile() {
    if (handle_ != closed) ::CloseHandle(handle_of(handle_));
}

std::unique_ptr<File> HostFile::open_existing(const std::string &name, Role role) {
    return make(open_checked(name, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                             OPEN_EXISTING, role, Operation::open),
                name, role);
}

std::unique_ptr<File> HostFile::create(const std::string &name, Role role) {
    return make(open_checked(name, GENERIC_WRITE, FILE_SHARE_READ, CREATE_ALWAYS, role, Operation::create), name,
                role);
}

// Shared for writing too, so that a second run gets as far as the lock and
// is refused by it; the lock, not the share mode, keeps the copy whole.
std::unique_ptr<HostFile> HostFile::open_for_update(const std::string &name, Role role) {
    return make(open_checked(name, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, OPEN_ALWAYS,
                             role, Operation::create),
                name, role);
}

void HostFile::fail(int host_error, Operation operation) const {
    host_error_stop(host_error, role(), operation, name());
}

std::size_t HostFile::read_some(std::uint8_t *buffer, std::size_t capacity) {
    DWORD got = 0;
    if (::ReadFile(handle_of(handle_), buffer, transfer_size(capacity), &got, nullptr)) return got;
    const DWORD failure = ::GetLastError();
    if (failure == ERROR_HANDLE_EOF || failure == ERROR_BROKEN_PIPE) return 0;
    fail(static_cast<int>(failure), Operation::read);
}

std::uint64_t HostFile::size() {
    LARGE_INTEGER size{};
    if (!::GetFileSizeEx(handle_of(handle_), &size)) fail(static_cast<int>(::GetLastError()), Operation::query);
    return static_cast<std::uint64_t>(size.QuadPart);
}

std::size_t HostFile::read_at(std::uint64_t offset, std::uint8_t *buffer, std::size_t capacity) {
    const HANDLE handle = handle_of(handle_);
    const KeptPosition kept(handle);
    if (!kept.ok()) fail(static_cast<int>(::GetLastError()), Operation::read);
    OVERLAPPED where = at_offset(offset);
    DWORD got = 0;
    if (!::ReadFile(handle, buffer, transfer_size(capacity), &got, &where)) {
        const DWORD failure = ::GetLastError();
        if (failure != ERROR_HANDLE_EOF) fail(static_cast<int>(failure), Operation::read);
        got = 0;
    }
    if (!kept.restore()) fail(static_cast<int>(::GetLastError()), Operation::read);
    return got;
}

void HostFile::write_all(const std::uint8_t *data, std::size_t length) {
    while (length > 0) {
        DWORD put = 0;
        if (!::WriteFile(handle_of(handle_), data, transfer_size(length), &put, nullptr))
            fail(static_cast<int>(::GetLastError()), Operation::write);
        if (put == 0)
            error_stop(code::short_write, role(), Operation::write, name(), report::nothing_could_be_written);
        data += put;
        length -= put;
    }
}

void HostFile::write_at(std::uint64_t offset, const std::uint8_t *data, std::size_t length) {
    const HANDLE handle = handle_of(handle_);
    const KeptPosition kept(handle);
    if (!kept.ok()) fail(static_cast<int>(::GetLastError()), Operation::write);
    while (length > 0) {
        OVERLAPPED where = at_offset(offset);
        DWORD put = 0;
        if (!::WriteFile(handle, data, transfer_size(length), &put, &where))
            fail(static_cast<int>(::GetLastError()), Operation::write);
        if (put == 0)
            error_stop(code::short_write, role(), Operation::write, name(), report::nothing_could_be_written);
        data += put;
        offset += put;
        length -= put;
    }
    if (!kept.restore()) fail(static_cast<int>(::GetLastError()), Operation::write);
}

// The copy stays in this process, block by block: no shell, no command
// line that a name could break.
// Windows copies between two open handles only through their reads and
// writes, so this host leaves the whole copy to the blocks.
void HostFile::copy_from(File &source) { copy_by_blocks(source, 0); }

// The copy goes through the program, as the walk reads it.
std::unique_ptr<program::Mirror> HostFile::mirror(File &, std::uint64_t) { return nullptr; }

void HostFile::truncate() {
    const HANDLE handle = handle_of(handle_);
    if (!::SetFilePointerEx(handle, LARGE_INTEGER{}, nullptr, FILE_BEGIN))
        fail(static_cast<int>(::GetLastError()), Operation::write);
    // A device has no length to cut.
    if (::GetFileType(handle) == FILE_TYPE_DISK && !::SetEndOfFile(handle))
        fail(static_cast<int>(::GetLastError()), Operation::write);
}

program::LockResult HostFile::try_lock() {
    // The whole of any length the file may grow to; the lock belongs to
    // this handle and ends when it is closed.
    OVERLAPPED whole{};
    if (::LockFileEx(handle_of(handle_), LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, MAXDWORD, MAXDWORD,
                     &whole))
        return program::LockResult::held;
    const DWORD failure = ::GetLastError();
    if (failure == ERROR_LOCK_VIOLATION || failure == ERROR_IO_PENDING) return program::LockResult::held_elsewhere;
    // A device, or a share whose server gives no locks.
    if (::GetFileType(handle_of(handle_)) == FILE_TYPE_CHAR || failure == ERROR_NOT_SUPPORTED ||
        failure == ERROR_INVALID_FUNCTION)
        return program::LockResult::not_supported;
    fail(static_cast<int>(failure), Operation::open);
}

bool identity_of(const std::string &name, BY_HANDLE_FILE_INFORMATION &info) {
    const HANDLE handle =
        ::CreateFileW(wide_from_utf8(name).c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                      nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (handle == INVALID_HANDLE_VALUE) return false;
    const bool known = ::GetFileInformationByHandle(handle, &info) != 0;
    ::CloseHandle(handle);
    return known;
}

bool same_identity(const BY_HANDLE_FILE_INFORMATION &one, const BY_HANDLE_FILE_INFORMATION &other) {
    return one.dwVolumeSerialNumber == other.dwVolumeSerialNumber && one.nFileIndexHigh == other.nFileIndexHigh &&
           one.nFileIndexLow == other.nFileIndexLow;
}

bool names_same_file(const std::string &one, const std::string &other) {
    BY_HANDLE_FILE_INFORMATION first{}, second{};
    return identity_of(one, first) && identity_of(other, second) && same_identity(first, second);
}

// The system's own judgement, as every call that opens a name makes it:
// the full name of a device name is "\\.\AUX".
std::string reserved_device_name(const std::string &name) {
    const std::wstring wide = wide_from_utf8(name);
    if (wide.rfind(L"\\\\.\\", 0) == 0 || wide.rfind(L"\\\\?\\", 0) == 0) return {};
    std::wstring full(MAX_PATH, L'\0');
    const DWORD length = ::GetFullPathNameW(wide.c_str(), static_cast<DWORD>(full.size()), full.data(), nullptr);
    if (length < 4 || length >= full.size() || full.compare(0, 4, L"\\\\.\\") != 0) return {};
    std::string device = utf8_from_wide(std::wstring_view(full).substr(4, length - 4));
    for (char &c : device) c = c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
    return device;
}

program::NameKind name_kind(const std::string &name) {
    // Device names (NUL, CON, nul.sb7 on older systems) open as character
    // devices, whatever folder they seem to be in.
    // The console answers only to a name opened for reading or writing.
    const std::wstring wide = wide_from_utf8(name);
    HANDLE handle = INVALID_HANDLE_VALUE;
    for (const DWORD access : {DWORD{0}, DWORD{GENERIC_WRITE}}) {
        handle = ::CreateFileW(wide.c_str(), access, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                               nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
        if (handle != INVALID_HANDLE_VALUE) break;
        if (::GetLastError() == ERROR_FILE_NOT_FOUND) return program::NameKind::absent;
    }
    if (handle == INVALID_HANDLE_VALUE) return program::NameKind::unknown;
    BY_HANDLE_FILE_INFORMATION info{};
    const bool disk_file = ::GetFileType(handle) == FILE_TYPE_DISK && ::GetFileInformationByHandle(handle, &info) &&
                           (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
    ::CloseHandle(handle);
    return disk_file ? program::NameKind::regular_file : program::NameKind::other;
}

namespace {

bool is_console(HANDLE handle) {
    DWORD mode = 0;
    return ::GetFileType(handle) == FILE_TYPE_CHAR && ::GetConsoleMode(handle, &mode) != 0;
}

// The console, opened by name, answers as a console; the null device does not.
bool names_console(const std::string &name) {
    const HANDLE handle = ::CreateFileW(wide_from_utf8(name).c_str(), GENERIC_READ | GENERIC_WRITE,
                                        FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0, nullptr);
    if (handle == INVALID_HANDLE_VALUE) return false;
    const bool console = is_console(handle);
    ::CloseHandle(handle);
    return console;
}

} // namespace

bool names_standard_stream(const std::string &name) {
    BY_HANDLE_FILE_INFORMATION named{};
    const bool named_known = identity_of(name, named);
    for (const DWORD stream : {STD_OUTPUT_HANDLE, STD_ERROR_HANDLE}) {
        const HANDLE handle = ::GetStdHandle(stream);
        if (handle == nullptr || handle == INVALID_HANDLE_VALUE) continue;
        BY_HANDLE_FILE_INFORMATION open_stream{};
        if (::GetFileType(handle) == FILE_TYPE_DISK && named_known &&
            ::GetFileInformationByHandle(handle, &open_stream) && same_identity(named, open_stream))
            return true;
        if (is_console(handle) && names_console(name)) return true;
    }
    return false;
}

bool names_link(const std::string &name) {
    const HANDLE handle =
        ::CreateFileW(wide_from_utf8(name).c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                      nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (handle == INVALID_HANDLE_VALUE) return false;
    FILE_ATTRIBUTE_TAG_INFO tag{};
    const bool link = ::GetFileInformationByHandleEx(handle, FileAttributeTagInfo, &tag, sizeof tag) &&
                      (tag.FileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0 &&
                      tag.ReparseTag == IO_REPARSE_TAG_SYMLINK;
    ::CloseHandle(handle);
    return link;
}

void remove_file(const std::string &name) noexcept {
    try {
        ::DeleteFileW(wide_from_utf8(name).c_str());
    } catch (...) {
        // A name that cannot be converted names no file this run made.
    }
}

void HostFile::close() {
    const HANDLE handle = handle_of(std::exchange(handle_, closed));
    if (!::CloseHandle(handle)) fail(static_cast<int>(::GetLastError()), Operation::close);
}

} // namespace host
