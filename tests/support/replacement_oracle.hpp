#pragma once
// What a run that replaces a name must leave, whatever ends it: a failure
// at any system call, a signal, a kill. One invariant, judged from the
// folder afterwards and what the run said, with no knowledge of how the
// programs put a file in place: the name holds the earlier file or the
// whole new one; when it changed, the backup holds the earlier file, and
// otherwise the older backup is untouched; no temporary file stays (but
// after a kill, or where removing it was what failed); every line said of
// a name is true; a --json object, once begun, is one whole object.
#include <algorithm>
#include <cctype>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace test_support {

using FolderBytes = std::map<std::string, std::vector<std::uint8_t>>;

// The names a run replaces, and what each holds before it and would hold
// after a whole run.
struct ReplacedNames {
    std::string name;                                 // the result's
    std::optional<std::vector<std::uint8_t>> earlier; // what stood there before
    std::vector<std::uint8_t> result;                 // what a whole run puts there
    std::string backup;                               // where the earlier file goes when it is kept
    std::optional<std::vector<std::uint8_t>> older;   // what stood at the backup's name before
    bool backup_due = false;                          // whether a whole run keeps the earlier file
    FolderBytes before;                               // the whole folder before
    // Where the earlier file may go when `backup` cannot be had: unmint's
    // numbered names.
    std::vector<std::string> other_backups = {};
};

// How a run ended, as the test saw it.
struct RunEnd {
    FolderBytes folder;             // every file afterwards
    std::vector<std::string> notes; // standard error's lines, without the program's name
    std::string output;             // standard output
    int exit_code = 0;
    bool json = false;
    bool killed = false;               // by SIGKILL: no last words
    bool temporaries_may_stay = false; // killed, or removing a temporary file was what failed
};

// Whether `text` is one JSON object and nothing else but blanks; the text
// of each of its top-level values that is no object or array (a string
// without its quotes) goes into `scalars`.
class JsonObject {
  public:
    explicit JsonObject(const std::string &text) : text_(text) {
        blanks();
        whole_ = object(true);
        blanks();
        whole_ = whole_ && at_ == text_.size();
    }
    bool whole() const { return whole_; }
    const std::map<std::string, std::string> &scalars() const { return scalars_; }

  private:
    void blanks() {
        while (at_ < text_.size() && std::isspace(static_cast<unsigned char>(text_[at_]))) ++at_;
    }
    bool take(char c) {
        blanks();
        if (at_ < text_.size() && text_[at_] == c) return ++at_, true;
        return false;
    }
    bool string(std::string *out) {
        if (!take('"')) return false;
        std::string value;
        while (at_ < text_.size() && text_[at_] != '"') {
            if (text_[at_] == '\\') value += text_[at_++];
            if (at_ < text_.size()) value += text_[at_++];
        }
        if (at_ == text_.size()) return false;
        ++at_;
        if (out) *out = value;
        return true;
    }
    bool value(std::string *scalar) {
        blanks();
        if (at_ == text_.size()) return false;
        const char c = text_[at_];
        if (c == '{') return object(false);
        if (c == '[') {
            ++at_;
            if (take(']')) return true;
            do
                if (!value(nullptr)) return false;
            while (take(','));
            return take(']');
        }
        if (c == '"') return string(scalar);
        const std::size_t start = at_;
        while (at_ < text_.size() && (std::isalnum(static_cast<unsigned char>(text_[at_])) || text_[at_] == '-' ||
                                      text_[at_] == '.' || text_[at_] == '+'))
            ++at_;
        const std::string word = text_.substr(start, at_ - start);
        if (scalar) *scalar = word;
        return word == "true" || word == "false" || word == "null" ||
               (!word.empty() && (std::isdigit(static_cast<unsigned char>(word[0])) || word[0] == '-'));
    }
    bool object(bool top) {
        if (!take('{')) return false;
        if (take('}')) return true;
        do {
            std::string key, scalar;
            if (!string(&key) || !take(':') || !value(&scalar)) return false;
            if (top) scalars_[key] = scalar;
        } while (take(','));
        return take('}');
    }

    const std::string &text_;
    std::size_t at_ = 0;
    bool whole_ = false;
    std::map<std::string, std::string> scalars_;
};

inline bool starts_with(const std::string &text, const std::string &start) { return text.rfind(start, 0) == 0; }

// "" when `end` keeps the invariant for `names`; otherwise each way it
// breaks it, one a line.
inline std::string broken_invariant(const ReplacedNames &names, const RunEnd &end) {
    std::string broken;
    const auto fail = [&](const std::string &why) { broken += why + "\n"; };
    const auto holds = [&](const std::string &name) -> std::optional<std::vector<std::uint8_t>> {
        const auto it = end.folder.find(name);
        if (it == end.folder.end()) return std::nullopt;
        return it->second;
    };
    const auto name_now = holds(names.name), backup_now = holds(names.backup);
    const bool new_file = name_now == names.result;
    if (name_now != names.earlier && !new_file)
        fail(names.name + " holds neither the earlier file nor the new one");
    const bool changed = new_file && names.earlier != names.result;
    // Another backup name, not there before, that holds the earlier file.
    const auto kept_elsewhere = [&](const std::string &name) {
        return changed && names.backup_due && names.before.count(name) == 0 && holds(name) == names.earlier &&
               std::find(names.other_backups.begin(), names.other_backups.end(), name) != names.other_backups.end();
    };
    bool kept = backup_now == names.earlier;
    for (const std::string &other : names.other_backups) kept = kept || kept_elsewhere(other);
    if (changed && names.backup_due && !kept) fail(names.name + " changed, but no backup holds the earlier file");
    if (backup_now != names.older && !(changed && names.backup_due && backup_now == names.earlier))
        fail(names.backup + " is not the older backup it was");
    for (const auto &[name, bytes] : end.folder) {
        if (name == names.name || name == names.backup || kept_elsewhere(name)) continue;
        const auto was = names.before.find(name);
        if (was == names.before.end()) {
            if (!(starts_with(name, ".") && end.temporaries_may_stay)) fail(name + " was left behind");
        } else if (was->second != bytes) {
            fail(name + " changed");
        }
    }
    for (const auto &[name, bytes] : names.before)
        if (name != names.name && name != names.backup && end.folder.count(name) == 0) fail(name + " is gone");

    // What the run said of the names must be true of them.
    for (const std::string &note : end.notes) {
        const std::string about_name = names.name + ": ", about_backup = names.backup + ": ";
        if (note == about_name + "left as it was") {
            if (!names.earlier || name_now != names.earlier) fail("said \"" + note + "\", untrue");
        } else if (note == about_name + "not written") {
            if (names.earlier || name_now) fail("said \"" + note + "\", untrue");
        } else if (starts_with(note, about_name) && note.find(" is kept as ") != std::string::npos) {
            const std::string named = note.substr(note.find(" is kept as ") + 12);
            if (!new_file || holds(named) != names.earlier) fail("said \"" + note + "\", untrue");
        } else if (note == about_backup + "kept as it was; the earlier copy equals this run's") {
            if (backup_now != names.older) fail("said \"" + note + "\", untrue");
        } else if (starts_with(note, about_name + "written: ") ||
                   (starts_with(note, about_name) && note.find(" changed, ") != std::string::npos)) {
            if (!new_file) fail("said \"" + note + "\", untrue");
        } else if (starts_with(note, about_name + "changed by another program")) {
            fail("said \"" + note + "\", though no other program ran");
        }
    }
    if (!end.json && end.output.find("Update process complete!") != std::string::npos && !new_file)
        fail("said the update was complete, untrue");
    // A run ended before it began its object (before its main, say) has
    // written nothing to cut.
    if (end.json && !end.killed && !end.output.empty()) {
        const JsonObject object(end.output);
        if (!object.whole()) {
            fail("standard output is no whole JSON object: " + end.output);
        } else {
            const auto &scalars = object.scalars();
            const auto written = scalars.find("written");
            if (written != scalars.end() && written->second == names.name && !new_file)
                fail("the object says " + names.name + " was written, untrue");
            const auto code = scalars.find("exit_code");
            if (code == scalars.end() || code->second != std::to_string(end.exit_code))
                fail("the object's exit_code is not the run's, " + std::to_string(end.exit_code));
        }
    }
    return broken;
}

} // namespace test_support
