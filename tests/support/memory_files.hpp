#pragma once
// Files, a file system and a screen that live in memory, so that a walk or
// a whole run can be driven without a disk: by the unit tests and by the
// fuzz targets alike.
#include "common/console.hpp"
#include "common/directory_search.hpp"
#include "common/file_system.hpp"
#include "common/path.hpp"

#include <algorithm>
#include <cstring>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace test_support {

using Bytes = std::vector<std::uint8_t>;

// Hands out `bytes` in reads of the lengths given, then in reads as large
// as asked: short and uneven, as a pipe or a busy disk may give them.
class ScriptedSource {
  public:
    ScriptedSource(const Bytes &bytes, std::vector<std::size_t> reads) : bytes_(bytes), reads_(std::move(reads)) {}
    std::size_t read_some(std::uint8_t *buffer, std::size_t capacity) {
        // A read of 0 would mean the end, so a scripted read takes one byte at least.
        const std::size_t wanted = next_ < reads_.size() ? std::max<std::size_t>(1, reads_[next_++]) : capacity;
        const std::size_t got = std::min({wanted, capacity, bytes_.size() - at_});
        if (got > 0) std::memcpy(buffer, bytes_.data() + at_, got);
        at_ += got;
        return got;
    }

  private:
    const Bytes &bytes_;
    std::vector<std::size_t> reads_;
    std::size_t next_ = 0;
    std::size_t at_ = 0;
};

// A flat folder of files held as byte vectors. Names are compared as they
// stand; each open file shares its bytes with the folder, as a host file
// would.
class MemoryFileSystem final : public common::FileSystem {
  public:
    std::map<std::string, std::shared_ptr<Bytes>> files;
    // Names whose lock another run holds.
    std::set<std::string> locked_elsewhere;

    void put(const std::string &name, Bytes bytes) { files[name] = std::make_shared<Bytes>(std::move(bytes)); }
    const Bytes *find(const std::string &name) const {
        const auto it = files.find(name);
        return it == files.end() ? nullptr : it->second.get();
    }

    std::unique_ptr<common::File> open_existing(const std::string &name, common::Role role) override {
        const auto it = files.find(name);
        if (it == files.end())
            common::error_stop(common::code::file_not_found, role, common::Operation::open, name, "No such file");
        return std::make_unique<MemoryFile>(*this, it->second, name, role, false);
    }
    std::unique_ptr<common::File> create(const std::string &name, common::Role role) override {
        auto &bytes = files[name];
        bytes = std::make_shared<Bytes>();
        return std::make_unique<MemoryFile>(*this, bytes, name, role, true);
    }
    std::unique_ptr<common::File> open_for_update(const std::string &name, common::Role role) override {
        auto &bytes = files[name];
        if (!bytes) bytes = std::make_shared<Bytes>();
        return std::make_unique<MemoryFile>(*this, bytes, name, role, true);
    }
    bool same_file(const std::string &one, const std::string &other) override {
        return one == other && files.count(one) > 0;
    }
    std::optional<common::FoundFile> find_first_file(std::string_view argument) override {
        if (argument.empty() || common::is_absolute_path(argument)) return std::nullopt;
        for (const auto &entry : files) // in byte order of the name
            if (common::name_matches(argument, entry.first)) return common::FoundFile{entry.first, entry.first};
        return std::nullopt;
    }
    std::string why_not_found(std::string_view argument) override {
        return "nothing matches " + std::string(argument);
    }

  private:
    class MemoryFile final : public common::File {
      public:
        MemoryFile(MemoryFileSystem &folder, std::shared_ptr<Bytes> bytes, const std::string &name,
                   common::Role role, bool writable)
            : File(name, role), folder_(folder), bytes_(std::move(bytes)), writable_(writable) {}
        std::size_t read_some(std::uint8_t *buffer, std::size_t capacity) override {
            const std::size_t got = read_at(position_, buffer, capacity);
            position_ += got;
            return got;
        }
        std::size_t read_at(std::uint64_t offset, std::uint8_t *buffer, std::size_t capacity) override {
            if (offset >= bytes_->size()) return 0;
            const std::size_t got = std::min<std::size_t>(capacity, bytes_->size() - offset);
            std::memcpy(buffer, bytes_->data() + offset, got);
            return got;
        }
        std::uint64_t size() override { return bytes_->size(); }
        void write_all(const std::uint8_t *data, std::size_t length) override {
            write_at(position_, data, length);
            position_ += length;
        }
        void write_at(std::uint64_t offset, const std::uint8_t *data, std::size_t length) override {
            if (!writable_)
                common::error_stop(common::code::access_denied, role(), common::Operation::write, name(),
                                   "Bad file descriptor");
            if (offset + length > bytes_->size()) bytes_->resize(offset + length);
            if (length > 0) std::memcpy(bytes_->data() + offset, data, length);
        }
        void truncate() override {
            bytes_->clear();
            position_ = 0;
        }
        bool try_lock() override { return folder_.locked_elsewhere.count(name()) == 0; }
        void close() override {}

      private:
        MemoryFileSystem &folder_;
        std::shared_ptr<Bytes> bytes_;
        bool writable_;
        std::uint64_t position_ = 0;
    };
};

// Keeps what a run shows: its lines as the programs print them, and its
// standard-error notes.
class MemoryScreen final : public common::Screen {
  public:
    std::string output;
    std::vector<std::string> notes;
    void line(std::string_view text) override {
        output += text;
        output += common::line_end;
    }
    void note(std::string_view subject, std::string_view text) override {
        notes.push_back((subject.empty() ? std::string() : std::string(subject) + ": ") + std::string(text));
    }
};

} // namespace test_support
