#pragma once
// The host that lives in memory: files, a folder, a screen and breaks, so
// that a whole run can be driven without a disk or a console, by the page
// in the browser and by the tests and fuzz targets alike.
#include "host/line_end.hpp"
#include "host/path.hpp"
#include "host/search_rules.hpp"
#include "program/breaks.hpp"
#include "program/error_stop.hpp"
#include "program/file_system.hpp"
#include "program/screen.hpp"

#include <algorithm>
#include <cstring>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace host {

using Bytes = std::vector<std::uint8_t>;

// A flat folder of files held as byte vectors. Names are compared as they
// stand; each open file shares its bytes with the folder, as a host file
// would.
class MemoryFileSystem final : public program::FileSystem {
  public:
    std::map<std::string, std::shared_ptr<Bytes>> files;
    // Names whose lock another run holds.
    std::set<std::string> locked_elsewhere;
    // Names on a file system without locks, and names whose lock request
    // fails as a broken drive's would.
    std::set<std::string> lockless;
    std::set<std::string> lock_failing;
    // Names that stand for a device or a pipe, and those that reach what
    // standard output or standard error writes to.
    std::set<std::string> devices;
    std::set<std::string> standard_streams;
    // Names that are symbolic links themselves (what they lead to is not
    // modelled); a folder that may not be written, though its files may.
    std::set<std::string> links;
    bool read_only_folder = false;

    void put(const std::string &name, Bytes bytes) { files[name] = std::make_shared<Bytes>(std::move(bytes)); }
    const Bytes *find(const std::string &name) const {
        const auto it = files.find(name);
        return it == files.end() ? nullptr : it->second.get();
    }

    std::unique_ptr<program::File> open_existing(const std::string &name, program::Role role) override {
        const auto it = files.find(name);
        if (it == files.end())
            program::error_stop(program::code::file_not_found, role, program::Operation::open, name,
                                "No such file");
        return std::make_unique<MemoryFile>(it->second, name, role, false);
    }
    std::unique_ptr<program::File> create(const std::string &name, program::Role role) override {
        auto &bytes = files[name];
        bytes = std::make_shared<Bytes>();
        return std::make_unique<MemoryFile>(bytes, name, role, true);
    }
    program::ReplacementStart start_replacement(const std::string &name, program::Role role) override {
        const program::Placement placement = placement_for(name, role);
        if (lock_failing.count(name) > 0)
            program::error_stop(program::code::general_failure, role, program::Operation::open, name,
                                "Input/output error");
        // Where the file system gives no locks, no other run can hold one.
        if (lockless.count(name) > 0)
            return {program::LockResult::not_supported,
                    std::make_unique<MemoryReplacement>(*this, name, role, placement)};
        if (locked_elsewhere.count(name) > 0) return {program::LockResult::held_elsewhere, nullptr};
        return {program::LockResult::held, std::make_unique<MemoryReplacement>(*this, name, role, placement)};
    }
    void check_replaceable(const std::string &name, program::Role role, program::Replaced) override {
        placement_for(name, role);
    }
    bool is_link(const std::string &name) override { return links.count(name) > 0; }
    bool same_file(const std::string &one, const std::string &other) override {
        return one == other && files.count(one) > 0;
    }
    program::NameKind kind_of(const std::string &name) override {
        if (devices.count(name) > 0) return program::NameKind::other;
        return files.count(name) > 0 ? program::NameKind::regular_file : program::NameKind::absent;
    }
    bool is_standard_stream(const std::string &name) override { return standard_streams.count(name) > 0; }
    void remove(const std::string &name) noexcept override { files.erase(name); }
    std::optional<program::FoundFile> find_first_file(std::string_view argument) override {
        if (argument.empty()) return std::nullopt;
        std::vector<std::string> names;
        for (const auto &entry : files) // in byte order of the name
            if (host::name_matches(argument, entry.first)) names.push_back(entry.first);
        if (names.empty()) return std::nullopt;
        return host::first_of_matches(names, "");
    }
    std::size_t file_name_start(std::string_view path) override { return host::file_name_start(path); }
    bool is_full_path(std::string_view path) override { return host::is_absolute_path(path); }
    program::SearchMiss why_not_found(std::string_view argument) override {
        const std::optional<SearchTarget> target = search_target(argument);
        return {program::SearchMiss::Kind::nothing_matches, target ? target->folder : "", ""};
    }

  private:
    // Beside the name, unless the folder may not be written and the file
    // is there to be written in place; a device is written in place.
    program::Placement placement_for(const std::string &name, program::Role role) const {
        if (devices.count(name) > 0) return program::Placement::in_place;
        if (!read_only_folder) return program::Placement::beside;
        if (files.count(name) == 0)
            program::error_stop(program::code::access_denied, role, program::Operation::create, name,
                                "Permission denied");
        return program::Placement::in_place;
    }

    class MemoryFile final : public program::File {
      public:
        MemoryFile(std::shared_ptr<Bytes> bytes, const std::string &name, program::Role role, bool writable)
            : File(name, role), bytes_(std::move(bytes)), writable_(writable) {}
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
                program::error_stop(program::code::access_denied, role(), program::Operation::write, name(),
                                    "Bad file descriptor");
            if (offset + length > bytes_->size()) bytes_->resize(offset + length);
            if (length > 0) std::memcpy(bytes_->data() + offset, data, length);
        }
        void truncate() override {
            bytes_->clear();
            position_ = 0;
        }
        void close() override {}

      private:
        std::shared_ptr<Bytes> bytes_;
        bool writable_;
        std::uint64_t position_ = 0;
    };

    // Beside the name: bytes of its own that take the name when put in
    // place, the earlier ones going to the backup's name, as a link would.
    class MemoryReplacement final : public program::Replacement {
      public:
        MemoryReplacement(MemoryFileSystem &folder, const std::string &name, program::Role role,
                          program::Placement placement)
            : folder_(folder), name_(name), placement_(placement),
              bytes_(placement == program::Placement::beside ? std::make_shared<Bytes>() : in_place(folder, name)),
              file_(std::make_unique<MemoryFile>(bytes_, name, role, true)) {}
        program::File &file() override { return *file_; }
        program::Placement placement() const override { return placement_; }
        void put_in_place(const std::optional<std::string> &backup) override {
            if (placement_ == program::Placement::in_place) return;
            const auto earlier = folder_.files.find(name_);
            if (backup && earlier != folder_.files.end()) {
                folder_.files[*backup] = earlier->second;
                folder_.links.erase(*backup);
            }
            folder_.files[name_] = bytes_;
        }

      private:
        // The bytes at the name itself, a device's too.
        static std::shared_ptr<Bytes> in_place(MemoryFileSystem &folder, const std::string &name) {
            auto &bytes = folder.files[name];
            if (!bytes) bytes = std::make_shared<Bytes>();
            return bytes;
        }

        MemoryFileSystem &folder_;
        std::string name_;
        program::Placement placement_;
        std::shared_ptr<Bytes> bytes_;
        std::unique_ptr<program::File> file_;
    };
};

// Keeps what a run shows: its lines as the programs print them, and its
// standard-error notes.
class MemoryScreen final : public program::Screen {
  public:
    std::string output;
    std::vector<std::string> notes;
    void line(std::string_view text) override {
        output += text;
        output += host::line_end;
    }
    void note(program::NoteId, std::string_view subject, std::string_view text) override {
        notes.push_back((subject.empty() ? std::string() : std::string(subject) + ": ") + std::string(text));
    }
    void stop_line(std::string_view text) noexcept override { line(text); }
};

// Breaks that never come: a run in memory is ended only by its own steps.
class MemoryBreaks final : public program::Breaks {
  public:
    void defer() override {}
    void stop_if_break_came() override {}
};

} // namespace host
