#pragma once
// The one door to files. Everything moves in blocks; every failure is an
// error stop naming this file's role, so callers never test results.

#include "common/error_stop.hpp"

#include <cstddef>
#include <cstdint>
#include <string>

namespace common {

class ByteFile {
  public:
    // An existing file, read-only: inputs are never written.
    static ByteFile open_existing(const std::string &name, Role role);
    // Creates the file, or truncates an existing one, for writing.
    static ByteFile create(const std::string &name, Role role);

    ByteFile(ByteFile &&other) noexcept;
    ByteFile &operator=(ByteFile &&) = delete;
    ByteFile(const ByteFile &) = delete;
    ~ByteFile();

    // Up to `capacity` bytes; 0 only at the end of the file.
    std::size_t read_some(std::uint8_t *buffer, std::size_t capacity);
    // Exactly `length` bytes from the current position; fewer is code 100.
    void read_exact(std::uint8_t *buffer, std::size_t length);
    void write_all(const std::uint8_t *data, std::size_t length);
    void write_at(std::uint64_t offset, const std::uint8_t *data, std::size_t length);
    // Appends everything `source` still holds, letting the kernel copy
    // where it can.
    void copy_from(ByteFile &source);
    void close();

    const std::string &name() const { return name_; }

  private:
    ByteFile(std::intptr_t handle, std::string name, Role role);
    [[noreturn]] void fail(int host_error, Operation operation) const;

    std::intptr_t handle_;
    std::string name_;
    Role role_;
};

// Whether two names reach one file (same device and inode), so links and
// case-insensitive names count. A name that reaches nothing is no match.
bool names_same_file(const std::string &one, const std::string &other);

} // namespace common
