// Firmware where it lies: a table of images at a base and of a size, each
// file extracted with --base and --size and written back, judged by
// srec_cat (-crop, -offset) and objcopy (--change-addresses), which read
// every 32-bit address; a record past either end of the image is refused
// with where the data lie and the options that take them. remint --set
// gives the copy that extracting, editing and writing back give.
// Seeded; WINDOW_ORACLE_SEED=N repeats a run.
#include "tests/support/case_name.hpp"
#include "tests/support/records.hpp"
#include "tests/support/run_program.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <random>
#include <set>
#include <string>
#include <vector>

namespace {

using namespace test_support;

std::uint32_t base_seed() {
    const char *given = std::getenv("WINDOW_ORACLE_SEED");
    return given && *given ? static_cast<std::uint32_t>(std::strtoul(given, nullptr, 0)) : 20270301u;
}

std::string hex(std::uint64_t value, int digits) {
    char text[24];
    std::snprintf(text, sizeof text, "0x%0*llX", digits, static_cast<unsigned long long>(value));
    return text;
}

// A run of data bytes at an address, one line or record each.
struct DataRun {
    std::uint32_t address;
    Bytes data;
};

std::string hex_pairs(const Bytes &bytes) {
    static const char digits[] = "0123456789ABCDEF";
    std::string text;
    for (const std::uint8_t byte : bytes) {
        text += digits[byte >> 4];
        text += digits[byte & 0xF];
    }
    return text;
}

// An S-record of `type` with a field of `field_bytes` bytes holding `field`.
std::string s_record(char type, std::uint32_t field, std::size_t field_bytes, const Bytes &data) {
    Bytes bytes = {static_cast<std::uint8_t>(field_bytes + data.size() + 1)};
    for (std::size_t i = field_bytes; i > 0; --i)
        bytes.push_back(static_cast<std::uint8_t>(field >> (8 * (i - 1))));
    bytes.insert(bytes.end(), data.begin(), data.end());
    unsigned sum = 0;
    for (const std::uint8_t byte : bytes) sum += byte;
    bytes.push_back(static_cast<std::uint8_t>(0xFF - sum % 256));
    return std::string("S") + type + hex_pairs(bytes) + "\n";
}

std::string hex_line(std::uint8_t type, std::uint16_t offset, const Bytes &data) {
    Bytes bytes = {static_cast<std::uint8_t>(data.size()), static_cast<std::uint8_t>(offset >> 8),
                   static_cast<std::uint8_t>(offset), type};
    bytes.insert(bytes.end(), data.begin(), data.end());
    unsigned sum = 0;
    for (const std::uint8_t byte : bytes) sum += byte;
    bytes.push_back(static_cast<std::uint8_t>((256 - sum % 256) % 256));
    return ":" + hex_pairs(bytes) + "\n";
}

// The runs as a file of the form its extension names: S1, S2 or S3 lines
// (.s19, .s28, any other S-record name), Intel HEX in rising pages, or
// binary records (.sb7).
Bytes file_of(const std::vector<DataRun> &runs, const std::string &extension) {
    if (extension == ".sb7") {
        Bytes out;
        for (const DataRun &run : runs) {
            const Bytes record = data_record(run.address, run.data);
            out.insert(out.end(), record.begin(), record.end());
        }
        const Bytes end = generator::end_record();
        out.insert(out.end(), end.begin(), end.end());
        return out;
    }
    std::string text;
    if (extension == ".hex") {
        std::vector<DataRun> sorted = runs;
        std::sort(sorted.begin(), sorted.end(),
                  [](const DataRun &a, const DataRun &b) { return a.address < b.address; });
        std::uint32_t page = 0;
        for (const DataRun &run : sorted) {
            if (run.address >> 16 != page) {
                page = run.address >> 16;
                text += hex_line(0x04, 0, {static_cast<std::uint8_t>(page >> 8), static_cast<std::uint8_t>(page)});
            }
            text += hex_line(0x00, static_cast<std::uint16_t>(run.address), run.data);
        }
        text += hex_line(0x01, 0, {});
    } else {
        const std::size_t field = extension == ".s19" ? 2 : extension == ".s28" ? 3 : 4;
        text += s_record('0', 0, 2, {'f', 'w'});
        for (const DataRun &run : runs)
            text += s_record(static_cast<char>('0' + field - 1), run.address, field, run.data);
        text += s_record(static_cast<char>('0' + 11 - field), 0, field, {});
    }
    return Bytes(text.begin(), text.end());
}

// The S3 text of a binary record file, for the judges: the bytes after
// each record's kind as digit pairs, up to the end record.
Bytes text_of_binary(const Bytes &binary) {
    std::string text;
    for (std::size_t at = 0; at + 3 <= binary.size() && binary[at] == 'S' && binary[at + 1] == 'B';) {
        const std::size_t length = binary[at + 2] + 1u;
        text += "S3" + hex_pairs(Bytes(binary.begin() + at + 2, binary.begin() + at + 2 + length)) + "\n";
        at += 2 + length;
    }
    return Bytes(text.begin(), text.end());
}

struct WindowCase {
    const char *name;
    std::uint32_t base;
    std::uint64_t size;
    std::string extension;
    // Where the last run lies: well inside, ending at the image's last
    // byte, or with a byte one past it or one below the base.
    enum class Edge { inside, last_byte, one_past, one_below } edge = Edge::inside;
    bool options_given = true; // false: the default image, no --base or --size
};

void PrintTo(const WindowCase &c, std::ostream *out) { *out << c.name; }

using Edge = WindowCase::Edge;

const WindowCase window_cases[] = {
    {"today_128k_at_0", 0, 0x20000, ".s28", Edge::inside, false},
    {"today_128k_at_0_given", 0, 0x20000, ".hex"},
    {"stm32_64k", 0x08000000, 0x10000, ".hex"},
    {"stm32_1m", 0x08000000, 0x100000, ".s37"},
    {"stm32_2m_binary", 0x08000000, 0x200000, ".sb7"},
    {"automotive_at_0x80000000", 0x80000000, 0x40000, ".mot"},
    {"data_at_the_last_byte", 0x08000000, 0x10000, ".srec", Edge::last_byte},
    {"size_not_a_multiple_of_64k", 0x00400000, 100000, ".s28", Edge::last_byte},
    {"sixteen_bit_addresses_at_0x4000", 0x4000, 0x8000, ".s19", Edge::last_byte},
    {"ending_at_the_last_32_bit_address", 0xFFFF0000, 0x10000, ".s37"},
};

const WindowCase outside_cases[] = {
    {"data_one_past_the_last_byte", 0x08000000, 0x10000, ".s37", Edge::one_past},
    {"data_one_past_128k_by_default", 0, 0x20000, ".sb7", Edge::one_past, false},
    {"data_one_below_the_base", 0x08000000, 0x10000, ".hex", Edge::one_below},
};

// The files of a case and its judges.
class WindowFiles : public testing::TestWithParam<WindowCase> {
  protected:
    void SetUp() override {
        srec_cat = find_on_path("srec_cat");
        objcopy = find_on_path("objcopy");
        if (srec_cat.empty() || objcopy.empty())
            GTEST_SKIP() << "srec_cat or objcopy is not on PATH (Debian packages srecord, binutils)";
    }

    // Disjoint runs in the image, the last one at the case's edge. srec_cat
    // fails on data at 0xFFFFFFFF itself, so the runs keep clear of the
    // last 16 addresses unless the case asks for the last byte.
    std::vector<DataRun> runs_for(std::mt19937 &random) {
        const WindowCase &c = GetParam();
        std::vector<bool> taken(static_cast<std::size_t>(c.size), false);
        std::vector<DataRun> runs;
        const std::uint64_t room = c.size - 16;
        for (int tries = 40; tries > 0; --tries) {
            const std::size_t length = 1 + random() % 24;
            const std::uint64_t place = random() % (room - length);
            // An Intel HEX line keeps to its 64 KiB page.
            if (((c.base + place) & 0xFFFF) + length > 0x10000) continue;
            if (std::any_of(taken.begin() + static_cast<std::ptrdiff_t>(place),
                            taken.begin() + static_cast<std::ptrdiff_t>(place + length), [](bool t) { return t; }))
                continue;
            std::fill(taken.begin() + static_cast<std::ptrdiff_t>(place),
                      taken.begin() + static_cast<std::ptrdiff_t>(place + length), true);
            Bytes data(length);
            for (std::uint8_t &byte : data) byte = static_cast<std::uint8_t>(random());
            runs.push_back({static_cast<std::uint32_t>(c.base + place), data});
        }
        const std::uint64_t end = c.base + c.size;
        if (c.edge == Edge::last_byte) runs.push_back({static_cast<std::uint32_t>(end - 3), {0xA1, 0xA2, 0xA3}});
        if (c.edge == Edge::one_past) runs.push_back({static_cast<std::uint32_t>(end - 2), {0xB1, 0xB2, 0xB3}});
        if (c.edge == Edge::one_below) runs.push_back({c.base - 1, {0xC1}});
        return runs;
    }

    std::vector<std::string> window_options() const {
        const WindowCase &c = GetParam();
        if (!c.options_given) return {};
        return {"--base", hex(c.base, 8), "--size", std::to_string(c.size)};
    }

    // What a judge reads from `name` in the image: a byte for each of its
    // addresses, 0xFF where no record reaches.
    Bytes srec_cat_image(const std::string &name, bool intel_hex) {
        const WindowCase &c = GetParam();
        std::vector<std::string> arguments = {"-disable-sequence-warnings", name};
        if (intel_hex) arguments.push_back("-intel");
        // An image that ends at 2^32 is cropped from its base on.
        arguments.insert(arguments.end(), {"-crop", hex(c.base, 8)});
        if (c.base + c.size < 0x100000000) arguments.push_back(hex(c.base + c.size, 8));
        arguments.insert(arguments.end(), {"-offset", "-" + hex(c.base, 8), "-fill", "0xFF", "0",
                                           std::to_string(c.size), "-o", "judged.bin", "-binary"});
        return judged(srec_cat, arguments);
    }
    Bytes objcopy_image(const std::string &name, bool intel_hex, std::uint32_t lowest) {
        const WindowCase &c = GetParam();
        const Bytes read = judged(objcopy, {"-I", intel_hex ? "ihex" : "srec", "-O", "binary", "--gap-fill", "0xFF",
                                            "--change-addresses", "-" + hex(c.base, 8), name, "judged.bin"});
        // objcopy's binary starts at the lowest address a record gives.
        Bytes image(static_cast<std::size_t>(c.size), 0xFF);
        for (std::size_t i = 0; i < read.size() && lowest - c.base + i < image.size(); ++i)
            image[lowest - c.base + i] = read[i];
        return image;
    }

    Bytes judged(const std::string &judge, const std::vector<std::string> &arguments) {
        std::error_code ignored;
        std::filesystem::remove(folder / "judged.bin", ignored);
        const Outcome outcome = run_program(judge, arguments, folder.path());
        if (outcome.exit_code != 0) {
            ADD_FAILURE() << judge << " refused the file: " << outcome.errors;
            return {};
        }
        return read_file(folder / "judged.bin");
    }

    std::string srec_cat, objcopy;
    TempFolder folder;
};

std::vector<std::string> joined_arguments(std::vector<std::string> first, const std::vector<std::string> &then) {
    first.insert(first.end(), then.begin(), then.end());
    return first;
}

class WindowOracle : public WindowFiles {};

TEST_P(WindowOracle, ExtractsAndWritesBackAsTheJudgesRead) {
    const WindowCase &c = GetParam();
    std::mt19937 random(base_seed() ^ static_cast<std::uint32_t>(std::hash<std::string>()(c.name)));
    SCOPED_TRACE("WINDOW_ORACLE_SEED=" + std::to_string(base_seed()));
    const std::vector<DataRun> runs = runs_for(random);
    const std::string name = "fw" + c.extension;
    const Bytes file = file_of(runs, c.extension);
    write_file(folder / name, file);
    const bool binary = c.extension == ".sb7", intel_hex = c.extension == ".hex";
    // The judges read text: a binary file's own S3 form.
    const std::string judged_name = binary ? "fw_text.s37" : name;
    if (binary) write_file(folder / judged_name, text_of_binary(file));
    std::uint32_t lowest = 0xFFFFFFFF;
    for (const DataRun &run : runs) lowest = std::min(lowest, run.address);

    const Outcome unmint =
        run_program(unmint_path(), joined_arguments(window_options(), {"--fill", "FF", name}), folder.path());
    ASSERT_EQ(unmint.exit_code, 0) << unmint.errors;
    const Bytes image = read_file(folder / "fw.bin");
    ASSERT_EQ(image.size(), c.size);
    EXPECT_EQ(image, srec_cat_image(judged_name, intel_hex)) << "srec_cat";
    EXPECT_EQ(image, objcopy_image(judged_name, intel_hex, lowest)) << "objcopy";
    if (!c.options_given) {
        // The default is 128 KiB from address 0, as given in full.
        const Outcome given =
            run_program(unmint_path(), {"--base", "0", "--size", "128K", "--fill", "FF", "-o", "given.bin", name},
                        folder.path());
        ASSERT_EQ(given.exit_code, 0) << given.errors;
        EXPECT_EQ(read_file(folder / "given.bin"), image);
    }

    // Edits at covered addresses, the last data byte among them.
    Bytes edited = image;
    std::map<std::uint32_t, std::uint8_t> edits;
    for (int i = 0; i < 12; ++i) {
        const DataRun &run = runs[i == 0 ? runs.size() - 1 : random() % runs.size()];
        const std::uint32_t address = i == 0 ? run.address + static_cast<std::uint32_t>(run.data.size() - 1)
                                             : run.address + static_cast<std::uint32_t>(random() % run.data.size());
        const auto value = static_cast<std::uint8_t>(random());
        edited[address - c.base] = value;
        edits[address] = value;
    }
    write_file(folder / "fw.bin", edited);
    const Outcome remint =
        run_program(remint_path(), joined_arguments(window_options(), {"-o", "copy" + c.extension, name, "fw.bin"}),
                    folder.path());
    ASSERT_EQ(remint.exit_code, 0) << remint.errors;
    const Bytes copy = read_file(folder / ("copy" + c.extension));
    ASSERT_EQ(copy.size(), file.size());
    for (std::size_t at = 0; at < copy.size() && !binary; ++at) {
        if (copy[at] != file[at]) {
            ASSERT_TRUE(std::isxdigit(copy[at])) << "byte " << at << " is no digit";
        }
    }

    // The judges read the edited bytes back where records reach.
    const std::string copy_judged = binary ? "copy_text.s37" : "copy" + c.extension;
    if (binary) write_file(folder / copy_judged, text_of_binary(copy));
    Bytes expected = image;
    for (const auto &[address, value] : edits) expected[address - c.base] = value;
    EXPECT_EQ(srec_cat_image(copy_judged, intel_hex), expected) << "srec_cat, the copy";
    EXPECT_EQ(objcopy_image(copy_judged, intel_hex, lowest), expected) << "objcopy, the copy";

    // --set of the same bytes gives the same copy, with no image.
    std::string set;
    for (const auto &[address, value] : edits)
        set += (set.empty() ? "" : ",") + hex(address, 8) + "=" + hex_pairs({value});
    const Outcome set_run = run_program(
        remint_path(), joined_arguments(window_options(), {"--set", set, "-o", "set" + c.extension, name}),
        folder.path());
    ASSERT_EQ(set_run.exit_code, 0) << set_run.errors;
    EXPECT_EQ(read_file(folder / ("set" + c.extension)), copy);
}

INSTANTIATE_TEST_SUITE_P(Images, WindowOracle, testing::ValuesIn(window_cases), test_support::CaseName());

// A record past either end of the image is refused, with the lowest and
// highest data addresses and the options that take them: the base
// rounded down and the size up to 64 KiB, worked out here.
class OutsideWindow : public WindowFiles {};

TEST_P(OutsideWindow, IsRefusedNamingTheOptionsThatTakeIt) {
    const WindowCase &c = GetParam();
    std::mt19937 random(base_seed() ^ static_cast<std::uint32_t>(std::hash<std::string>()(c.name)));
    const std::vector<DataRun> runs = runs_for(random);
    const std::string name = "fw" + c.extension;
    write_file(folder / name, file_of(runs, c.extension));
    std::uint64_t lowest = 0xFFFFFFFF, highest = 0;
    for (const DataRun &run : runs) {
        lowest = std::min<std::uint64_t>(lowest, run.address);
        highest = std::max<std::uint64_t>(highest, run.address + run.data.size() - 1);
    }
    const std::uint64_t base = lowest - lowest % 0x10000, end = (highest / 0x10000 + 1) * 0x10000;
    const std::uint64_t kib = (end - base) / 1024;
    const std::string size = kib % 1024 == 0 ? std::to_string(kib / 1024) + "M" : std::to_string(kib) + "K";
    const std::string hint = "fw" + c.extension + ": its data lie at " + hex(lowest, 8) + "-" + hex(highest, 8) +
                             ": --base " + hex(base, 8) + " --size " + size + " takes them";

    for (const std::string &program : {unmint_path(), remint_path()}) {
        write_file(folder / "fw.bin", Bytes(static_cast<std::size_t>(c.size), 0xFF));
        const std::vector<std::string> names = program == unmint_path()
                                                   ? std::vector<std::string>{"-n", "--fill", "FF", name}
                                                   : std::vector<std::string>{"-n", name, "fw.bin"};
        const Outcome outcome = run_program(program, joined_arguments(window_options(), names), folder.path());
        EXPECT_EQ(outcome.exit_code, 1) << outcome.errors;
        EXPECT_NE(outcome.errors.find(hint), std::string::npos) << outcome.errors << "\nexpected: " << hint;
        // The options named take the file.
        const Outcome taken = run_program(
            program, joined_arguments({"--base", hex(base, 8), "--size", size}, {"-n", "--fill", "FF", name}),
            folder.path());
        if (program == unmint_path()) {
            EXPECT_EQ(taken.exit_code, 0) << taken.errors;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Images, OutsideWindow, testing::ValuesIn(outside_cases), test_support::CaseName());

// remint --set against extracting, editing and writing back the same
// bytes, over random files of each form at random bases, records that
// overlap and disagree among them: the copies are the same, byte for byte.
TEST(SetBytes, GiveTheCopyOfAnExtractionEditedAndWrittenBack) {
    std::mt19937 random(base_seed() ^ 0x5E7B17E5u);
    const std::string extensions[] = {".sb7", ".s28", ".s37", ".hex", ".srec"};
    for (int round = 0; round < 10; ++round) {
        TempFolder folder;
        const std::string extension = extensions[round % 5];
        // Within the 24 bits of an S2 address for .s28.
        const std::uint32_t base = (random() % (extension == ".s28" ? 0x10 : 0x1000)) << 20;
        const std::uint32_t size = 0x10000u << (random() % 4);
        std::vector<DataRun> runs;
        for (int i = 1 + random() % 30; i > 0; --i) {
            const std::size_t length = 1 + random() % 40;
            const std::uint32_t place = random() % (size - length);
            if (extension == ".hex" && ((base + place) & 0xFFFF) + length > 0x10000) continue;
            Bytes data(length);
            for (std::uint8_t &byte : data) byte = static_cast<std::uint8_t>(random());
            runs.push_back({base + place, data});
        }
        const std::string name = "fw" + extension;
        write_file(folder / name, file_of(runs, extension));
        const std::vector<std::string> window = {"--base", std::to_string(base), "--size", std::to_string(size)};
        SCOPED_TRACE("WINDOW_ORACLE_SEED=" + std::to_string(base_seed()) + ", round " + std::to_string(round) +
                     ", " + name + " at " + hex(base, 8));

        const Outcome unmint =
            run_program(unmint_path(), joined_arguments(window, {"--fill", "00", name}), folder.path());
        ASSERT_EQ(unmint.exit_code, 0) << unmint.errors;
        Bytes image = read_file(folder / "fw.bin");
        // Runs of bytes at covered addresses, no address set twice.
        std::string set;
        std::set<std::uint32_t> set_addresses;
        for (int i = 1 + random() % 6; i > 0 || set.empty(); --i) {
            const DataRun &run = runs[random() % runs.size()];
            const std::uint32_t from = run.address + static_cast<std::uint32_t>(random() % run.data.size());
            const std::size_t count = 1 + random() % std::min<std::size_t>(4, run.address + run.data.size() - from);
            Bytes values(count);
            bool fresh = true;
            for (std::size_t k = 0; k < count; ++k) {
                values[k] = static_cast<std::uint8_t>(random());
                fresh = fresh && set_addresses.count(from + static_cast<std::uint32_t>(k)) == 0;
            }
            if (!fresh) continue;
            for (std::size_t k = 0; k < count; ++k) {
                set_addresses.insert(from + static_cast<std::uint32_t>(k));
                image[from - base + k] = values[k];
            }
            set += (set.empty() ? "" : ",") + hex(from, 8) + "=" + hex_pairs(values);
        }
        write_file(folder / "fw.bin", image);
        const Outcome edited = run_program(
            remint_path(), joined_arguments(window, {"-o", "edited" + extension, name, "fw.bin"}), folder.path());
        ASSERT_EQ(edited.exit_code, 0) << edited.errors;
        const Outcome set_run = run_program(
            remint_path(), joined_arguments(window, {"--set", set, "-o", "set" + extension, name}), folder.path());
        ASSERT_EQ(set_run.exit_code, 0) << set_run.errors;
        EXPECT_EQ(read_file(folder / ("set" + extension)), read_file(folder / ("edited" + extension))) << set;
    }
}

} // namespace
