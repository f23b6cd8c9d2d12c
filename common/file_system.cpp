/*
 * Supplies the parts of File that rest on its virtual calls, and the FileSystem over the host's
 * files, which passes its calls on to ByteFile and the search functions.
 */
#include "common/byte_file.hpp"

#include <memory>

namespace common {

void File::read_exact(std::uint8_t *buffer, std::size_t length) {
    std::size_t done = 0;
    // read_some may give less than asked, so ten bytes may come as six and then four; a 0 before
    // the length is met is a short read.
    while (done < length) {
        const std::size_t got = read_some(buffer + done, length - done);
        if (got == 0)
            error_stop(code::short_read, role_, Operation::read, name_,
                       "holds only " + std::to_string(size()) + " bytes, fewer than " + std::to_string(length));
        done += got;
    }
}

void File::copy_from(File &source) {
    constexpr std::size_t block = std::size_t{1} << 18;
    const std::unique_ptr<std::uint8_t[]> buffer(new std::uint8_t[block]);
    // Counting its own offset lets the copy start at 0 wherever the source's position stands. A
    // source of 300000 bytes goes over as 262144 and then 37856.
    std::uint64_t from = 0;
    while (const std::size_t got = source.read_at(from, buffer.get(), block)) {
        write_all(buffer.get(), got);
        from += got;
    }
}

namespace {

class HostFileSystem final : public FileSystem {
  public:
    std::unique_ptr<File> open_existing(const std::string &name, Role role) override {
        return ByteFile::open_existing(name, role);
    }
    std::unique_ptr<File> create(const std::string &name, Role role) override {
        return ByteFile::create(name, role);
    }
    std::unique_ptr<File> open_for_update(const std::string &name, Role role) override {
        return ByteFile::open_for_update(name, role);
    }
    bool same_file(const std::string &one, const std::string &other) override {
        return names_same_file(one, other);
    }
    std::optional<FoundFile> find_first_file(std::string_view argument) override {
        // Without the qualifier the name would mean this method, which would call itself without
        // end.
        return common::find_first_file(argument);
    }
    std::string why_not_found(std::string_view argument) override { return search_miss_reason(argument); }
};

} // namespace

FileSystem &host_file_system() {
    static HostFileSystem host;
    return host;
}

} // namespace common
