/*
 * Starts a program with its standard handles on pipes, feeds it input and collects both outputs
 * and the exit code; temporary folders and byte-exact file access serve the tests around such
 * runs. `run` only adds a timed wait to `run_started`, which drains the outputs on two threads
 * while the calling thread writes the input and then waits. Pipe ends must be closed in the right
 * order, or one side waits forever for an end of data. Paths to programs and other files start
 * from the folder of the running test program, so its current folder doesn't matter.
 */
#include "tests/windows/run_windows.hpp"

#include "host/wide_text_win32.hpp"

#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <thread>

namespace windows_test {

namespace fs = std::filesystem;
using host::utf8_from_wide;
using host::wide_from_utf8;

namespace {

// Call it straight after the failed call, as a later Windows call can replace the error code.
[[noreturn]] void fail(const std::string &what) {
    throw std::runtime_error(what + ": Windows error " + std::to_string(::GetLastError()));
}

// Owns one handle. `close` clears the value, so closing early and then being destroyed closes it
// once; copies are forbidden because two owners would close it twice.
struct Handle {
    HANDLE value = nullptr;
    Handle() = default;
    Handle(const Handle &) = delete;
    Handle &operator=(const Handle &) = delete;
    ~Handle() { close(); }
    void close() {
        if (value) ::CloseHandle(value);
        value = nullptr;
    }
};

// A pipe whose `child_end` the child inherits; ours stays with us.
void make_pipe(Handle &ours, Handle &child_end, bool child_reads) {
    SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
    Handle read_end, write_end;
    if (!::CreatePipe(&read_end.value, &write_end.value, &inherit, 0)) fail("CreatePipe");
    Handle &mine = child_reads ? write_end : read_end;
    // Both ends are created inheritable, and ours is taken back here. A child that inherited the
    // write end of its own input would hold that pipe open and never see the input end.
    if (!::SetHandleInformation(mine.value, HANDLE_FLAG_INHERIT, 0)) fail("SetHandleInformation");
    // The swaps hand the ends to the caller and leave the locals with the caller's null values. If
    // a step above throws, the locals still close what was created.
    std::swap(ours.value, mine.value);
    std::swap(child_end.value, (child_reads ? read_end : write_end).value);
}

// Reading ends when the last write end of the pipe is closed, so this process must have closed its
// copy of the child's end.
void drain(HANDLE from, std::string &into) {
    char chunk[4096];
    DWORD got = 0;
    while (::ReadFile(from, chunk, sizeof chunk, &got, nullptr) && got > 0) into.append(chunk, got);
}

fs::path module_folder() {
    wchar_t name[MAX_PATH];
    const DWORD length = ::GetModuleFileNameW(nullptr, name, MAX_PATH);
    return fs::path(std::wstring(name, length)).parent_path();
}

} // namespace

std::wstring quoted_argument(const std::wstring &argument) {
    // An empty argument needs quotes, or it would vanish from the command line. Backslashes alone
    // need none, as they are special only before a quote.
    if (!argument.empty() && argument.find_first_of(L" \t\"") == std::wstring::npos) return argument;
    std::wstring out = L"\"";
    std::size_t backslashes = 0;
    for (const wchar_t c : argument) {
        if (c == L'\\') {
            ++backslashes;
            continue;
        }
        // Backslashes before a quote are doubled and one more escapes the quote, so a\"b becomes
        // "a\\\"b". Before other characters they stay as they are.
        out.append(c == L'"' ? backslashes * 2 + 1 : backslashes, L'\\');
        backslashes = 0;
        out += c;
    }
    out.append(backslashes * 2, L'\\');
    return out + L"\"";
}

Outcome run(const std::string &program, const std::vector<std::string> &arguments, const std::string &folder,
            const std::string &input, unsigned long timeout_ms, unsigned long creation_flags) {
    return run_started(program, arguments, folder, input, creation_flags, [&](const PROCESS_INFORMATION &process) {
        return ::WaitForSingleObject(process.hProcess, timeout_ms) == WAIT_OBJECT_0;
    });
}

Outcome run_started(const std::string &program, const std::vector<std::string> &arguments,
                    const std::string &folder, const std::string &input, unsigned long creation_flags,
                    const std::function<bool(const PROCESS_INFORMATION &)> &wait_for_end) {
    std::wstring line = quoted_argument(wide_from_utf8(program));
    for (const std::string &argument : arguments) line += L" " + quoted_argument(wide_from_utf8(argument));

    Handle in_ours, in_child, out_ours, out_child, err_ours, err_child;
    make_pipe(in_ours, in_child, true);
    make_pipe(out_ours, out_child, false);
    make_pipe(err_ours, err_child, false);
    STARTUPINFOW start{};
    start.cb = sizeof start;
    start.dwFlags = STARTF_USESTDHANDLES;
    start.hStdInput = in_child.value;
    start.hStdOutput = out_child.value;
    start.hStdError = err_child.value;
    PROCESS_INFORMATION process{};
    const std::wstring wide_folder = wide_from_utf8(folder);
    // With no application name given, Windows takes the program from the start of `line`, hence
    // its quoting. The line is passed as a writable buffer because CreateProcessW may modify it,
    // and TRUE lets the child inherit its pipe ends.
    if (!::CreateProcessW(nullptr, line.data(), nullptr, nullptr, TRUE, creation_flags, nullptr,
                          wide_folder.c_str(), &start, &process))
        fail("CreateProcessW " + program);
    Handle process_handle, thread_handle;
    process_handle.value = process.hProcess;
    thread_handle.value = process.hThread;
    // The child has its own copies now. Were the write ends left open here, `drain` would never
    // see the end and the joins below would hang.
    in_child.close();
    out_child.close();
    err_child.close();

    Outcome outcome;
    // Both outputs must be drained while the input is being written: a child blocked on a full
    // output pipe stops reading its input, and each side would wait for the other.
    std::thread output([&] { drain(out_ours.value, outcome.output); });
    std::thread errors([&] { drain(err_ours.value, outcome.errors); });
    // A program that stops reading early breaks the pipe: that is its
    // business, not a failure of the run.
    for (std::size_t fed = 0; fed < input.size();) {
        DWORD put = 0;
        if (!::WriteFile(in_ours.value, input.data() + fed, static_cast<DWORD>(input.size() - fed), &put, nullptr))
            break;
        fed += put;
    }
    // Gives the child its end of input; a program that reads to the end would otherwise not finish
    // during the wait.
    in_ours.close();
    const bool ended = wait_for_end(process);
    // Ending the child closes its pipe ends, which lets the two reading threads finish.
    if (!ended) ::TerminateProcess(process.hProcess, 124);
    output.join();
    errors.join();
    ::GetExitCodeProcess(process.hProcess, &outcome.exit_code);
    // Thrown only after the joins, since destroying a thread that is still joinable terminates the
    // test program.
    if (!ended) throw std::runtime_error(program + " did not end within the time allowed");
    return outcome;
}

std::string unmint_path() { return (module_folder() / PROGRAMS_FROM_TESTS / "unmint.exe").u8string(); }
std::string remint_path() { return (module_folder() / PROGRAMS_FROM_TESTS / "remint.exe").u8string(); }
std::string sb7_to_srec_path() { return (module_folder() / PROGRAMS_FROM_TESTS / "sb7_to_srec.exe").u8string(); }
std::string icons_folder() { return (module_folder() / ICONS_FROM_TESTS).u8string(); }
std::string readme_path() { return (module_folder() / README_FROM_TESTS).u8string(); }
std::string srec_to_sb7_path() { return (module_folder() / PROGRAMS_FROM_TESTS / "srec_to_sb7.exe").u8string(); }

TempFolder::TempFolder() {
    static unsigned counter = 0;
    const fs::path base = fs::temp_directory_path();
    for (;;) {
        const fs::path candidate =
            base / ("sb7-win-" + std::to_string(::GetCurrentProcessId()) + "-" + std::to_string(++counter));
        // Creating the folder is also the check that it is new. A name left over from an earlier
        // process with the same number just moves the counter on, while another error throws
        // instead of looping forever.
        if (::CreateDirectoryW(candidate.c_str(), nullptr)) {
            path_ = candidate.u8string();
            return;
        }
        if (::GetLastError() != ERROR_ALREADY_EXISTS) fail("CreateDirectoryW");
    }
}

TempFolder::~TempFolder() {
    // Errors while clearing up are collected here and dropped, because an exception leaving a
    // destructor would end the test program.
    std::error_code ignored;
    // Read-only files refuse deletion until their attribute goes.
    for (auto it = fs::recursive_directory_iterator(fs::u8path(path_), ignored);
         it != fs::recursive_directory_iterator(); it.increment(ignored))
        ::SetFileAttributesW(it->path().c_str(), FILE_ATTRIBUTE_NORMAL);
    fs::remove_all(fs::u8path(path_), ignored);
}

Bytes read_file(const std::string &path) {
    // Binary mode keeps CR LF pairs and 0x1A bytes as they are in the file.
    std::ifstream file(fs::u8path(path), std::ios::binary);
    if (!file) throw std::runtime_error("cannot read " + path);
    return Bytes(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

void write_file(const std::string &path, const Bytes &bytes) {
    std::ofstream file(fs::u8path(path), std::ios::binary | std::ios::trunc);
    file.write(reinterpret_cast<const char *>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    // Flushing brings a failed write to light here; left to the destructor, it would pass
    // unnoticed. A file that couldn't be opened is caught by the same check.
    if (!file.flush()) throw std::runtime_error("cannot write " + path);
}

bool file_exists(const std::string &path) {
    // True for a folder as well, since only the presence of attributes is tested.
    return ::GetFileAttributesW(wide_from_utf8(path).c_str()) != INVALID_FILE_ATTRIBUTES;
}

} // namespace windows_test
