// README.txt of the zip quotes what the programs print: every sample line
// in it (two blanks in, then a program's name and a colon, a --changes
// line or a --map range) is a line that one of the runs it describes
// prints, here, on the sample record file.
#include "host/wide_text_win32.hpp"
#include "tests/windows/run_windows.hpp"
#include "tools/record_generator.hpp"

#include <gtest/gtest.h>

#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

using namespace windows_test;

std::vector<std::string> sample_lines() {
    const Bytes text = read_file(readme_path());
    std::istringstream in(std::string(text.begin(), text.end()));
    std::vector<std::string> samples;
    const char *const starts[] = {"unmint: ", "remint: ", "sb7_to_srec: ", "srec_to_sb7: ", "0x", "covered "};
    for (std::string line; std::getline(in, line);) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line.rfind("  ", 0) != 0 || line[2] == ' ') continue;
        for (const char *start : starts)
            if (line.compare(2, std::string(start).size(), start) == 0) samples.push_back(line.substr(2));
    }
    return samples;
}

void add_lines(std::set<std::string> &printed, const std::string &text) {
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        printed.insert(line);
    }
}

void set_byte(const std::string &path, std::size_t address, std::uint8_t value) {
    Bytes image = read_file(path);
    image.at(address) = value;
    write_file(path, image);
}

TEST(Readme, QuotesTheLinesAsTheProgramsPrintThem) {
    const std::vector<std::string> samples = sample_lines();
    ASSERT_GE(samples.size(), 10u) << "README.txt holds too few sample lines to be read as such";
    TempFolder folder;
    write_file(folder / "ROM.SB7", generator::sample_records());
    std::set<std::string> printed;
    const auto run_and_keep = [&](const std::string &program, const std::vector<std::string> &arguments,
                                  const std::string &keys = "") {
        const Outcome outcome = run(program, arguments, folder.path(), keys);
        add_lines(printed, outcome.output);
        add_lines(printed, outcome.errors);
    };
    // The round trip and the lines around it, in the order README.txt
    // tells them.
    run_and_keep(unmint_path(), {"ROM.SB7"}, "2");
    run_and_keep(unmint_path(), {"--map", "--fill", "FF", "ROM.SB7"});
    set_byte(folder / "ROM.bin", 0x00101, 0x12);
    set_byte(folder / "ROM.bin", 0x00102, 0x34);
    set_byte(folder / "ROM.bin", 0x10005, 0x56);
    run_and_keep(remint_path(), {"-n", "--changes", "ROM.SB7", "ROM.bin"});
    run_and_keep(remint_path(), {"ROM.SB7", "ROM.bin"});
    set_byte(folder / "ROM.bin", 0x1F800, 0x00);
    run_and_keep(remint_path(), {"ROM.SB7", "ROM.bin"});
    // A copy that differs from the one before: that one is kept.
    set_byte(folder / "ROM.bin", 0x00101, 0x21);
    run_and_keep(remint_path(), {"ROM.SB7", "ROM.bin"});
    run_and_keep(remint_path(), {"--strict", "ROM.SB7", "ROM.bin"});
    run_and_keep(remint_path(), {"ROM.bin", "ROM.SB7"});
    run_and_keep(remint_path(), {"ROM.SB7", "GONE.BIN"});
    run_and_keep(unmint_path(), {"ROM.SB7"}, "2");
    run_and_keep(unmint_path(), {});
    run_and_keep(remint_path(), {});
    // The lines that say what to do: an image given to unmint, a name
    // Windows keeps for a device, a read-only image.
    run_and_keep(unmint_path(), {"ROM.bin"});
    run_and_keep(remint_path(), {"aux.sb7", "ROM.bin"});
    const std::wstring image = host::wide_from_utf8(folder / "ROM.bin");
    ASSERT_TRUE(::SetFileAttributesW(image.c_str(), FILE_ATTRIBUTE_READONLY));
    run_and_keep(unmint_path(), {"ROM.SB7"}, "2");
    ::SetFileAttributesW(image.c_str(), FILE_ATTRIBUTE_NORMAL);
    // Shown only on a console of the program's own, which waits for a key
    // typed there.
    const std::set<std::string> only_on_a_console_of_its_own = {"unmint: press any key to close this window"};
    for (const std::string &sample : samples) {
        if (only_on_a_console_of_its_own.count(sample) == 0) {
            EXPECT_EQ(printed.count(sample), 1u) << "README.txt quotes a line no run prints:\n" << sample;
        }
    }
}

} // namespace
