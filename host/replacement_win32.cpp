#include "host/console.hpp"
#include "host/file_identity_win32.hpp"
#include "host/host_error.hpp"
#include "host/host_file.hpp"
#include "host/path.hpp"
#include "host/signals.hpp"
#include "host/signals_win32.hpp"
#include "host/wide_text_win32.hpp"
#include "report/run_notes.hpp"
#include "report/stop_report.hpp"

#include <memory>
#include <optional>
#include <string>

namespace host {

using program::Operation;
using program::Placement;
using program::Role;

namespace {

// What NTFS, FAT and exFAT allow a file name, in UTF-16 units; a longer
// name would fail only when the finished file is renamed into place, so it
// is refused first.
constexpr std::size_t longest_name = 255;
constexpr const wchar_t *part_suffix = L".part";
constexpr std::size_t part_suffix_length = 5;
// Runs that open the temporary file just as another renames it into place
// look for it again; a few times are plenty.
constexpr int lock_attempts = 8;
// What the new file takes over from the one it replaces. Read-only is not
// among them: such a file refuses to be replaced, as it refuses writing.
constexpr DWORD kept_attributes =
    FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_ARCHIVE | FILE_ATTRIBUTE_NOT_CONTENT_INDEXED;
constexpr DWORD share_all = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;
// Windows 10's removal that takes the name at once, by its number: MinGW's
// headers name it only for a later version than any there is.
constexpr auto file_disposition_info_ex = static_cast<FILE_INFO_BY_HANDLE_CLASS>(21);

[[noreturn]] void stop(DWORD host_error, Role role, Operation operation, const std::string &name) {
    host_error_stop(static_cast<int>(host_error), role, operation, name);
}

std::wstring wide(const std::string &name) { return wide_from_utf8(name); }

// What a file system without the feature answers.
bool not_supported_here(DWORD failure) {
    return failure == ERROR_NOT_SUPPORTED || failure == ERROR_INVALID_FUNCTION ||
           failure == ERROR_INVALID_PARAMETER || failure == ERROR_CALL_NOT_IMPLEMENTED;
}

// The temporary file beside `target`, of a fixed name so that one a kill
// or a crash left behind is taken over by the next run; cut to fit a file
// name's length, never inside a character.
std::string part_name_for(const std::string &target) {
    const std::size_t start = file_name_start(target);
    std::wstring name = L"." + wide(target.substr(start));
    if (name.size() + part_suffix_length > longest_name) {
        name.resize(longest_name - part_suffix_length);
        if (IS_HIGH_SURROGATE(name.back())) name.pop_back();
    }
    return target.substr(0, start) + utf8_from_wide(name + part_suffix);
}

// The folder that holds `target`, as a name that opens it: "fw\." for
// "fw\rom.bin", "." for "rom.bin", "C:." for the drive's current folder.
std::string folder_of(const std::string &target) { return target.substr(0, file_name_start(target)) + "."; }

HANDLE open_with(const std::string &name, DWORD access, DWORD flags) {
    return ::CreateFileW(wide(name).c_str(), access, share_all, nullptr, OPEN_EXISTING,
                         FILE_FLAG_BACKUP_SEMANTICS | flags, nullptr);
}

bool is_symbolic_link(const std::string &name) {
    const HANDLE handle = open_with(name, 0, FILE_FLAG_OPEN_REPARSE_POINT);
    if (handle == INVALID_HANDLE_VALUE) return false;
    FILE_ATTRIBUTE_TAG_INFO tag{};
    const bool link = ::GetFileInformationByHandleEx(handle, FileAttributeTagInfo, &tag, sizeof tag) &&
                      (tag.FileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0 &&
                      tag.ReparseTag == IO_REPARSE_TAG_SYMLINK;
    ::CloseHandle(handle);
    return link;
}

// The name a link leads to, in the plain form the other calls take; none
// when it leads to nothing.
std::optional<std::string> link_target(const std::string &name, Role role) {
    const HANDLE handle = open_with(name, 0, 0);
    if (handle == INVALID_HANDLE_VALUE) return std::nullopt;
    std::wstring path(MAX_PATH, L'\0');
    DWORD length = 0;
    for (;;) {
        length = ::GetFinalPathNameByHandleW(handle, path.data(), static_cast<DWORD>(path.size()), 0);
        if (length < path.size()) break;
        path.resize(length);
    }
    const DWORD failure = ::GetLastError();
    ::CloseHandle(handle);
    if (length == 0) stop(failure, role, Operation::create, name);
    path.resize(length);
    // "\\?\C:\..." and "\\?\UNC\server\..." as the user would write them.
    if (path.compare(0, 8, L"\\\\?\\UNC\\") == 0) return "\\\\" + utf8_from_wide(path.substr(8));
    if (path.compare(0, 4, L"\\\\?\\") == 0) return utf8_from_wide(path.substr(4));
    return utf8_from_wide(path);
}

// What a run writing `name` would do, as far as the names, attributes and
// access checks tell before anything is written: the same checks for a
// real run and a dry one.
struct Plan {
    std::string target; // `name`, or the file a link there leads to
    bool exists = false;
    bool regular = false; // otherwise a device: written in place, never renamed over
    Placement placement = Placement::beside;
};

// What stands at a name: a device opens only when asked for access, as the
// console does.
HANDLE open_what_stands(const std::string &name, DWORD &failure) {
    HANDLE handle = INVALID_HANDLE_VALUE;
    for (const DWORD access : {DWORD{0}, DWORD{GENERIC_WRITE}}) {
        handle = open_with(name, access, 0);
        if (handle != INVALID_HANDLE_VALUE) return handle;
        failure = ::GetLastError();
        if (failure == ERROR_FILE_NOT_FOUND) break;
    }
    return handle;
}

// The attributes of the file at `name`, if a file is there.
std::optional<DWORD> file_attributes(const std::string &name) {
    const HANDLE handle = open_with(name, 0, 0);
    if (handle == INVALID_HANDLE_VALUE) return std::nullopt;
    BY_HANDLE_FILE_INFORMATION info{};
    const bool file = ::GetFileType(handle) == FILE_TYPE_DISK && ::GetFileInformationByHandle(handle, &info) &&
                      (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
    ::CloseHandle(handle);
    if (!file) return std::nullopt;
    return info.dwFileAttributes;
}

bool may_write_file(const std::string &name) {
    const HANDLE handle = open_with(name, GENERIC_WRITE, 0);
    if (handle == INVALID_HANDLE_VALUE) return false;
    ::CloseHandle(handle);
    return true;
}

Plan plan_for(const std::string &name, Role role, program::Replaced what) {
    Plan plan;
    plan.target = name;
    // A backup replaces a link at its name, wherever that leads, so only its
    // folder counts. A file written through a link replaces the file the
    // link leads to, as an edit through the link would change it; a link
    // that leads nowhere would make a file wherever it points, so it is
    // refused.
    const bool link = is_symbolic_link(name);
    const bool link_replaced = link && what == program::Replaced::backup;
    if (link && !link_replaced) {
        const std::optional<std::string> target = link_target(name, role);
        if (!target)
            program::error_stop(program::code::access_denied, role, Operation::create, name,
                                report::link_leads_nowhere);
        plan.target = *target;
    }
    if (wide(plan.target.substr(file_name_start(plan.target))).size() > longest_name)
        stop(ERROR_FILENAME_EXCED_RANGE, role, Operation::create, name);
    DWORD failure = ERROR_FILE_NOT_FOUND;
    const HANDLE handle = link_replaced ? INVALID_HANDLE_VALUE : open_what_stands(plan.target, failure);
    if (handle != INVALID_HANDLE_VALUE) {
        BY_HANDLE_FILE_INFORMATION info{};
        plan.exists = true;
        plan.regular = ::GetFileType(handle) == FILE_TYPE_DISK;
        const bool known = !plan.regular || ::GetFileInformationByHandle(handle, &info);
        failure = ::GetLastError();
        ::CloseHandle(handle);
        if (!known) stop(failure, role, Operation::create, name);
        if (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
            program::error_stop(program::code::access_denied, role, Operation::create, name,
                                report::is_a_directory);
        // A read-only file refuses to be replaced, as it refuses writing.
        if (info.dwFileAttributes & FILE_ATTRIBUTE_READONLY)
            stop(ERROR_ACCESS_DENIED, role, Operation::create, name);
    } else if (failure != ERROR_FILE_NOT_FOUND) {
        stop(failure, role, Operation::create, name);
    }
    // A backup is renamed into place, which a device at its name refuses.
    if (what == program::Replaced::backup && plan.exists && !plan.regular)
        program::error_stop(program::code::access_denied, role, Operation::create, name,
                            report::not_a_regular_file);
    if (plan.exists && !plan.regular) {
        plan.placement = Placement::in_place;
        return plan;
    }
    // The access check Windows makes of a file made in the folder, made
    // without making one. A folder that may not be written, with a file in
    // it that may: the file is written in place.
    const HANDLE folder = open_with(folder_of(plan.target), FILE_ADD_FILE, 0);
    if (folder == INVALID_HANDLE_VALUE) {
        failure = ::GetLastError();
        if (failure != ERROR_ACCESS_DENIED || !plan.exists) stop(failure, role, Operation::create, name);
        plan.placement = Placement::in_place;
    } else {
        BY_HANDLE_FILE_INFORMATION info{};
        const bool is_folder =
            ::GetFileInformationByHandle(folder, &info) && (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
        ::CloseHandle(folder);
        if (!is_folder) stop(ERROR_DIRECTORY, role, Operation::create, name);
    }
    // A file that may not be written is not replaced either, nor one that
    // another program holds open without letting others write it or rename
    // over it: the rename into place would be refused.
    if (plan.exists) {
        const HANDLE file =
            open_with(plan.target, plan.placement == Placement::beside ? GENERIC_WRITE | DELETE : GENERIC_WRITE, 0);
        if (file == INVALID_HANDLE_VALUE) stop(::GetLastError(), role, Operation::create, name);
        ::CloseHandle(file);
    }
    return plan;
}

// Only once the lock is held does it count that the name still leads to
// the file opened: another run may have put it in place meanwhile.
bool still_named(HANDLE handle, const std::string &name) {
    BY_HANDLE_FILE_INFORMATION opened{}, named{};
    return ::GetFileInformationByHandle(handle, &opened) && identity_of(name, named) &&
           same_identity(opened, named);
}

struct Part {
    HANDLE handle;
    bool made; // by this run, not taken over
};

// Hidden, since a leading dot hides nothing here; shared in every way, so
// that a second run gets as far as the lock and is refused by it, and so
// that the rename into place passes this handle; the handle may remove it.
// A link planted at the temporary name is opened, not followed, and
// refused.
Part open_part(const std::string &part, Role role, const std::string &name) {
    const HANDLE handle =
        ::CreateFileW(wide(part).c_str(), GENERIC_READ | GENERIC_WRITE | DELETE, share_all, nullptr, OPEN_ALWAYS,
                      FILE_ATTRIBUTE_HIDDEN | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (handle == INVALID_HANDLE_VALUE) return {handle, false};
    const bool made = ::GetLastError() != ERROR_ALREADY_EXISTS;
    FILE_ATTRIBUTE_TAG_INFO tag{};
    if (::GetFileInformationByHandleEx(handle, FileAttributeTagInfo, &tag, sizeof tag) &&
        (tag.FileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0 && IsReparseTagNameSurrogate(tag.ReparseTag)) {
        ::CloseHandle(handle);
        stop(ERROR_CANT_RESOLVE_FILENAME, role, Operation::create, name);
    }
    return {handle, made};
}

// Removes the file while the handle still holds its lock, so that no other
// run takes it over meanwhile: the name at once where the file system can
// do so, else when the handle closes.
bool remove_through(HANDLE handle) {
    FILE_DISPOSITION_INFO_EX at_once{FILE_DISPOSITION_FLAG_DELETE | FILE_DISPOSITION_FLAG_POSIX_SEMANTICS};
    if (::SetFileInformationByHandle(handle, file_disposition_info_ex, &at_once, sizeof at_once)) return true;
    FILE_DISPOSITION_INFO on_close{TRUE};
    return ::SetFileInformationByHandle(handle, FileDispositionInfo, &on_close, sizeof on_close) != 0;
}

// `from` copied whole into the new file `to`, for a backup where the file
// system makes no links.
void copy_whole(const std::string &from, const std::string &to, Role role, const std::string &name) {
    const std::unique_ptr<program::File> source = HostFile::open_existing(from, role);
    const HANDLE handle = ::CreateFileW(wide(to).c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_DELETE,
                                        nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE) stop(::GetLastError(), role, Operation::put_in_place, name);
    HostFile copy(reinterpret_cast<std::intptr_t>(handle), to, role);
    try {
        copy.copy_from(*source);
        copy.close();
    } catch (...) {
        ::DeleteFileW(wide(to).c_str());
        throw;
    }
}

class WindowsReplacement final : public program::Replacement {
  public:
    WindowsReplacement(std::unique_ptr<HostFile> file, const std::string &name, Role role, Plan plan,
                       std::string part)
        : file_(std::move(file)), name_(name), role_(role), plan_(std::move(plan)), part_(std::move(part)) {
        if (plan_.placement == Placement::beside)
            clean_up_on_signal(part_,
                               standard_error_line(name_, file_attributes(plan_.target) ? report::stands_as_it_was()
                                                                                        : report::not_written()));
    }
    ~WindowsReplacement() override {
        if (plan_.placement != Placement::beside || placed_) return;
        no_clean_up_on_signal();
        const bool removed = remove_through(handle());
        file_.reset();
        if (!removed) ::DeleteFileW(wide(part_).c_str());
    }
    WindowsReplacement(const WindowsReplacement &) = delete;
    WindowsReplacement &operator=(const WindowsReplacement &) = delete;

    program::File &file() override { return *file_; }
    Placement placement() const override { return plan_.placement; }

    void put_in_place(const std::optional<std::string> &backup) override {
        if (plan_.placement == Placement::in_place) return;
        // What stands at the name now, under the lock: another run may have
        // put its file there since this one looked.
        const std::optional<DWORD> earlier = file_attributes(plan_.target);
        if (backup && earlier) keep_as(*backup);
        give_earlier_attributes(earlier);
        // A close of the console meanwhile finds the file either still
        // beside its name, and removes it, or in place, and leaves it.
        const CleanUpHeldOff held_off;
        if (!::MoveFileExW(wide(part_).c_str(), wide(plan_.target).c_str(), MOVEFILE_REPLACE_EXISTING)) {
            const DWORD failure = ::GetLastError();
            // The file's mode and its folder's were judged before it was
            // written: a refusal now is another program's open handle.
            if (failure == ERROR_ACCESS_DENIED && earlier)
                program::error_stop(program::code::access_denied, role_, Operation::put_in_place, name_,
                                    host_error_text(static_cast<int>(failure)) + report::close_the_holder);
            stop(failure, role_, Operation::put_in_place, name_);
        }
        placed_ = true;
        no_clean_up_on_signal();
    }

  private:
    HANDLE handle() const { return reinterpret_cast<HANDLE>(file_->handle()); }

    // The earlier file's attributes, or a new file's; never the temporary
    // file's hidden one.
    void give_earlier_attributes(const std::optional<DWORD> &earlier) {
        FILE_BASIC_INFO basic{}; // times of 0 stay as they are
        basic.FileAttributes = earlier ? *earlier & kept_attributes : FILE_ATTRIBUTE_ARCHIVE;
        if (basic.FileAttributes == 0) basic.FileAttributes = FILE_ATTRIBUTE_NORMAL;
        if (!::SetFileInformationByHandle(handle(), FileBasicInfo, &basic, sizeof basic)) {
            const DWORD failure = ::GetLastError();
            if (!not_supported_here(failure)) stop(failure, role_, Operation::put_in_place, name_);
        }
    }

    // What stands at the name becomes `backup` in one step: a link to it
    // under a temporary name, renamed over whatever `backup` is, a link
    // there included.
    void keep_as(const std::string &backup) {
        const std::string staging = part_name_for(backup);
        ::DeleteFileW(wide(staging).c_str());
        if (!::CreateHardLinkW(wide(staging).c_str(), wide(plan_.target).c_str(), nullptr)) {
            const DWORD failure = ::GetLastError();
            // FAT, another volume, a share without links, or a file with
            // as many links as it may have.
            if (!not_supported_here(failure) && failure != ERROR_NOT_SAME_DEVICE && failure != ERROR_TOO_MANY_LINKS)
                stop(failure, role_, Operation::put_in_place, backup);
            copy_whole(plan_.target, staging, role_, backup);
        }
        if (!::MoveFileExW(wide(staging).c_str(), wide(backup).c_str(), MOVEFILE_REPLACE_EXISTING)) {
            const DWORD failure = ::GetLastError();
            ::DeleteFileW(wide(staging).c_str());
            stop(failure, role_, Operation::put_in_place, backup);
        }
    }

    std::unique_ptr<HostFile> file_;
    std::string name_;
    Role role_;
    Plan plan_;
    std::string part_;
    bool placed_ = false;
};

} // namespace

void check_replaceable(const std::string &name, Role role, program::Replaced what) { plan_for(name, role, what); }

program::ReplacementStart start_replacement(const std::string &name, Role role) {
    Plan plan = plan_for(name, role, program::Replaced::file);
    if (plan.placement == Placement::beside) {
        const std::string part = part_name_for(plan.target);
        for (int attempt = 0; attempt < lock_attempts; ++attempt) {
            const auto [handle, made] = open_part(part, role, name);
            if (handle == INVALID_HANDLE_VALUE) {
                const DWORD failure = ::GetLastError();
                // Refused by the folder after all, with nothing at the
                // temporary name (its access check passed, as Wine passes
                // it for a folder whose mode forbids writing): the file
                // itself may still be written.
                if (failure == ERROR_ACCESS_DENIED && plan.exists &&
                    ::GetFileAttributesW(wide(part).c_str()) == INVALID_FILE_ATTRIBUTES &&
                    ::GetLastError() == ERROR_FILE_NOT_FOUND && may_write_file(plan.target)) {
                    plan.placement = Placement::in_place;
                    break;
                }
                stop(failure, role, Operation::create, name);
            }
            auto file = std::make_unique<HostFile>(reinterpret_cast<std::intptr_t>(handle), name, role);
            const program::LockResult lock = [&, made = made, handle = handle] {
                try {
                    return file->try_lock();
                } catch (...) {
                    // A temporary file this run made goes with it; one
                    // another run's kill left stays for the next.
                    if (made) remove_through(handle);
                    throw;
                }
            }();
            if (lock == program::LockResult::held_elsewhere) return {lock, nullptr};
            if (!still_named(handle, part)) continue;
            // A temporary file that an earlier run left is taken over.
            if (!made) file->truncate();
            return {lock, std::make_unique<WindowsReplacement>(std::move(file), name, role, plan, part)};
        }
        if (plan.placement == Placement::beside) return {program::LockResult::held_elsewhere, nullptr};
    }
    // In place: the file itself, opened without cutting it, so that a run
    // that finds it locked changes nothing; its writer cuts it.
    std::unique_ptr<HostFile> file = HostFile::open_for_update(name, role);
    const program::LockResult lock = plan.regular ? file->try_lock() : program::LockResult::held;
    if (lock == program::LockResult::held_elsewhere) return {lock, nullptr};
    return {lock, std::make_unique<WindowsReplacement>(std::move(file), name, role, plan, "")};
}

bool names_link(const std::string &name) { return is_symbolic_link(name); }

} // namespace host
