#pragma once
// Running the built .exe files from a Windows test program, in a folder of
// its own, with pipes for all three standard handles.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>
#include <windows.h>

namespace windows_test {

using Bytes = std::vector<std::uint8_t>;

struct Outcome {
    unsigned long exit_code = 0;
    std::string output; // standard output, as bytes
    std::string errors; // standard error, as bytes
};

// Runs `program` (a UTF-8 path) with `arguments`, quoted for the C runtime,
// in `folder`; `input` is written to standard input, which is then closed.
// A run that takes longer than `timeout_ms` is ended and fails the test.
// `creation_flags` go to CreateProcessW (CREATE_NEW_CONSOLE: a console of
// the program's own, as Explorer gives it).
Outcome run(const std::string &program, const std::vector<std::string> &arguments, const std::string &folder,
            const std::string &input = "", unsigned long timeout_ms = 20000, unsigned long creation_flags = 0);

// The same start, with the end awaited by `wait_for_end` on this thread
// (a debugger's loop must run on the thread that started the program):
// true when the program ended, false when it is to be ended and the run
// failed.
Outcome run_started(const std::string &program, const std::vector<std::string> &arguments,
                    const std::string &folder, const std::string &input, unsigned long creation_flags,
                    const std::function<bool(const PROCESS_INFORMATION &)> &wait_for_end);

// One argument as the C runtime will split it back out of a command line.
std::wstring quoted_argument(const std::wstring &argument);

// unmint.exe, remint.exe, sb7_to_srec.exe and srec_to_sb7.exe beside this
// test's build.
std::string unmint_path();
std::string remint_path();
std::string sb7_to_srec_path();
std::string srec_to_sb7_path();
// packaging/windows/icons and packaging/windows/README.txt of the source
// tree.
std::string icons_folder();
std::string readme_path();

// A fresh folder under the user's temporary folder, removed with what it
// holds, attributes and all, when the object goes.
class TempFolder {
  public:
    TempFolder();
    ~TempFolder();
    TempFolder(const TempFolder &) = delete;
    TempFolder &operator=(const TempFolder &) = delete;
    const std::string &path() const { return path_; }
    std::string operator/(const std::string &name) const { return path_ + "\\" + name; }

  private:
    std::string path_;
};

Bytes read_file(const std::string &path);
void write_file(const std::string &path, const Bytes &bytes);
bool file_exists(const std::string &path);

} // namespace windows_test
