#pragma once
// The one order in which every run puts a file in place, whatever the host:
// the lock taken on a temporary file beside the name, the earlier file
// judged under that lock, the new file written, the earlier one kept as
// the backup, the rename, what is left removed; and what each name then
// holds, as facts for report/ to word. The host gives the system calls
// (program::FileSystem) and the signals (program::Breaks); the order and
// its checks are written here once.
//
// Where Windows cannot do as POSIX does, the order takes the stricter
// way on every host: the earlier file is closed before the rename, since
// Windows refuses to rename over a file that is open, and a refusal that
// only another program's open handle explains names that program.
#include "program/breaks.hpp"
#include "program/file_system.hpp"

#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace replacement {

// What a run writing `name` would do, as far as the names and modes tell
// before anything is written: the same checks for a real run and a dry one.
struct Plan {
    std::string target; // `name`, or the file a link there leads to
    bool exists = false;
    bool regular = false; // otherwise a device: written in place, never renamed over
    program::Placement placement = program::Placement::beside;
};

// The plan, or the error stop a run writing `name` would end in where the
// name, its folder or their modes forbid it; what only writing shows (a
// full disk, another run's lock) is not looked for.
Plan plan(program::FileSystem &files, const std::string &name, program::Role role, program::Replaced what);

// A file written to take the place of whatever stands at a name. Given up
// (destroyed before put_in_place: an error stop, a break), it is removed,
// and what stood at the name stays as it was.
class Replacement {
  public:
    // Beside the name, `judged` is what stood at the name when the lock was
    // taken.
    Replacement(program::FileSystem &files, program::Breaks &breaks, std::string name, program::Role role,
                Plan plan, std::unique_ptr<program::File> file, std::string temporary,
                std::optional<program::FileIdentity> judged);
    ~Replacement();
    Replacement(const Replacement &) = delete;
    Replacement &operator=(const Replacement &) = delete;

    const Plan &planned() const { return plan_; }
    // The file that stands at the name under the lock, open for reading;
    // null where there is none. Written in place: the file itself.
    program::File *earlier();
    // The backup that the earlier file becomes when the new one takes the
    // name. Checked now, so that a name it cannot go to stops the run
    // before anything is written; a file written in place is copied there
    // now, before it is cut.
    void keep_earlier_as(const std::string &backup);
    // The file to write; written in place, the file itself, cut to empty
    // at the first call.
    program::File &writer();
    // Takes the name, as long as it still holds the file judged under the
    // lock: the earlier file becomes the backup where one is asked for and
    // it differs from the new one, then the new file is renamed over the
    // name. `tell` hears what the names hold then, before any ending
    // signal may come; what it returns is the same.
    program::Placed put_in_place(const std::function<void(const program::Placed &)> &tell);
    // What the name holds if the run stops now; none for a device, which
    // keeps nothing to tell of.
    std::optional<program::NameHolds> left() const;

  private:
    enum class State { writing, given_up, placed };
    struct Staged {
        program::BackupHolds holds;
        bool staged = false; // under the temporary name, to be renamed to the backup's
    };
    void give_up() noexcept;
    Staged make_backup(const std::string &backup);
    [[noreturn]] void stop(const program::CallFailure &failure, const std::string &subject);

    program::FileSystem &files_;
    program::Breaks &breaks_;
    std::string name_;
    program::Role role_;
    Plan plan_;
    std::unique_ptr<program::File> file_;
    std::string temporary_;
    State state_ = State::writing;
    // What stood at the target when the lock was taken, and the earlier
    // file opened there, once asked for.
    std::optional<program::FileIdentity> judged_;
    std::unique_ptr<program::File> earlier_;
    std::optional<std::string> backup_;
    program::BackupHolds backup_made_; // in place: made before the file was cut
    bool cut_ = false;
};

struct Started {
    program::LockResult lock;
    // Empty when another run holds the lock: then nothing was touched.
    std::unique_ptr<Replacement> replacement;
};

// A file to take `name`'s place, under a lock that lets one run at a time
// write it: beside the name where its folder may be written, else into the
// file itself. Any failure other than another run's lock is an error stop,
// with nothing changed.
Started start(program::FileSystem &files, program::Breaks &breaks, const std::string &name, program::Role role);

} // namespace replacement
