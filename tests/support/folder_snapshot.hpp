#pragma once
// What a folder holds, to show that a run touched nothing it should not.
// Portable: std::filesystem tells kinds and modes apart, FIFOs and sockets
// too where the system has them.
#include "tests/support/run_program.hpp"

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <system_error>

namespace test_support {

inline bool is_regular_file(const std::string &path) {
    std::error_code error;
    return std::filesystem::is_regular_file(std::filesystem::symlink_status(path, error));
}

// One entry as it stands: its kind, mode and, for a file, its bytes.
inline std::string describe(const std::string &path) {
    namespace fs = std::filesystem;
    std::error_code error;
    const fs::file_status status = fs::symlink_status(path, error);
    if (error || status.type() == fs::file_type::not_found) return "absent";
    std::ostringstream out;
    out << "mode " << std::oct << (static_cast<unsigned>(status.permissions()) & 07777) << std::dec << ' ';
    switch (status.type()) {
    case fs::file_type::symlink: out << "link to " << fs::read_symlink(path).string(); break;
    case fs::file_type::directory: out << "folder"; break;
    case fs::file_type::fifo: out << "fifo"; break;
    case fs::file_type::socket: out << "socket"; break;
    case fs::file_type::regular: {
        out << "file of " << fs::file_size(path) << " bytes";
        if (std::ifstream(path, std::ios::binary)) {
            std::uint64_t hash = 14695981039346656037u; // FNV-1a
            for (const std::uint8_t byte : read_file(path)) hash = (hash ^ byte) * 1099511628211u;
            out << ", hash " << std::hex << hash;
        } else {
            out << ", changed " << fs::last_write_time(path).time_since_epoch().count();
        }
        break;
    }
    default: out << "other";
    }
    return out.str();
}

// Every entry under `folder`, links not followed, by its name below
// `folder` (with '/' between folders), as `describe_entry` describes it.
template <class Describe>
std::map<std::string, std::string> folder_listing(const std::string &folder, Describe describe_entry) {
    std::map<std::string, std::string> entries;
    for (auto it = std::filesystem::recursive_directory_iterator(folder);
         it != std::filesystem::recursive_directory_iterator(); ++it)
        entries[it->path().lexically_relative(folder).generic_string()] = describe_entry(it->path().string());
    return entries;
}

// Every entry under `folder`: any change to a name, its kind, its mode or
// its bytes shows.
inline std::map<std::string, std::string> snapshot(const std::string &folder) {
    return folder_listing(folder, [](const std::string &path) { return describe(path); });
}

} // namespace test_support
