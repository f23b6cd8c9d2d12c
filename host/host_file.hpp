#pragma once
// A file of the host's own file system; host_file_${platform}.cpp holds
// each host's half.

#include "program/file_system.hpp"

#include <cstdint>
#include <memory>
#include <string>

namespace host {

class HostFile final : public program::File {
  public:
    static std::unique_ptr<program::File> open_existing(const std::string &name, program::Role role);
    static std::unique_ptr<program::File> create(const std::string &name, program::Role role);
    static std::unique_ptr<HostFile> open_for_update(const std::string &name, program::Role role);

    HostFile(std::intptr_t handle, std::string name, program::Role role)
        : File(std::move(name), role), handle_(handle) {}
    ~HostFile() override;

    std::size_t read_some(std::uint8_t *buffer, std::size_t capacity) override;
    std::size_t read_at(std::uint64_t offset, std::uint8_t *buffer, std::size_t capacity) override;
    std::uint64_t size() override;
    void write_all(const std::uint8_t *data, std::size_t length) override;
    void write_at(std::uint64_t offset, const std::uint8_t *data, std::size_t length) override;
    // Lets the kernel copy where it can.
    void copy_from(program::File &source) override;
    void truncate() override;
    // An exclusive lock, held until the file is closed. Any failure other
    // than the two the result names is an error stop.
    program::LockResult try_lock();
    void close() override;
    std::intptr_t handle() const { return handle_; }

  private:
    [[noreturn]] void fail(int host_error, program::Operation operation) const;

    std::intptr_t handle_;
};

// Same device and inode, or what the host has for it.
bool names_same_file(const std::string &one, const std::string &other);

program::NameKind name_kind(const std::string &name);
// The device that `name` stands for where the host keeps names for its
// devices, whatever the folder or the extension ("aux.sb7" is AUX on
// Windows), in upper case; empty for any other name.
std::string reserved_device_name(const std::string &name);
// Same file as standard output's or standard error's, the null device aside.
bool names_standard_stream(const std::string &name);
void remove_file(const std::string &name) noexcept;
bool names_link(const std::string &name);

// The files that replace others (host/replacement_${platform}.cpp).
program::ReplacementStart start_replacement(const std::string &name, program::Role role);
void check_replaceable(const std::string &name, program::Role role, program::Replaced what);

// The host's own files and folders behind the programs' one door.
program::FileSystem &host_file_system();

} // namespace host
