/*
 * Puts the host's file functions behind the FileSystem interface that programs work with. The
 * class keeps no state and decides nothing itself: its methods pass their arguments on to HostFile
 * or to a function of this namespace and return the answer, so callers need only the one shared
 * object.
 */
#include "host/directory_search.hpp"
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
    program::ReplacementStart start_replacement(const std::string &name, program::Role role) override {
        // The qualifier is needed: the bare name would find this method first and call itself
        // without end. The other methods that share a name with their function do the same.
        return host::start_replacement(name, role);
    }
    void check_replaceable(const std::string &name, program::Role role, program::Replaced what) override {
        host::check_replaceable(name, role, what);
    }
    bool is_link(const std::string &name) override { return names_link(name); }
    bool same_file(const std::string &one, const std::string &other) override {
        return names_same_file(one, other);
    }
    program::NameKind kind_of(const std::string &name) override { return name_kind(name); }
    bool is_standard_stream(const std::string &name) override { return names_standard_stream(name); }
    void remove(const std::string &name) noexcept override { remove_file(name); }
    std::optional<program::FoundFile> find_first_file(std::string_view argument) override {
        return host::find_first_file(argument);
    }
    std::size_t file_name_start(std::string_view path) override { return host::file_name_start(path); }
    bool is_full_path(std::string_view path) override { return is_absolute_path(path); }
    program::SearchMiss why_not_found(std::string_view argument) override { return host::why_not_found(argument); }
};

} // namespace

program::FileSystem &host_file_system() {
    // Built on the first call and kept until the program exits, so the returned reference may be
    // held on to.
    static HostFileSystem host;
    return host;
}

} // namespace host
