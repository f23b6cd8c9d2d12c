#pragma once
// A file of the host's own file system; host_file_${platform}.cpp holds
// each host's half.

#include "program/file_system.hpp"

#include <cstdint>
#include <memory>
#include <optional>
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
    // Where the kernel copies from file to file: on Windows never.
    std::unique_ptr<program::Mirror> mirror(program::File &source, std::uint64_t lead) override;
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

// The system calls that put a file in place (host/replacement_${platform}.cpp),
// as program::FileSystem names them.
program::LookUp look_up(const std::string &name);
std::optional<std::string> link_target(const std::string &name);
program::CallFailure may_write(const std::string &name, bool and_replaced);
program::CallFailure may_add_to(const std::string &folder);
program::Opened create_new(const std::string &name, const std::string &subject, program::Role role);
program::Opened open_leftover(const std::string &name, const std::string &subject, program::Role role);
program::FileIdentity identity_of(program::File &file);
program::Identified identity_of(const std::string &name);
program::CallFailure link_file(const std::string &existing, const std::string &name);
program::CallFailure rename_file(const std::string &from, const std::string &to);
void discard(std::unique_ptr<program::File> file, const std::string &name) noexcept;
void take_marks(program::File &file, const std::optional<std::string> &earlier);
program::NameRules name_rules();

// The host's own files and folders behind the programs' one door.
program::FileSystem &host_file_system();

} // namespace host
