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

// A file written to take the place of whatever stands at a name. Written
// beside the name, it takes the name in one step once it is whole, so the
// name never stands missing or half written; given up (destroyed before
// put_in_place: an error stop, a break), it is removed, and what stood at
// the name stays as it was.
class Replacement {
  public:
    virtual ~Replacement() = default;
    virtual File &file() = 0;
    virtual Placement placement() const = 0;
    // Takes the name. First, when `backup` is given, what stood there
    // becomes `backup`: by a link where the file system makes one, else by
    // a copy that is itself put in place whole. A link at `backup` is
    // replaced by the file, never followed.
    virtual void put_in_place(const std::optional<std::string> &backup) = 0;
};

// What a name about to be replaced stands for: the file a run writes,
// which a link at the name leads to, or a backup, which replaces a link
// there instead.
enum class Replaced { file, backup };

struct ReplacementStart {
    LockResult lock;
    // Empty when another run holds the lock: then nothing was touched.
    std::unique_ptr<Replacement> replacement;
};

class FileSystem {
  public:
    // An existing file, read-only: inputs are never written.
    virtual std::unique_ptr<File> open_existing(const std::string &name, Role role) = 0;
    // Creates the file, or truncates an existing one, for writing.
    virtual std::unique_ptr<File> create(const std::string &name, Role role) = 0;
    // A file to take `name`'s place, under a lock that lets one run at a
    // time write it: beside the name where its folder may be written, else
    // into the file itself (an empty one, to be filled). Any failure other
    // than another run's lock is an error stop, with nothing changed.
    virtual ReplacementStart start_replacement(const std::string &name, Role role) = 0;
    // The error stop start_replacement would end in for `name` where the
    // name, its folder or their modes forbid writing it; what only writing
    // shows (a full disk, another run's lock) is not looked for.
    virtual void check_replaceable(const std::string &name, Role role, Replaced what) = 0;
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
    // Removes the file `name` if it can; a failure leaves it as it is.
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

  protected:
    ~FileSystem() = default;
};

} // namespace program
