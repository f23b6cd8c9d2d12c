// The portable half of tests/support/run_program.hpp: folders, files and
// the command that starts a program.
#include "tests/support/run_program.hpp"
#include "tests/support/test_config.hpp"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <random>
#include <sstream>
#include <stdexcept>
#include <system_error>

namespace test_support {

namespace fs = std::filesystem;

namespace {

[[noreturn]] void fail(const std::string &what) { throw std::runtime_error(what); }
[[noreturn]] void fail_with_errno(const std::string &what) { fail(what + ": " + std::strerror(errno)); }

} // namespace

// Carries only the input and the timeout over; the other options keep their RunOptions defaults,
// so this is a run with no stop, limit or dropped privileges.
Outcome run_program(const std::string &program, const std::vector<std::string> &arguments,
                    const std::string &folder, const std::string &input, int timeout_seconds) {
    RunOptions options;
    options.input = input;
    options.timeout_seconds = timeout_seconds;
    return run_program(program, arguments, folder, options);
}

std::vector<std::string> command_for(const std::string &program) {
    const fs::path name = fs::path(program).filename();
    std::vector<std::string> command;
    // Only the last part of the path is compared, so a copy of a built program in another folder
    // still gets the runner. With an empty runner the command is the program alone.
    for (const std::string &built : {unmint_path(), remint_path(), sb7_to_srec_path(), srec_to_sb7_path()})
        if (name == fs::path(built).filename()) command = config::runner;
    command.push_back(program);
    return command;
}

std::vector<std::string> strace_environment() {
    const char *sanitizer_options = std::getenv("ASAN_OPTIONS");
    // The addition goes last because a later setting overrides an earlier one: "detect_leaks=1"
    // becomes "detect_leaks=1:detect_leaks=0", which turns the leak check off and keeps the other
    // settings.
    return {"-E", std::string("ASAN_OPTIONS=") + (sanitizer_options ? sanitizer_options : "") + ":detect_leaks=0"};
}

// An absolute `name` replaces `folder` altogether, as the path operator does.
std::string join(const std::string &folder, const std::string &name) { return (fs::path(folder) / name).string(); }

TempFolder::TempFolder() : TempFolder(fs::temp_directory_path().string()) {}

TempFolder::TempFolder(const std::string &parent) {
    static std::mt19937_64 random(std::random_device{}());
    for (int attempt = 0; attempt < 100; ++attempt) {
        std::ostringstream name;
        name << "sb7-test-" << std::hex << random();
        const fs::path path = fs::path(parent) / name.str();
        std::error_code error;
        // True only when this call made the folder. A folder already there gives false without an
        // error, and the loop draws another name.
        if (fs::create_directory(path, error)) {
            fs::permissions(path, fs::perms::owner_all, fs::perm_options::replace);
            path_ = path.string();
            return;
        }
        // A real failure, such as a missing parent, would meet every other name too, so it ends
        // the attempts at once.
        if (error) fail("create a folder in " + parent + ": " + error.message());
    }
    fail("no fresh folder name in " + parent);
}

TempFolder::~TempFolder() {
    // Errors are dropped because a destructor must not throw. Each folder is opened up before the
    // iterator steps into it; links are passed over, since changing modes through one would reach
    // outside this folder.
    std::error_code ignored;
    // Tests may leave read-only folders behind; open them up to remove them.
    for (auto it = fs::recursive_directory_iterator(path_, ignored); it != fs::recursive_directory_iterator();
         it.increment(ignored))
        if (it->is_directory(ignored) && !it->is_symlink(ignored))
            fs::permissions(it->path(), fs::perms::owner_all, fs::perm_options::add, ignored);
    // The iterator yields only what is inside, so the top folder needs its own change before its
    // entries can be removed.
    fs::permissions(path_, fs::perms::owner_all, fs::perm_options::add, ignored);
    fs::remove_all(path_, ignored);
}

Bytes read_file(const std::string &path) {
    Bytes bytes;
    FILE *file = std::fopen(path.c_str(), "rb");
    if (!file) fail_with_errno("open " + path);
    std::uint8_t chunk[65536];
    std::size_t got;
    while ((got = std::fread(chunk, 1, sizeof chunk, file)) > 0) bytes.insert(bytes.end(), chunk, chunk + got);
    std::fclose(file);
    return bytes;
}

bool file_exists(const std::string &path) {
    std::error_code error;
    // A lookup that fails, for lack of permission say, counts as absent.
    return fs::symlink_status(path, error).type() != fs::file_type::not_found && !error;
}

void write_file(const std::string &path, const Bytes &bytes) {
    FILE *file = std::fopen(path.c_str(), "wb");
    if (!file) fail_with_errno("create " + path);
    // An empty vector's data() may be null, which fwrite must not get.
    const bool written = bytes.empty() || std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
    // Closing comes first in the test so that it happens even after a short write; it also flushes
    // the buffer, so a full disk may show only here.
    if (std::fclose(file) != 0 || !written) fail_with_errno("write " + path);
}

// Built from the range, so zero bytes are kept and do not end the text.
std::string text_of(const Bytes &bytes) { return std::string(bytes.begin(), bytes.end()); }

std::string find_on_path(const std::string &name) {
#ifdef _WIN32
    const char separator = ';';
#else
    const char separator = ':';
#endif
    const char *path = std::getenv("PATH");
    std::istringstream folders(path ? path : "");
    for (std::string folder; std::getline(folders, folder, separator);) {
        // An empty entry stands for the current folder: "/bin::/usr/bin" is searched as "/bin",
        // "." and "/usr/bin".
        const fs::path candidate = fs::path(folder.empty() ? "." : folder) / name;
        std::error_code error;
        const fs::file_status status = fs::status(candidate, error);
        const fs::perms runnable = fs::perms::owner_exec | fs::perms::group_exec | fs::perms::others_exec;
        // A folder of that name is passed over, and any one of the three execute bits is enough,
        // whoever runs the tests.
        if (!error && fs::is_regular_file(status) && (status.permissions() & runnable) != fs::perms::none)
            return candidate.string();
    }
    return "";
}

std::string unmint_path() { return UNMINT_PATH; }
std::string remint_path() { return REMINT_PATH; }
std::string sb7_to_srec_path() { return SB7_TO_SREC_PATH; }
std::string srec_to_sb7_path() { return SREC_TO_SB7_PATH; }

} // namespace test_support
