/*
 * Gathers the host's file and name functions behind the program::FileSystem interface, so that
 * programs reach them through virtual calls. Each method forwards to HostFile or to a function of
 * namespace host, which does the work and decides how failures are reported. The object holds no
 * data of its own; what state there is lives in the files it hands out, and host_file_system()
 * gives out the single shared instance.
 */
#include "host/directory_search.hpp"
#include "host/host_error.hpp"
#include "host/host_file.hpp"
#include "host/path.hpp"

namespace host {

namespace {

class HostFileSystem final : public program::FileSystem {
  public:
    std::unique_ptr<program::File> open_existing(const std::string &name, program::Role role) override {
        return HostFile::open_existing(name, role);
    }
    std::unique_ptr<program::File> create(const std::string &name, program::Role role) override {
        return HostFile::create(name, role);
    }
    bool is_link(const std::string &name) override { return names_link(name); }
    bool same_file(const std::string &one, const std::string &other) override {
        return names_same_file(one, other);
    }
    program::NameKind kind_of(const std::string &name) override { return name_kind(name); }
    bool is_standard_stream(const std::string &name) override { return names_standard_stream(name); }
    void remove(const std::string &name) noexcept override { remove_file(name); }
    std::optional<program::FoundFile> find_first_file(std::string_view argument) override {
        // The host:: prefix is needed wherever a method shares its name with the function it
        // calls: unqualified, the name would find the member first, and the call would come back
        // to itself.
        return host::find_first_file(argument);
    }
    std::size_t file_name_start(std::string_view path) override { return host::file_name_start(path); }
    bool is_full_path(std::string_view path) override { return is_absolute_path(path); }
    program::SearchMiss why_not_found(std::string_view argument) override { return host::why_not_found(argument); }

    program::LookUp look_up(const std::string &name) override { return host::look_up(name); }
    std::optional<std::string> link_target(const std::string &name) override { return host::link_target(name); }
    program::CallFailure may_write(const std::string &name, bool and_replaced) override {
        return host::may_write(name, and_replaced);
    }
    program::CallFailure may_add_to(const std::string &folder) override { return host::may_add_to(folder); }
    program::Opened create_new(const std::string &name, const std::string &subject, program::Role role) override {
        return host::create_new(name, subject, role);
    }
    program::Opened open_leftover(const std::string &name, const std::string &subject,
                                  program::Role role) override {
        return host::open_leftover(name, subject, role);
    }
    // Creates the file if it is missing but does not empty it. That leaves room to call lock()
    // before the old content is touched.
    std::unique_ptr<program::File> open_in_place(const std::string &name, program::Role role) override {
        return HostFile::open_for_update(name, role);
    }
    // Locking is an operation of HostFile and not of program::File, hence the cast. A file of
    // another class makes it throw std::bad_cast.
    program::LockResult lock(program::File &file) override { return dynamic_cast<HostFile &>(file).try_lock(); }
    program::FileIdentity identity(program::File &file) override { return identity_of(file); }
    program::Identified identity(const std::string &name) override { return identity_of(name); }
    program::CallFailure link(const std::string &existing, const std::string &name) override {
        return link_file(existing, name);
    }
    program::CallFailure rename(const std::string &from, const std::string &to) override {
        return rename_file(from, to);
    }
    // Ownership of the file passes through to host::discard, so the caller's pointer is empty
    // afterwards. Being noexcept, this can be called while another failure is being handled.
    void discard(std::unique_ptr<program::File> file, const std::string &name) noexcept override {
        host::discard(std::move(file), name);
    }
    void take_marks(program::File &file, const std::optional<std::string> &earlier) override {
        host::take_marks(file, earlier);
    }
    program::NameRules name_rules() override { return host::name_rules(); }
    int error_code_for(int host_error, const std::string &subject) override {
        return host::error_code_for(host_error, subject);
    }
    std::string reason_for(int host_error, const std::string &subject) override {
        return host_error_reason(host_error, subject);
    }
};

} // namespace

// Built on the first call, which C++ makes sound even when threads race for it, and kept until the
// program exits. Callers may hold on to the reference but must not delete it.
program::FileSystem &host_file_system() {
    static HostFileSystem host;
    return host;
}

} // namespace host
