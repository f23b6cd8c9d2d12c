#pragma once
// The host that lives in memory: files, a folder, a screen and breaks, so
// that a whole run can be driven without a disk or a console, by the page
// in the browser and by the tests and fuzz targets alike. It makes the
// same calls a disk's host makes, by the rules of POSIX or of Windows where
// those differ, and counts them, so that a test can make any one of them
// fail, or end the run there as a signal or a kill would.
#include "host/line_end.hpp"
#include "host/path.hpp"
#include "host/search_rules.hpp"
#include "program/breaks.hpp"
#include "program/error_stop.hpp"
#include "program/file_system.hpp"
#include "program/names.hpp"
#include "program/screen.hpp"

#include <algorithm>
#include <csignal>
#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace host {

using Bytes = std::vector<std::uint8_t>;

class MemoryFileSystem;

// Breaks and signals in memory. A signal arrives only where a test makes
// it arrive (arrive(), or a MemoryFileSystem's injection): deferred, it
// waits for the run's next stop_if_break_came(); held, for the hold's end;
// otherwise it ends the run's process there, after its last words.
class MemoryBreaks final : public program::Breaks {
  public:
    // POSIX's numbers, which every host's tests may use here.
    static constexpr int hang_up = 1, quit = 3, kill_signal = 9;

    // How the process ended, when a signal or a kill ended it: what its
    // last words wrote, and the exit code it ended with.
    struct End {
        int signal = 0;
        int exit_code = 0;
        std::vector<std::string> notes; // "subject: text"
        std::string output;             // the lines, each ended by "\n"
    };
    // The folder whose temporary files the last words remove; what the
    // test does as the process ends (take what its screen holds then).
    MemoryFileSystem *files = nullptr;
    std::function<void()> at_end;
    std::optional<End> ended;

    void defer() override { deferring_ = true; }
    void stop_if_break_came() override {
        if (ended) throw program::BreakRequest{ended->signal};
        if (pending_ != 0) throw program::BreakRequest{pending_};
    }
    void hold_ending_signals() override { ++holds_; }
    void release_ending_signals() override {
        if (--holds_ == 0 && held_signal_ != 0) take(std::exchange(held_signal_, 0));
    }
    void clean_up_on_signal(const std::vector<std::string> &temporaries, const std::string &subject,
                            const std::string &text) override {
        temporaries_ = temporaries;
        note_ = program::note_text(subject, text);
    }
    void no_clean_up_on_signal() override {
        temporaries_.clear();
        note_.clear();
    }
    void end_output_on_signal(const std::vector<std::string> &lines, const std::string &after_code) override {
        output_lines_ = lines;
        after_code_ = after_code;
    }
    void end_with_on_signal(int exit_code) override { told_exit_code_ = exit_code; }

    // Whether ending signals are held now.
    bool holding() const { return holds_ > 0; }
    // `signal_number` arrives now.
    void arrive(int signal_number) {
        if (holds_ > 0) {
            held_signal_ = signal_number;
            return;
        }
        take(signal_number);
    }
    // Ends the process at once, as SIGKILL does.
    inline void kill();

  private:
    void take(int signal_number) {
        const bool is_break = signal_number == SIGINT || signal_number == SIGTERM || signal_number == hang_up;
        if (is_break && deferring_) {
            pending_ = signal_number;
            return;
        }
        end(signal_number, signal_number == SIGINT ? program::code::user_break : 128 + signal_number, true);
    }
    inline void end(int signal_number, int exit_code, bool last_words);

    bool deferring_ = false;
    int pending_ = 0, holds_ = 0, held_signal_ = 0;
    std::vector<std::string> temporaries_;
    std::string note_;
    std::vector<std::string> output_lines_;
    std::string after_code_;
    std::optional<int> told_exit_code_;
};

// A flat folder of files held as byte vectors. Names are compared as they
// stand; two names that share their bytes are two links of one file, and
// each open file shares its bytes with the folder, as a host file would.
class MemoryFileSystem final : public program::FileSystem {
  public:
    std::map<std::string, std::shared_ptr<Bytes>> files;
    // Names whose lock another run holds, on a temporary file of its own.
    std::set<std::string> locked_elsewhere;
    // Names on a file system without locks, and names whose lock request
    // fails as a broken drive's would.
    std::set<std::string> lockless;
    std::set<std::string> lock_failing;
    // Names whose every read fails as a broken drive's would.
    std::set<std::string> failing_reads;
    // Names that stand for a device or a pipe, and those that reach what
    // standard output or standard error writes to.
    std::set<std::string> devices;
    std::set<std::string> standard_streams;
    // Symbolic links and the names they lead to (a name that is no file
    // there: a link that leads nowhere); a folder that may not be written,
    // though its files may; a file system that makes no links, where a
    // backup is a copy.
    std::map<std::string, std::string> links;
    bool read_only_folder = false;
    bool makes_links = true;

    // Windows' rules where they differ from POSIX's: a file that is open
    // (another program's, in `held_open`, or one of this run's) refuses a
    // rename over it, and one held without delete sharing refuses to be
    // removed or opened for replacing.
    bool windows_rules = false;
    std::map<std::string, bool> held_open; // the name, and whether its holder shares deletion

    // What a test makes of the nth call that reaches the files (of those
    // named `call`, where it names one), counted from 1: a failure, as a
    // broken drive's; a signal or a kill once the call is done; or its own
    // action before the call, as another program's.
    struct Injection {
        enum class Kind { none, failure, signal, kill, act };
        Kind kind = Kind::none;
        int nth = 0;
        int signal = 0;
        std::function<void()> action = nullptr;
        std::string call = "";
    };
    Injection injection;
    int calls = 0;
    // Each call's name, in order, and whether ending signals were held then.
    std::vector<std::string> call_names;
    std::vector<bool> held_at_call;
    // Where an injected signal arrives; once the process ended, nothing
    // changes any more and every call fails.
    MemoryBreaks *signals = nullptr;
    bool ended = false;

    MemoryFileSystem() = default;
    // A copy holds the same names and bytes, none of them open.
    MemoryFileSystem(const MemoryFileSystem &other) { copy_from(other); }
    MemoryFileSystem &operator=(const MemoryFileSystem &other) {
        copy_from(other);
        return *this;
    }

    void put(const std::string &name, Bytes bytes) { files[name] = std::make_shared<Bytes>(std::move(bytes)); }
    const Bytes *find(const std::string &name) const {
        const auto it = files.find(name);
        return it == files.end() ? nullptr : it->second.get();
    }

    std::unique_ptr<program::File> open_existing(const std::string &name, program::Role role) override {
        const Call call(*this, "open_existing");
        const auto it = files.find(resolved(name));
        if (call.failed()) io_error(role, program::Operation::open, name);
        if (it == files.end())
            program::error_stop(program::code::file_not_found, role, program::Operation::open, name,
                                "No such file");
        auto file = std::make_unique<MemoryFile>(*this, it->second, name, role, false);
        file->reads_fail = failing_reads.count(name) > 0;
        return file;
    }
    std::unique_ptr<program::File> create(const std::string &name, program::Role role) override {
        const Call call(*this, "create");
        if (call.failed()) io_error(role, program::Operation::create, name);
        auto &bytes = files[resolved(name)];
        if (bytes)
            bytes->clear();
        else
            bytes = std::make_shared<Bytes>();
        return std::make_unique<MemoryFile>(*this, bytes, name, role, true);
    }
    bool is_link(const std::string &name) override {
        const Call call(*this, "is_link");
        return !call.failed() && links.count(name) > 0;
    }
    bool same_file(const std::string &one, const std::string &other) override {
        const Call call(*this, "same_file");
        const auto first = files.find(resolved(one)), second = files.find(resolved(other));
        return !call.failed() && first != files.end() && second != files.end() && first->second == second->second;
    }
    program::NameKind kind_of(const std::string &name) override {
        const Call call(*this, "kind_of");
        if (call.failed()) return program::NameKind::unknown;
        if (devices.count(name) > 0) return program::NameKind::other;
        return files.count(resolved(name)) > 0 ? program::NameKind::regular_file : program::NameKind::absent;
    }
    bool is_standard_stream(const std::string &name) override {
        const Call call(*this, "is_standard_stream");
        return !call.failed() && standard_streams.count(name) > 0;
    }
    void remove(const std::string &name) noexcept override {
        const Call call(*this, "remove");
        if (call.failed() || refuses_removal(name)) return;
        files.erase(name);
        links.erase(name);
    }
    std::optional<program::FoundFile> find_first_file(std::string_view argument) override {
        const Call call(*this, "find_first_file");
        if (argument.empty() || call.failed()) return std::nullopt;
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

    program::LookUp look_up(const std::string &name) override {
        const Call call(*this, "look_up");
        if (call.failed()) return {program::Standing::unknown, io_failure()};
        if (devices.count(name) > 0) return {program::Standing::device, {}};
        return {files.count(resolved(name)) > 0 ? program::Standing::file : program::Standing::absent, {}};
    }
    std::optional<std::string> link_target(const std::string &name) override {
        const Call call(*this, "link_target");
        const auto link = links.find(name);
        if (call.failed() || link == links.end() || files.count(link->second) == 0) return std::nullopt;
        return link->second;
    }
    program::CallFailure may_write(const std::string &name, bool and_replaced) override {
        const Call call(*this, "may_write");
        if (call.failed()) return io_failure();
        if (and_replaced && refuses_removal(name)) return {program::CallFailure::Kind::held_open, 32};
        return {};
    }
    program::CallFailure may_add_to(const std::string &) override {
        const Call call(*this, "may_add_to");
        if (call.failed()) return io_failure();
        return read_only_folder ? program::CallFailure{program::CallFailure::Kind::refused, 13}
                                : program::CallFailure{};
    }
    program::Opened create_new(const std::string &name, const std::string &subject, program::Role role) override {
        const Call call(*this, "create_new");
        if (call.failed()) return {nullptr, io_failure()};
        if (read_only_folder) return {nullptr, {program::CallFailure::Kind::refused, 13}};
        // Another run's temporary file stands there, locked.
        if (files.count(name) > 0 || links.count(name) > 0 || held_by_another_run(subject))
            return {nullptr, {program::CallFailure::Kind::exists, 17}};
        auto &bytes = files[name];
        bytes = std::make_shared<Bytes>();
        return {std::make_unique<MemoryFile>(*this, bytes, subject, role, true), {}};
    }
    program::Opened open_leftover(const std::string &name, const std::string &subject,
                                  program::Role role) override {
        const Call call(*this, "open_leftover");
        if (call.failed()) return {nullptr, io_failure()};
        if (links.count(name) > 0) return {nullptr, {program::CallFailure::Kind::other, 40}};
        // Another run's, which it holds locked; what it writes is not
        // modelled, so it stands nowhere in the folder.
        if (held_by_another_run(subject))
            return {std::make_unique<MemoryFile>(*this, std::make_shared<Bytes>(), subject, role, true), {}};
        const auto it = files.find(name);
        if (it == files.end()) return {nullptr, {program::CallFailure::Kind::absent, 2}};
        return {std::make_unique<MemoryFile>(*this, it->second, subject, role, true), {}};
    }
    // The bytes at the name itself, a device's too.
    std::unique_ptr<program::File> open_in_place(const std::string &name, program::Role role) override {
        const Call call(*this, "open_in_place");
        if (call.failed()) io_error(role, program::Operation::create, name);
        auto &bytes = files[resolved(name)];
        if (!bytes) bytes = std::make_shared<Bytes>();
        return std::make_unique<MemoryFile>(*this, bytes, name, role, true);
    }
    program::LockResult lock(program::File &file) override {
        const Call call(*this, "lock");
        if (call.failed() || lock_failing.count(file.name()) > 0)
            io_error(file.role(), program::Operation::open, file.name());
        // Where the file system gives no locks, no other run can hold one.
        if (lockless.count(file.name()) > 0) return program::LockResult::not_supported;
        if (held_by_another_run(file.name())) return program::LockResult::held_elsewhere;
        auto &memory = dynamic_cast<MemoryFile &>(file);
        const auto held = locks_.find(memory.bytes());
        if (held != locks_.end() && held->second != &memory) return program::LockResult::held_elsewhere;
        locks_[memory.bytes()] = &memory;
        return program::LockResult::held;
    }
    program::FileIdentity identity(program::File &file) override {
        const Call call(*this, "identity");
        if (call.failed()) io_error(file.role(), program::Operation::query, file.name());
        return identity_of(dynamic_cast<MemoryFile &>(file).bytes());
    }
    program::Identified identity(const std::string &name) override {
        const Call call(*this, "identity_of_name");
        if (call.failed()) return {std::nullopt, io_failure()};
        if (const auto link = links.find(name); link != links.end())
            return {program::FileIdentity{1, std::hash<std::string>{}(name)}, {}};
        const auto it = files.find(name);
        if (it == files.end()) return {};
        return {identity_of(it->second.get()), {}};
    }
    program::CallFailure link(const std::string &existing, const std::string &name) override {
        const Call call(*this, "link");
        if (call.failed()) return io_failure();
        if (!makes_links) return {program::CallFailure::Kind::no_links, 18};
        const auto it = files.find(existing);
        if (it == files.end()) return {program::CallFailure::Kind::absent, 2};
        if (files.count(name) > 0 || links.count(name) > 0) return {program::CallFailure::Kind::exists, 17};
        files[name] = it->second;
        return {};
    }
    program::CallFailure rename(const std::string &from, const std::string &to) override {
        const Call call(*this, "rename");
        if (call.failed()) return io_failure();
        const auto it = files.find(from);
        if (it == files.end()) return {program::CallFailure::Kind::absent, 2};
        const auto there = files.find(to);
        if (windows_rules && there != files.end() &&
            (held_open.count(to) > 0 || open_count(there->second.get()) > 0))
            return {program::CallFailure::Kind::held_open, 5};
        // Between two names of one file, a rename does nothing.
        if (there != files.end() && there->second == it->second) return {};
        files[to] = it->second;
        links.erase(to);
        files.erase(from);
        return {};
    }
    void discard(std::unique_ptr<program::File> file, const std::string &name) noexcept override {
        const Call call(*this, "discard");
        if (!call.failed() && !refuses_removal(name)) files.erase(name);
        file.reset();
    }
    void take_marks(program::File &file, const std::optional<std::string> &) override {
        const Call call(*this, "take_marks");
        if (call.failed()) io_error(file.role(), program::Operation::put_in_place, file.name());
    }
    program::NameRules name_rules() override { return {255, windows_rules, 36}; }
    int error_code_for(int host_error, const std::string &) override { return error_of(host_error).code; }
    std::string reason_for(int host_error, const std::string &) override { return error_of(host_error).reason; }

  private:
    class MemoryFile;

    // One call that reaches the files: counted as it starts, failed where
    // the test's injection says so; a signal or a kill comes as it ends.
    class Call {
      public:
        Call(MemoryFileSystem &folder, const char *name) : folder_(folder) {
            if (folder_.ended) {
                failed_ = true;
                return;
            }
            folder_.call_names.push_back(name);
            folder_.held_at_call.push_back(folder_.signals && folder_.signals->holding());
            ++folder_.calls;
            const Injection &injection = folder_.injection;
            const bool counted = injection.call.empty() || injection.call == name;
            const bool picked = counted && ++folder_.counted_calls_ == injection.nth;
            const Injection::Kind kind = picked ? folder_.injection.kind : Injection::Kind::none;
            if (kind == Injection::Kind::act) injection.action();
            failed_ = kind == Injection::Kind::failure;
            delivers_ = kind == Injection::Kind::signal || kind == Injection::Kind::kill;
        }
        ~Call() {
            if (!delivers_ || !folder_.signals) return;
            if (folder_.injection.kind == Injection::Kind::kill)
                folder_.signals->kill();
            else
                folder_.signals->arrive(folder_.injection.signal);
        }
        Call(const Call &) = delete;
        Call &operator=(const Call &) = delete;
        bool failed() const { return failed_; }

      private:
        MemoryFileSystem &folder_;
        bool failed_ = false, delivers_ = false;
    };

    // The host's numbers here are POSIX's, as far as these calls use them;
    // any other is a broken drive's.
    struct HostError {
        int number;
        int code;
        const char *reason;
    };
    static HostError error_of(int number) {
        static constexpr HostError errors[] = {{2, program::code::file_not_found, "No such file"},
                                               {5, program::code::access_denied, "Permission denied"},
                                               {13, program::code::access_denied, "Permission denied"},
                                               {32, program::code::access_denied, "Sharing violation"},
                                               {36, program::code::path_not_found, "File name too long"}};
        for (const HostError &error : errors)
            if (error.number == number) return error;
        return {number, program::code::general_failure, "Input/output error"};
    }
    [[noreturn]] static void io_error(program::Role role, program::Operation operation, const std::string &name) {
        program::error_stop(program::code::general_failure, role, operation, name, "Input/output error");
    }
    static program::CallFailure io_failure() { return {program::CallFailure::Kind::other, 5 * 1000}; }
    static program::FileIdentity identity_of(const Bytes *bytes) {
        return {2, static_cast<std::uint64_t>(reinterpret_cast<std::uintptr_t>(bytes))};
    }

    // Where the file system gives no locks, no other run can hold one.
    bool held_by_another_run(const std::string &name) const {
        return locked_elsewhere.count(name) > 0 && lockless.count(name) == 0;
    }
    // A link leads to the file it names, which may not be there.
    std::string resolved(const std::string &name) const {
        const auto link = links.find(name);
        return link == links.end() ? name : link->second;
    }
    bool refuses_removal(const std::string &name) const {
        const auto held = held_open.find(name);
        return windows_rules && held != held_open.end() && !held->second;
    }
    int open_count(const Bytes *bytes) const {
        const auto it = open_.find(bytes);
        return it == open_.end() ? 0 : it->second;
    }
    void copy_from(const MemoryFileSystem &other) {
        files = other.files;
        locked_elsewhere = other.locked_elsewhere;
        lockless = other.lockless;
        lock_failing = other.lock_failing;
        failing_reads = other.failing_reads;
        devices = other.devices;
        standard_streams = other.standard_streams;
        links = other.links;
        read_only_folder = other.read_only_folder;
        makes_links = other.makes_links;
        windows_rules = other.windows_rules;
        held_open = other.held_open;
    }

    class MemoryFile final : public program::File {
      public:
        MemoryFile(MemoryFileSystem &folder, std::shared_ptr<Bytes> bytes, const std::string &name,
                   program::Role role, bool writable)
            : File(name, role), folder_(folder), bytes_(std::move(bytes)), writable_(writable) {
            ++folder_.open_[bytes_.get()];
        }
        ~MemoryFile() override { let_go(); }
        std::size_t read_some(std::uint8_t *buffer, std::size_t capacity) override {
            const std::size_t got = read_at(position_, buffer, capacity);
            position_ += got;
            return got;
        }
        std::size_t read_at(std::uint64_t offset, std::uint8_t *buffer, std::size_t capacity) override {
            const Call call(folder_, "read");
            if (call.failed() || reads_fail) io_error(role(), program::Operation::read, name());
            if (offset >= bytes_->size()) return 0;
            const std::size_t got = std::min<std::size_t>(capacity, bytes_->size() - offset);
            std::memcpy(buffer, bytes_->data() + offset, got);
            return got;
        }
        std::uint64_t size() override {
            const Call call(folder_, "size");
            if (call.failed()) io_error(role(), program::Operation::query, name());
            return bytes_->size();
        }
        void write_all(const std::uint8_t *data, std::size_t length) override {
            write_at(position_, data, length);
            position_ += length;
        }
        void write_at(std::uint64_t offset, const std::uint8_t *data, std::size_t length) override {
            const Call call(folder_, "write");
            if (!writable_)
                program::error_stop(program::code::access_denied, role(), program::Operation::write, name(),
                                    "Bad file descriptor");
            if (call.failed()) io_error(role(), program::Operation::write, name());
            if (offset + length > bytes_->size()) bytes_->resize(offset + length);
            if (length > 0) std::memcpy(bytes_->data() + offset, data, length);
        }
        void truncate() override {
            const Call call(folder_, "truncate");
            if (call.failed()) io_error(role(), program::Operation::write, name());
            bytes_->clear();
            position_ = 0;
        }
        void close() override {
            const Call call(folder_, "close");
            let_go();
            if (call.failed()) io_error(role(), program::Operation::close, name());
        }
        const Bytes *bytes() const { return bytes_.get(); }
        bool reads_fail = false;

      private:
        // The lock goes with the last of this file's handle.
        void let_go() {
            if (open_) {
                open_ = false;
                --folder_.open_[bytes_.get()];
                const auto lock = folder_.locks_.find(bytes_.get());
                if (lock != folder_.locks_.end() && lock->second == this) folder_.locks_.erase(lock);
            }
        }

        MemoryFileSystem &folder_;
        std::shared_ptr<Bytes> bytes_;
        bool writable_;
        bool open_ = true;
        std::uint64_t position_ = 0;
    };

    int counted_calls_ = 0;
    std::map<const Bytes *, int> open_;
    std::map<const Bytes *, const MemoryFile *> locks_;

    friend class MemoryBreaks;
};

void MemoryBreaks::kill() { end(kill_signal, 128 + kill_signal, false); }

void MemoryBreaks::end(int signal_number, int exit_code, bool last_words) {
    if (ended) return;
    End last;
    last.signal = signal_number;
    last.exit_code = last_words && told_exit_code_ ? *told_exit_code_ : exit_code;
    if (last_words) {
        if (files)
            for (const std::string &temporary : temporaries_) files->files.erase(temporary);
        if (!note_.empty()) last.notes.push_back(note_);
        for (std::size_t i = 0; i < output_lines_.size(); ++i)
            last.output += output_lines_[i] + (i + 1 < output_lines_.size() ? "\n" : "");
        if (!output_lines_.empty()) last.output += std::to_string(exit_code) + after_code_ + "\n";
    }
    ended = last;
    if (files) files->ended = true;
    if (at_end) at_end();
}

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
        notes.push_back(program::note_text(subject, text));
    }
    void stop_line(std::string_view text) noexcept override { line(text); }
};

} // namespace host
