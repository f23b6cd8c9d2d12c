#pragma once
// Running the built programs as a user would, in a folder of their own.
#include <cstdint>
#include <string>
#include <vector>

namespace test_support {

using Bytes = std::vector<std::uint8_t>;

struct Outcome {
    int exit_code = -1; // the exit status, or 128 + signal if killed
    std::string output; // standard output
    std::string errors; // standard error
};

// Runs `program` with `arguments` in `folder`, feeding `input` on standard
// input (then closing it). Waits at most `timeout_seconds`, then kills it.
Outcome run_program(const std::string &program, const std::vector<std::string> &arguments,
                    const std::string &folder, const std::string &input = "", int timeout_seconds = 30);

// A fresh, empty folder under the system's temporary folder, removed with
// everything in it when the object goes.
class TempFolder {
  public:
    TempFolder();
    ~TempFolder();
    TempFolder(const TempFolder &) = delete;
    TempFolder &operator=(const TempFolder &) = delete;
    const std::string &path() const { return path_; }
    std::string operator/(const std::string &name) const { return path_ + "/" + name; }

  private:
    std::string path_;
};

Bytes read_file(const std::string &path);
bool file_exists(const std::string &path);
void write_file(const std::string &path, const Bytes &bytes);
std::string text_of(const Bytes &bytes);

// Paths of the built programs, passed in by CMake.
std::string unmint_path();
std::string remint_path();

} // namespace test_support
