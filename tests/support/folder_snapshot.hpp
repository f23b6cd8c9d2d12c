#pragma once
// What a folder holds, to show that a run touched nothing it should not.
#include "tests/support/run_program.hpp"

#include <cstdint>
#include <filesystem>
#include <map>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace test_support {

inline bool is_regular_file(const std::string &path) {
    struct stat info {};
    return ::lstat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

// One entry as it stands: its kind, mode and, for a file, its bytes.
inline std::string describe(const std::string &path) {
    struct stat info {};
    if (::lstat(path.c_str(), &info) != 0) return "absent";
    std::ostringstream out;
    out << "mode " << std::oct << (info.st_mode & 07777) << std::dec << ' ';
    if (S_ISLNK(info.st_mode)) {
        out << "link to " << std::filesystem::read_symlink(path).string();
    } else if (S_ISDIR(info.st_mode)) {
        out << "folder";
    } else if (S_ISFIFO(info.st_mode)) {
        out << "fifo";
    } else if (S_ISSOCK(info.st_mode)) {
        out << "socket";
    } else if (S_ISREG(info.st_mode)) {
        out << "file of " << info.st_size << " bytes";
        if (::access(path.c_str(), R_OK) == 0) {
            std::uint64_t hash = 14695981039346656037u; // FNV-1a
            for (const std::uint8_t byte : read_file(path)) hash = (hash ^ byte) * 1099511628211u;
            out << ", hash " << std::hex << hash;
        } else {
            out << ", changed " << info.st_mtim.tv_sec << '.' << info.st_mtim.tv_nsec;
        }
    } else {
        out << "other";
    }
    return out.str();
}

// Every entry under `folder`, links not followed: any change to a name, its
// kind, its mode or its bytes shows.
inline std::map<std::string, std::string> snapshot(const std::string &folder) {
    std::map<std::string, std::string> entries;
    for (auto it = std::filesystem::recursive_directory_iterator(folder);
         it != std::filesystem::recursive_directory_iterator(); ++it) {
        const std::string path = it->path().string();
        entries[path.substr(folder.size() + 1)] = describe(path);
    }
    return entries;
}

} // namespace test_support
