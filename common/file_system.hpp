#pragma once
// The programs' one door to files. The host's own file system stands
// behind it in the programs; tests and fuzz targets hand in files that live
// in memory, so a whole run can be driven without touching a disk. Every
// failure is an error stop naming the file's role, so callers never test
// results.

#include "common/directory_search.hpp"
#include "common/error_stop.hpp"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

namespace common {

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
    // Appends everything `source` holds, from its start.
    virtual void copy_from(File &source);
    // Cuts the file to empty and puts the position at its start.
    virtual void truncate() = 0;
    // An exclusive lock, held until the file is closed; false when another
    // run holds it.
    virtual bool try_lock() = 0;
    virtual void close() = 0;

    // Exactly `length` bytes from the current position; fewer is code 100,
    // with the file's size in the reason.
    void read_exact(std::uint8_t *buffer, std::size_t length);

    const std::string &name() const { return name_; }
    Role role() const { return role_; }

  private:
    std::string name_;
    Role role_;
};

class FileSystem {
  public:
    // An existing file, read-only: inputs are never written.
    virtual std::unique_ptr<File> open_existing(const std::string &name, Role role) = 0;
    // Creates the file, or truncates an existing one, for writing.
    virtual std::unique_ptr<File> create(const std::string &name, Role role) = 0;
    // For reading and writing, created when missing and never truncated by
    // the opening itself, so that a run that finds it locked changes nothing.
    virtual std::unique_ptr<File> open_for_update(const std::string &name, Role role) = 0;
    // Whether two names reach one file, so that links and names that differ
    // only where the file system ignores it count. A name that reaches
    // nothing is no match.
    virtual bool same_file(const std::string &one, const std::string &other) = 0;
    virtual std::optional<FoundFile> find_first_file(std::string_view argument) = 0;
    // Why find_first_file finds nothing for `argument`, in words for the user.
    virtual std::string why_not_found(std::string_view argument) = 0;

  protected:
    ~FileSystem() = default;
};

FileSystem &host_file_system();

} // namespace common
