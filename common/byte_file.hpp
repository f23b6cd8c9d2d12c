#pragma once
// A file of the host's own file system; byte_file_${platform}.cpp holds
// the host's half.

#include "common/file_system.hpp"

#include <cstdint>

namespace common {

class ByteFile final : public File {
  public:
    static std::unique_ptr<File> open_existing(const std::string &name, Role role);
    static std::unique_ptr<File> create(const std::string &name, Role role);
    static std::unique_ptr<File> open_for_update(const std::string &name, Role role);

    ByteFile(std::intptr_t handle, std::string name, Role role) : File(std::move(name), role), handle_(handle) {}
    ~ByteFile() override;

    std::size_t read_some(std::uint8_t *buffer, std::size_t capacity) override;
    std::size_t read_at(std::uint64_t offset, std::uint8_t *buffer, std::size_t capacity) override;
    std::uint64_t size() override;
    void write_all(const std::uint8_t *data, std::size_t length) override;
    void write_at(std::uint64_t offset, const std::uint8_t *data, std::size_t length) override;
    // Lets the kernel copy where it can.
    void copy_from(File &source) override;
    void truncate() override;
    bool try_lock() override;
    void close() override;

  private:
    [[noreturn]] void fail(int host_error, Operation operation) const;

    std::intptr_t handle_;
};

// Same device and inode, or what the host has for it.
bool names_same_file(const std::string &one, const std::string &other);

} // namespace common
