#include "host/console.hpp"
#include "host/host_error.hpp"
#include "host/host_file.hpp"
#include "host/signals.hpp"
#include "host/signals_posix.hpp"
#include "report/run_notes.hpp"
#include "report/stop_report.hpp"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <optional>
#include <string>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace host {

using program::Operation;
using program::Placement;
using program::Role;

namespace {

// What most file systems allow a file name; a longer name would fail only
// when the finished file is renamed into place, so it is refused first.
constexpr std::size_t longest_name = NAME_MAX;
constexpr const char *part_suffix = ".part";
// Runs that open the temporary file just as another renames it into place
// look for it again; a few times are plenty.
constexpr int lock_attempts = 8;

std::string folder_of(const std::string &path) {
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? "." : path.substr(0, slash == 0 ? 1 : slash);
}

std::string file_name_of(const std::string &path) {
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// The temporary file beside `target`: hidden, and of a fixed name, so that
// one that a kill or a crash left behind is taken over by the next run;
// cut to fit a file name's length.
std::string part_name_for(const std::string &target) {
    std::string name = "." + file_name_of(target);
    if (name.size() + std::strlen(part_suffix) > longest_name) name.resize(longest_name - std::strlen(part_suffix));
    const std::size_t slash = target.rfind('/');
    return (slash == std::string::npos ? "" : target.substr(0, slash + 1)) + name + part_suffix;
}

[[noreturn]] void stop(int host_error, Role role, Operation operation, const std::string &name) {
    host_error_stop(host_error, role, operation, name);
}

bool is_symbolic_link(const std::string &name) {
    struct stat info {};
    return ::lstat(name.c_str(), &info) == 0 && S_ISLNK(info.st_mode);
}

// What a run writing `name` would do, as far as the names and modes tell
// before anything is written: the same checks for a real run and a dry one.
struct Plan {
    std::string target; // `name`, or the file a link there leads to
    bool exists = false;
    bool regular = false; // otherwise a device: written in place, never renamed over
    Placement placement = Placement::beside;
};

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
        char resolved[PATH_MAX];
        if (!::realpath(name.c_str(), resolved))
            program::error_stop(program::code::access_denied, role, Operation::create, name,
                                report::link_leads_nowhere);
        plan.target = resolved;
    }
    if (file_name_of(plan.target).size() > longest_name) stop(ENAMETOOLONG, role, Operation::create, name);
    struct stat info {};
    if (!link_replaced && ::stat(plan.target.c_str(), &info) == 0) {
        if (S_ISDIR(info.st_mode))
            program::error_stop(program::code::access_denied, role, Operation::create, name,
                                report::is_a_directory);
        plan.exists = true;
        plan.regular = S_ISREG(info.st_mode);
    } else if (!link_replaced && errno != ENOENT) {
        stop(errno, role, Operation::create, name);
    }
    // A backup is renamed into place, which a device at its name refuses.
    if (what == program::Replaced::backup && plan.exists && !plan.regular)
        program::error_stop(program::code::access_denied, role, Operation::create, name,
                            report::not_a_regular_file);
    if (plan.exists && !plan.regular) {
        plan.placement = Placement::in_place;
        return plan;
    }
    // A file that may not be written is not replaced either, though its
    // folder would let a rename do it.
    if (plan.exists && ::access(plan.target.c_str(), W_OK) != 0) stop(errno, role, Operation::create, name);
    const std::string folder = folder_of(plan.target);
    struct stat folder_info {};
    if (::stat(folder.c_str(), &folder_info) != 0) stop(errno, role, Operation::create, name);
    if (!S_ISDIR(folder_info.st_mode)) stop(ENOTDIR, role, Operation::create, name);
    if (::access(folder.c_str(), W_OK) == 0) return plan;
    // A folder that may not be written, with a file in it that may: the
    // file is written in place.
    if (plan.exists) {
        plan.placement = Placement::in_place;
        return plan;
    }
    stop(errno, role, Operation::create, name);
}

// Only once the lock is held does it count that the name still leads to
// the file opened: another run may have put it in place meanwhile.
bool still_named(int fd, const std::string &name) {
    struct stat opened {
    }, named{};
    return ::fstat(fd, &opened) == 0 && ::lstat(name.c_str(), &named) == 0 && opened.st_dev == named.st_dev &&
           opened.st_ino == named.st_ino;
}

struct Part {
    int fd;
    bool made; // by this run, not taken over
};

Part open_part(const std::string &part) {
    // A link planted at the temporary name is not followed.
    for (;;) {
        int fd = ::open(part.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
        if (fd >= 0) return {fd, true};
        if (errno == EINTR) continue;
        if (errno != EEXIST) return {-1, false};
        fd = ::open(part.c_str(), O_RDWR | O_NOFOLLOW | O_CLOEXEC);
        if (fd >= 0) return {fd, false};
        // Removed between the two opens: made afresh.
        if (errno != ENOENT && errno != EINTR) return {-1, false};
    }
}

// `from` copied whole into the new file `to`, for a backup where the file
// system makes no links.
void copy_whole(const std::string &from, const std::string &to, Role role, const std::string &name) {
    const std::unique_ptr<program::File> source = HostFile::open_existing(from, role);
    int fd;
    do fd = ::open(to.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    while (fd < 0 && errno == EINTR);
    if (fd < 0) stop(errno, role, Operation::put_in_place, name);
    HostFile copy(fd, to, role);
    try {
        copy.copy_from(*source);
        copy.close();
    } catch (...) {
        ::unlink(to.c_str());
        throw;
    }
}

// The mode of the regular file at `target`, if one is there.
std::optional<mode_t> file_mode_at(const std::string &target) {
    struct stat info {};
    if (::stat(target.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) return std::nullopt;
    return info.st_mode & 07777;
}

// What a signal that ends the run while the temporary file is written
// says, once it has removed that file.
std::string given_up_line(const std::string &name, const std::string &target) {
    return standard_error_line(name, file_mode_at(target) ? report::stands_as_it_was() : report::not_written());
}

class PosixReplacement final : public program::Replacement {
  public:
    PosixReplacement(std::unique_ptr<HostFile> file, const std::string &name, Role role, Plan plan,
                     std::string part)
        : file_(std::move(file)), name_(name), role_(role), plan_(std::move(plan)), part_(std::move(part)) {
        if (plan_.placement == Placement::beside) clean_up_on_signal(part_, given_up_line(name_, plan_.target));
    }
    ~PosixReplacement() override {
        if (plan_.placement == Placement::beside && !placed_) {
            ::unlink(part_.c_str());
            no_clean_up_on_signal();
        }
    }
    PosixReplacement(const PosixReplacement &) = delete;
    PosixReplacement &operator=(const PosixReplacement &) = delete;

    program::File &file() override { return *file_; }
    Placement placement() const override { return plan_.placement; }

    void put_in_place(const std::optional<std::string> &backup) override {
        if (plan_.placement == Placement::in_place) return;
        // What stands at the name now, under the lock: another run may have
        // put its file there since this one looked.
        const std::optional<mode_t> earlier = earlier_file();
        if (backup && earlier) keep_as(*backup);
        // The new file keeps the earlier one's mode.
        if (earlier && ::fchmod(static_cast<int>(file_->handle()), *earlier) != 0 && errno != EPERM)
            stop(errno, role_, Operation::put_in_place, name_);
        if (::rename(part_.c_str(), plan_.target.c_str()) != 0) stop(errno, role_, Operation::put_in_place, name_);
        placed_ = true;
        no_clean_up_on_signal();
    }

  private:
    // The mode of the file at the name, if one is there.
    std::optional<mode_t> earlier_file() const { return file_mode_at(plan_.target); }

    // What stands at the name becomes `backup` in one step: a link to it
    // under a temporary name, renamed over whatever `backup` is, a link
    // there included.
    void keep_as(const std::string &backup) {
        const std::string staging = part_name_for(backup);
        ::unlink(staging.c_str());
        if (::link(plan_.target.c_str(), staging.c_str()) != 0) {
            if (errno != EPERM && errno != EXDEV && errno != EMLINK && errno != ENOTSUP && errno != EOPNOTSUPP &&
                errno != ENOSYS)
                stop(errno, role_, Operation::put_in_place, backup);
            copy_whole(plan_.target, staging, role_, backup);
        }
        if (::rename(staging.c_str(), backup.c_str()) != 0) {
            const int failure = errno;
            ::unlink(staging.c_str());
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
            std::optional<EndingSignalsHeld> held{std::in_place};
            const auto [fd, made] = open_part(part);
            if (fd < 0) {
                const int failure = errno;
                // Refused for its mode after all (a folder whose access
                // lists deny it): the file itself may still be written.
                if ((failure == EACCES || failure == EPERM) && plan.exists &&
                    ::access(plan.target.c_str(), W_OK) == 0) {
                    plan.placement = Placement::in_place;
                    break;
                }
                stop(failure, role, Operation::create, name);
            }
            auto file = std::make_unique<HostFile>(fd, name, role);
            // A temporary file this run made goes with it, also at a signal
            // before the lock; one another run's kill left stays for the next.
            if (made) clean_up_on_signal(part, given_up_line(name, plan.target));
            held.reset();
            const program::LockResult lock = [&, made = made] {
                try {
                    return file->try_lock();
                } catch (...) {
                    if (made) {
                        ::unlink(part.c_str());
                        no_clean_up_on_signal();
                    }
                    throw;
                }
            }();
            if (lock == program::LockResult::held_elsewhere || !still_named(fd, part)) no_clean_up_on_signal();
            if (lock == program::LockResult::held_elsewhere) return {lock, nullptr};
            if (!still_named(fd, part)) continue;
            // A temporary file that an earlier run left is taken over. Only
            // such a one is cut: ext4 flushes a file cut to empty and written
            // again when it is closed, which costs a fresh file's run dearly.
            if (!made) file->truncate();
            return {lock, std::make_unique<PosixReplacement>(std::move(file), name, role, plan, part)};
        }
        if (plan.placement == Placement::beside) return {program::LockResult::held_elsewhere, nullptr};
    }
    // In place: the file itself, opened without cutting it, so that a run
    // that finds it locked changes nothing; its writer cuts it.
    std::unique_ptr<HostFile> file = HostFile::open_for_update(name, role);
    const program::LockResult lock = plan.regular ? file->try_lock() : program::LockResult::held;
    if (lock == program::LockResult::held_elsewhere) return {lock, nullptr};
    return {lock, std::make_unique<PosixReplacement>(std::move(file), name, role, plan, "")};
}

bool names_link(const std::string &name) { return is_symbolic_link(name); }

} // namespace host
