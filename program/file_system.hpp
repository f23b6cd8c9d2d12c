#pragma once
// The programs' one door to files. The host's own file system stands
// behind it in the programs; tests and fuzz targets hand in files that live
// in memory, so a whole run can be driven without touching a disk. Every
// failure is an error stop naming the file's role, so callers never test
// results.

#include "program/error_stop.hpp"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace program {

struct FoundFile {
    std::string name; // as the folder holds it, without the folder
    std::string path; // the folder and that name, to open it by
    // The other files a pattern matches, in the order the first is taken
    // by: the first few of them by name, and how many there are in all.
    static constexpr std::size_t others_listed = 4;
    std::vector<std::string> other_matches = {};
    std::size_t other_match_count = 0;
};

// Why a folder search found nothing, as facts: report/ words them.
struct SearchMiss {
    enum class Kind {
        no_name,
        folder_not_file,      // the argument ends in a separator
        not_ordinary_file,    // the name stands for a folder or a device
        reserved_for_device,  // a name the host keeps for the device `reason`
        lookup_failed,        // the name could not be looked up: `reason`
        nothing_of_that_name, // in `folder`
        folder_unsearchable,  // `folder` cannot be listed: `reason`
        only_folders_match,   // folders or devices
        only_unlisted_match,  // folders, devices, hidden or system files
        nothing_matches,      // in `folder`
    };
    SearchMiss(Kind kind, std::string folder, std::string reason)
        : kind(kind), folder(std::move(folder)), reason(std::move(reason)) {}

    Kind kind;
    std::string folder; // as given, empty for the current folder
    std::string reason; // the system's own words, where it gave any
    // A nothing_of_that_name where the folder holds a file whose name
    // differs from the one given only in the case of its letters: that
    // name, with the folder part as given.
    std::string differs_in_case;
};

// What a name stands for, as far as a program may write a file there.
enum class NameKind {
    absent,       // nothing of that name yet
    regular_file, // a file that reads back what was written to it
    other,        // a device, a pipe, a socket or a folder
    unknown,      // the name could not be looked up; opening it tells why
};

// How a lock request ended.
enum class LockResult {
    held,           // this run holds the lock until the file is closed
    held_elsewhere, // another run holds it
    not_supported,  // the file system gives no locks for this file
};

// A copy of one file into another that the host's kernel makes at the
// same offsets, a little ahead of a reader of the copy (File::mirror).
class Mirror {
  public:
    virtual ~Mirror() = default;
    // Waits until the copy holds the source's bytes up to `end`, or all of
    // them where the source ends first, and returns how far it then holds
    // them. A failure of the copy or of a write is an error stop of the
    // copy's file, at this call or the next.
    virtual std::uint64_t reach(std::uint64_t end) = 0;
    // Writes over bytes that the copy holds already, in order with the
    // kernel's copy, which may still be under way.
    virtual void write_at(std::uint64_t offset, const std::uint8_t *bytes, std::size_t length) = 0;
    // Waits for every write and for the copy's end.
    virtual void finish() = 0;
};

class File {
  public:
    File(std::string name, Role role) : name_(std::move(name)), role_(role) {}
    virtual ~File() = default;
    File(const File &) = delete;
    File &operator=(const File &) = delete;

    // Up to `capacity` bytes from the current position; 0 only at the end.
    virtual std::size_t read_some(std::uint8_t *buffer, std::size_t capacity) = 0;
    // The same from `offset`; the current position stays where it is.
    virtual std::size_t read_at(std::uint64_t offset, std::uint8_t *buffer, std::size_t capacity) = 0;
    virtual std::uint64_t size() = 0;
    virtual void write_all(const std::uint8_t *data, std::size_t length) = 0;
    virtual void write_at(std::uint64_t offset, const std::uint8_t *data, std::size_t length) = 0;
    // Appends everything `source` holds, from its start. A host file lets
    // the kernel copy where it can and leaves the rest to copy_by_blocks.
    virtual void copy_from(File &source) { copy_by_blocks(source, 0); }
    // Starts the host's kernel copying all that `source` holds into this
    // file, which is empty, at the same offsets, never more than `lead`
    // bytes past the end last asked of it: what no reader has asked for
    // yet is copied as it then stands. Null, with nothing copied, where
    // the host cannot.
    virtual std::unique_ptr<Mirror> mirror(File &source, std::uint64_t lead);
    // Cuts the file to empty and puts the position at its start.
    virtual void truncate() = 0;
    virtual void close() = 0;

    // Up to `length` bytes from the current position, fewer only where the
    // file ends; the count read.
    std::size_t read_fully(std::uint8_t *buffer, std::size_t length);

    const std::string &name() const { return name_; }
    Role role() const { return role_; }

  protected:
    // Appends what `source` holds from `from` on. The buffer is on the
    // stack: the working copy is already cut to empty when this runs, and a
    // memory request that failed now would leave it so.
    void copy_by_blocks(File &source, std::uint64_t from);

  private:
    std::string name_;
    Role role_;
};

// Whether `one` and `other` hold the same bytes, each read from its start.
bool same_contents(File &one, File &other);
// Whether `file` holds exactly `bytes`, `length` of them.
bool holds_exactly(File &file, const std::uint8_t *bytes, std::size_t length);

// Where a file that replaces another is written.
enum class Placement {
    beside,   // under a temporary name beside it, put in place once whole
    in_place, // into the file itself: its folder may not be written, the file may
};

// What a name about to be replaced stands for: the file a run writes,
// which a link at the name leads to, or a backup, which replaces a link
// there instead.
enum class Replaced { file, backup };

// What a name that a run replaces holds once the run has put its file in
// place or given it up: the facts that report/ words.
enum class NameHolds {
    earlier,            // what stood there before, as it was
    nothing,            // nothing, as before the run
    new_file,           // this run's whole file
    cut_short,          // this run's file, written in place and cut short
    changed_by_another, // another program changed it during the run: left as it now is
};

// What became of the backup's name.
struct BackupHolds {
    enum class Kind {
        none,           // no backup was due
        earlier,        // the file that stood at the name before the run
        kept_as_it_was, // the earlier file equals the new one, so the older backup stays
    };
    Kind kind = Kind::none;
    std::string name;
    bool replaced_link = false; // a symbolic link stood at the backup's name
};

struct Placed {
    NameHolds name = NameHolds::new_file;
    BackupHolds backup;
};

// ---- What the system calls that put a file in place answer
// (replacement/replacement.hpp holds the order they are made in).

// How one of those calls failed: the host's own number, which gives the
// error stop its code and reason, and what the order tells apart.
struct CallFailure {
    enum class Kind {
        none,
        exists,    // something stands at the name already
        absent,    // nothing stands at the name, or on the way to it
        refused,   // the name's or its folder's mode or access list forbids it
        no_links,  // the file system makes no link, or no more links, of the file there
        held_open, // another program holds the file open, so it cannot be replaced
        other,
    };
    Kind kind = Kind::none;
    int host_error = 0;
    explicit operator bool() const { return kind != Kind::none; }
};

// What stands at a name, seen through a link there.
enum class Standing { absent, file, folder, device, unknown };
struct LookUp {
    Standing standing = Standing::absent;
    CallFailure failure; // why it is unknown
};

// A file opened for the replacement, or why it was not.
struct Opened {
    std::unique_ptr<File> file;
    CallFailure failure;
};

// What tells one file from another whatever its names: its device and
// inode, or its volume's serial number and its index there.
struct FileIdentity {
    std::uint64_t volume = 0, index = 0;
    bool operator==(const FileIdentity &other) const { return volume == other.volume && index == other.index; }
    bool operator!=(const FileIdentity &other) const { return !(*this == other); }
};

// What a name itself stands for, a link not followed: nothing, a file of
// that identity, or why it could not be looked up.
struct Identified {
    std::optional<FileIdentity> identity;
    CallFailure failure;
};

// How long a file name may be here: bytes on POSIX, UTF-16 units on
// Windows; and the host's own number for a name that is longer.
struct NameRules {
    std::size_t longest;
    bool counts_utf16_units;
    int too_long;
};

class FileSystem {
  public:
    // An existing file, read-only: inputs are never written.
    virtual std::unique_ptr<File> open_existing(const std::string &name, Role role) = 0;
    // Creates the file, or truncates an existing one, for writing.
    virtual std::unique_ptr<File> create(const std::string &name, Role role) = 0;
    // Whether `name` is a symbolic link itself, dangling or not.
    virtual bool is_link(const std::string &name) = 0;
    // Whether two names reach one file, so that links and names that differ
    // only where the file system ignores it count. A name that reaches
    // nothing is no match.
    virtual bool same_file(const std::string &one, const std::string &other) = 0;
    virtual NameKind kind_of(const std::string &name) = 0;
    // Whether `name` reaches what standard output or standard error writes
    // to; the null device, which keeps nothing, never counts.
    virtual bool is_standard_stream(const std::string &name) = 0;
    // Removes the name `name` if it can; a failure leaves it as it is.
    virtual void remove(const std::string &name) noexcept = 0;
    virtual std::optional<FoundFile> find_first_file(std::string_view argument) = 0;
    // Where the file name begins in `path`, after its folder part by this
    // host's separators.
    virtual std::size_t file_name_start(std::string_view path) = 0;
    // Whether `path` is a full name, one that does not start from the
    // current folder, by this host's rule.
    virtual bool is_full_path(std::string_view path) = 0;
    // Why find_first_file finds nothing for `argument`.
    virtual SearchMiss why_not_found(std::string_view argument) = 0;

    // ---- The calls that put a file in place, each one system call or a
    // few. A file they open is named `subject` in its error stops: the
    // name the user gave, not the temporary one.

    // What stands at `name`, through a link there.
    virtual LookUp look_up(const std::string &name) = 0;
    // The full name of the file the link `name` leads to; none when it
    // leads to nothing.
    virtual std::optional<std::string> link_target(const std::string &name) = 0;
    // Whether the existing file `name` may be written and, with
    // `and_replaced`, replaced by a rename over it.
    virtual CallFailure may_write(const std::string &name, bool and_replaced) = 0;
    // Whether files may be made in the folder part `folder` of a name (""
    // for the current folder); a name that is no folder is a failure too.
    virtual CallFailure may_add_to(const std::string &folder) = 0;
    // A new file `name`, for reading and writing, made only where nothing
    // stands at the name: a link there is not followed.
    virtual Opened create_new(const std::string &name, const std::string &subject, Role role) = 0;
    // The existing file `name` for reading and writing, never through a
    // link: a temporary file that a run which was killed left.
    virtual Opened open_leftover(const std::string &name, const std::string &subject, Role role) = 0;
    // The file `name` itself for writing in place, made if absent and not
    // cut; a failure is an error stop.
    virtual std::unique_ptr<File> open_in_place(const std::string &name, Role role) = 0;
    // An exclusive lock that the file holds until it is closed. Any
    // failure other than the two the result names is an error stop.
    virtual LockResult lock(File &file) = 0;
    virtual FileIdentity identity(File &file) = 0;
    // The identity of what the name itself stands for, a link not
    // followed; none when nothing does.
    virtual Identified identity(const std::string &name) = 0;
    // A second name `name` for the existing file `existing`.
    virtual CallFailure link(const std::string &existing, const std::string &name) = 0;
    // `from` takes the name `to`, in one step, whatever stood there.
    virtual CallFailure rename(const std::string &from, const std::string &to) = 0;
    // Removes the temporary file `file`, open as `name`, while it still
    // holds its lock, then closes it.
    virtual void discard(std::unique_ptr<File> file, const std::string &name) noexcept = 0;
    // What `file` takes over from the file at `earlier` before it takes that
    // name (its mode, or its attributes), or a new file's marks where none
    // stood there; a failure is an error stop.
    virtual void take_marks(File &file, const std::optional<std::string> &earlier) = 0;
    virtual NameRules name_rules() = 0;
    // The error stop's code for the host's error number met on `subject`,
    // and the system's reason for it.
    virtual int error_code_for(int host_error, const std::string &subject) = 0;
    virtual std::string reason_for(int host_error, const std::string &subject) = 0;
    // The error stop for a failure of one of these calls, with the system's
    // reason and `reason_end` after it.
    [[noreturn]] void stop(const CallFailure &failure, Role role, Operation operation, const std::string &subject,
                           std::string_view reason_end = {});

  protected:
    ~FileSystem() = default;
};

} // namespace program
