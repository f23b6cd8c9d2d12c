// srec_cat (S-records) and objcopy (Intel HEX) as independent judges of
// both programs on text files: random files of random structure (address
// size, letter case, line ends, header, count line, blank lines, start
// address, a last line without its end, what follows the end line, Intel
// HEX linear pages and segments) go through unmint, are edited at random,
// and come back through remint. The copy may differ from its original only
// in the digits of the changed bytes and the checksum digits of their
// lines, and the judges must read from it the edited image's byte at every
// address the records cover. Seeded; TEXT_ORACLE_SEED=N repeats a run.
#include "tests/support/record_model.hpp"
#include "tests/support/run_program.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

namespace {

using namespace test_support;

// Each file costs five program starts: unmint, the judge on the original, remint, and the judge
// twice on the copy. Raising this number lengthens the run accordingly.
constexpr int files_per_case = 120;

// Base 0 lets the variable be written in decimal or, behind 0x, in hex; text that is no number
// counts as 0. Unset or empty, it gives a fixed seed, so plain runs repeat each other.
std::uint32_t base_seed() {
    const char *given = std::getenv("TEXT_ORACLE_SEED");
    return given && *given ? static_cast<std::uint32_t>(std::strtoul(given, nullptr, 0)) : 20261225u;
}

// Where a data line's digits lie in the file, to judge the copy by.
struct DataLine {
    std::uint32_t address;
    std::size_t length;
    std::size_t data_digit;     // the first data byte's first digit, in the file
    std::size_t checksum_digit; // the checksum's first digit, in the file
};

struct TextFile {
    std::string text;
    std::string extension;
    std::vector<DataLine> lines;
    std::vector<bool> covered = std::vector<bool>(image_bytes, false);
    // Starts above any image address, so the first data line's address replaces it in the std::min
    // of make().
    std::uint32_t lowest = 0xFFFFFFFF;
    bool lower = false;
};

std::string hex_pairs(const std::vector<std::uint8_t> &bytes, bool lower) {
    const char *digits = lower ? "0123456789abcdef" : "0123456789ABCDEF";
    std::string text;
    for (const std::uint8_t byte : bytes) {
        text += digits[byte >> 4];
        text += digits[byte & 0xF];
    }
    return text;
}

// Builds one file from draws on the caller's engine. The order of the draws is part of what a seed
// means: adding, dropping or moving one changes everything after it, later files included. make()
// appends to file_, so a Maker serves for one call.
class Maker {
  public:
    Maker(std::mt19937 &random, bool intel) : random_(random), intel_(intel) {
        file_.lower = random_() % 2 == 0;
        line_end_ = random_() % 3 == 0 ? "\r\n" : "\n";
        // 2, 3 or 4 address bytes, used for S-records only. The extension is drawn apart from it,
        // so a .s19 file may well hold S3 lines.
        address_bytes_ = 2 + random_() % 3;
        static const char *s_extensions[] = {".s19", ".s28", ".s37", ".srec", ".mot"};
        std::string extension = intel ? ".hex" : s_extensions[random_() % 5];
        if (random_() % 4 == 0)
            for (char &c : extension) c = static_cast<char>(c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c);
        file_.extension = extension;
    }

    TextFile make() {
        if (!intel_ && random_() % 2 == 0) {
            std::vector<std::uint8_t> header = {0x00, 0x00};
            for (std::size_t i = random_() % 12; i > 0; --i) header.push_back(static_cast<std::uint8_t>(random_()));
            s_record('0', header);
        }
        // Disjoint data, at random places and in random order; an Intel HEX
        // file in rising order of pages, each opened by a page or segment line.
        std::vector<std::pair<std::uint32_t, std::size_t>> data;
        // Two address bytes reach no further than 0xFFFF, so such a file stays in the first 64 KiB
        // of the image.
        const std::uint32_t limit = intel_ || address_bytes_ > 2 ? image_bytes : 0x10000;
        // A try that fails is dropped, not repeated, so a file has at most 60 data lines and may
        // have none.
        for (std::size_t tries = 1 + random_() % 60; tries > 0; --tries) {
            const std::size_t length = 1 + random_() % 32;
            const std::uint32_t address = random_() % limit;
            // The second test keeps a line within one 64 KiB page, as an Intel HEX line has only a
            // 16-bit offset. Address 0xFFF0 with 32 bytes would end at 0x10010 and is dropped.
            if (address + length > limit || (address & 0xFFFF) + length > 0x10000) continue;
            bool free = true;
            // Since no two lines share an address, each covered address has exactly one pair of
            // digits in the file, which is what lets the test say where a change may show.
            for (std::size_t i = 0; i < length; ++i) free = free && !file_.covered[address + i];
            if (!free) continue;
            for (std::size_t i = 0; i < length; ++i) file_.covered[address + i] = true;
            data.push_back({address, length});
        }
        // Pairs sort by address first, so the page only ever rises and one opening line for each
        // new page is enough. S-records keep their random order, which is why srec_cat runs with
        // -disable-sequence-warnings.
        if (intel_) std::sort(data.begin(), data.end());
        // Intel HEX addresses start from base 0 until a line says otherwise, so data below 0x10000
        // needs no opening line.
        std::uint32_t page = 0;
        for (const auto &[address, length] : data) {
            if (intel_ && address >> 16 != page) {
                page = address >> 16;
                // Both forms give the same base. For page 1, type 04 carries 0x0001 as the upper
                // 16 address bits, and type 02 carries segment 0x1000, which times 16 is 0x10000.
                if (random_() % 2 == 0)
                    hex_line(0x04, 0, {0x00, static_cast<std::uint8_t>(page)});
                else
                    hex_line(0x02, 0, {static_cast<std::uint8_t>(page << 4), 0x00});
            }
            std::vector<std::uint8_t> bytes;
            for (std::size_t i = 0; i < length; ++i) bytes.push_back(static_cast<std::uint8_t>(random_()));
            DataLine line{address, length, 0, 0};
            if (intel_) {
                hex_line(0x00, static_cast<std::uint16_t>(address & 0xFFFF), bytes, &line);
            } else {
                std::vector<std::uint8_t> field;
                // Highest byte first: 0x1234 becomes 12 34 with two address bytes and 00 00 12 34
                // with four.
                for (std::size_t i = address_bytes_; i > 0; --i)
                    field.push_back(static_cast<std::uint8_t>(address >> (8 * (i - 1))));
                field.insert(field.end(), bytes.begin(), bytes.end());
                // The type follows from the address size: 2 bytes give S1, 3 give S2, 4 give S3.
                s_record(static_cast<char>('0' + address_bytes_ - 1), field, &line);
            }
            file_.lowest = std::min(file_.lowest, address);
            file_.lines.push_back(line);
            // A blank line moves what follows, but the digit positions are taken from the text's
            // length when each line is written, so they stay right.
            if (random_() % 8 == 0) file_.text += line_end_;
        }
        if (intel_) {
            // Type 05 gives the linear start address 0x00008000, type 03 the segment pair
            // 0000:8000; neither adds data to the image.
            if (random_() % 2 == 0) hex_line(random_() % 2 ? 0x05 : 0x03, 0, {0x00, 0x00, 0x80, 0x00});
            hex_line(0x01, 0, {});
        } else {
            // The count line counts data lines alone, not the header.
            if (random_() % 2 == 0)
                s_record('5',
                         {static_cast<std::uint8_t>(data.size() >> 8), static_cast<std::uint8_t>(data.size())});
            std::vector<std::uint8_t> start(address_bytes_, 0);
            // Sets the second lowest byte, so the start address is 0x8000 at each address size.
            // The end type runs against the size: 2 bytes give S9, 3 give S8, 4 give S7.
            start[address_bytes_ - 2] = 0x80;
            s_record(static_cast<char>('0' + 11 - address_bytes_), start);
        }
        // The text ends with the end line's own line end here, so cutting that many characters
        // removes "\r\n" whole. The trailing remark is added only where that line end was kept, or
        // it would run into the end line.
        if (random_() % 4 == 0)
            file_.text.erase(file_.text.size() - line_end_.size());
        else if (random_() % 4 == 0)
            file_.text += "# made by hand, 2026" + line_end_;
        return file_;
    }

  private:
    // The count includes the checksum byte, and the checksum is the complement of the low byte of
    // the sum. For 07 01 00 11 22 33 44 the sum is 0xB2 and the checksum 0x4D.
    void s_record(char type, const std::vector<std::uint8_t> &field, DataLine *data = nullptr) {
        std::vector<std::uint8_t> bytes = {static_cast<std::uint8_t>(field.size() + 1)};
        bytes.insert(bytes.end(), field.begin(), field.end());
        unsigned sum = 0;
        for (const std::uint8_t byte : bytes) sum += byte;
        bytes.push_back(static_cast<std::uint8_t>(0xFF - sum % 256));
        if (data) {
            // Must be taken before the line is appended. With two address bytes the data starts 8
            // characters in: 2 for the type, 2 for the count, 4 for the address. With four data
            // bytes the checksum follows at 16.
            data->data_digit = file_.text.size() + 2 + 2 * (1 + address_bytes_);
            data->checksum_digit = file_.text.size() + 2 + 2 * (bytes.size() - 1);
        }
        file_.text += std::string("S") + type + hex_pairs(bytes, file_.lower) + line_end_;
    }
    void hex_line(std::uint8_t type, std::uint16_t offset, const std::vector<std::uint8_t> &data,
                  DataLine *line = nullptr) {
        std::vector<std::uint8_t> bytes = {static_cast<std::uint8_t>(data.size()),
                                           static_cast<std::uint8_t>(offset >> 8),
                                           static_cast<std::uint8_t>(offset), type};
        bytes.insert(bytes.end(), data.begin(), data.end());
        unsigned sum = 0;
        for (const std::uint8_t byte : bytes) sum += byte;
        // Makes the sum of all the line's bytes 0 modulo 256: 03 00 10 00 01 02 03 adds up to
        // 0x19, so the checksum is 0xE7. The outer modulo turns 256 into 0.
        bytes.push_back(static_cast<std::uint8_t>((256 - sum % 256) % 256));
        if (line) {
            // One character for the colon, then four digit pairs for count, offset and type, so
            // the data starts 9 characters in.
            line->data_digit = file_.text.size() + 1 + 2 * 4;
            line->checksum_digit = file_.text.size() + 1 + 2 * (bytes.size() - 1);
        }
        file_.text += ":" + hex_pairs(bytes, file_.lower) + line_end_;
    }

    std::mt19937 &random_;
    bool intel_;
    std::string line_end_;
    std::size_t address_bytes_;
    TextFile file_;
};

struct OracleCase {
    const char *name;
    bool intel;
};

void PrintTo(const OracleCase &c, std::ostream *out) { *out << c.name; }

class TextOracle : public testing::TestWithParam<OracleCase> {
  protected:
    void SetUp() override {
        judge = find_on_path(GetParam().intel ? "objcopy" : "srec_cat");
        if (judge.empty()) GTEST_SKIP() << (GetParam().intel ? "objcopy" : "srec_cat") << " is not on PATH";
    }

    // What the judge reads from `name`: a byte for every image address,
    // `fill` where no record reaches; empty when it refuses the file.
    Bytes judged_image(const std::string &name, std::uint8_t fill, const TextFile &file) {
        char fill_text[8];
        std::snprintf(fill_text, sizeof fill_text, "0x%02X", fill);
        std::error_code ignored;
        const std::string out = folder / "judged.bin";
        // The folder serves the whole test, so an output left by an earlier call could otherwise
        // be taken for this one's.
        std::filesystem::remove(out, ignored);
        const Outcome outcome =
            GetParam().intel
                ? run_program(judge, {"-I", "ihex", "-O", "binary", "--gap-fill", fill_text, name, "judged.bin"},
                              folder.path())
                : run_program(judge,
                              {"-disable-sequence-warnings", name, "-fill", fill_text, "0",
                               std::to_string(image_bytes), "-o", "judged.bin", "-binary"},
                              folder.path());
        if (outcome.exit_code != 0) {
            // This does not stop the test by itself; the empty result then fails the caller's
            // comparison.
            ADD_FAILURE() << "the judge refused " << name << ": " << outcome.errors;
            return {};
        }
        const Bytes read = read_file(out);
        if (!GetParam().intel) return read;
        // objcopy's binary starts at the lowest address a record gives.
        Bytes image(image_bytes, fill);
        // With a lowest address of 0x120, the first byte read belongs at 0x120. Addresses before
        // and after the output keep the fill.
        for (std::size_t i = 0; i < read.size() && file.lowest + i < image_bytes; ++i)
            image[file.lowest + i] = read[i];
        return image;
    }

    std::string judge;
    TempFolder folder;
};

TEST_P(TextOracle, CopiesChangeOnlyTheEditedDigitsAndReadBackAsTheImage) {
    const std::uint32_t seed = base_seed();
    // The constant gives the two formats different streams from one seed. The engine runs on
    // through all rounds, so repeating a late file means running the earlier ones too.
    std::mt19937 random(seed ^ (GetParam().intel ? 0x51ED270Bu : 0u));
    for (int round = 0; round < files_per_case; ++round) {
        const TextFile file = Maker(random, GetParam().intel).make();
        SCOPED_TRACE("TEXT_ORACLE_SEED=" + std::to_string(seed) + ", file " + std::to_string(round) + ":\n" +
                     file.text);
        const std::string name = "fw" + file.extension;
        // The copy is expected under a small-letter extension even if the original has capitals:
        // fw.S19 gives updated.s19.
        std::string lower_extension = file.extension;
        for (char &c : lower_extension) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
        const std::string copy_name = "updated" + lower_extension;
        std::error_code ignored;
        // Extensions come up again in later rounds; an old copy must not pass for the new one.
        std::filesystem::remove(folder / copy_name, ignored);
        write_file(folder / name, Bytes(file.text.begin(), file.text.end()));

        const std::uint8_t fill = random() % 2 ? 0xFF : 0x00;
        const Outcome unmint = run_program(unmint_path(), {"--fill", fill ? "FF" : "00", name}, folder.path());
        ASSERT_EQ(unmint.exit_code, 0) << unmint.errors;
        const Bytes image = read_file(folder / "fw.bin");
        ASSERT_EQ(image, judged_image(name, fill, file));

        Bytes edited = image;
        std::vector<std::uint32_t> covered;
        for (std::uint32_t a = 0; a < image_bytes; ++a)
            if (file.covered[a]) covered.push_back(a);
        // About one edit in six may land anywhere, also where no record reaches; the copy has no
        // digits for such an edit. Testing for an empty list first avoids a division by zero.
        for (int edit = random() % 30; edit > 0; --edit) {
            const std::uint32_t address =
                covered.empty() || random() % 6 == 0 ? random() % image_bytes : covered[random() % covered.size()];
            edited[address] = static_cast<std::uint8_t>(random());
        }
        write_file(folder / "fw.bin", edited);
        const Outcome remint = run_program(remint_path(), {name, "fw.bin"}, folder.path());
        ASSERT_EQ(remint.exit_code, 0) << remint.errors;
        const Bytes copy = read_file(folder / copy_name);
        ASSERT_EQ(copy.size(), file.text.size());

        // Only the digits of changed bytes, and the checksum digits of
        // their lines, may differ; the changed ones keep the file's case.
        std::vector<bool> may_change(copy.size(), false);
        for (const DataLine &line : file.lines) {
            bool changed = false;
            // Compares values instead of noting the edits, since a drawn byte can equal the one it
            // replaces.
            for (std::size_t i = 0; i < line.length; ++i)
                if (edited[line.address + i] != image[line.address + i]) {
                    changed = true;
                    may_change[line.data_digit + 2 * i] = may_change[line.data_digit + 2 * i + 1] = true;
                }
            // The checksum may change but need not: one byte up by 1 and another down by 1 leave
            // the sum as it was.
            if (changed) may_change[line.checksum_digit] = may_change[line.checksum_digit + 1] = true;
        }
        for (std::size_t at = 0; at < copy.size(); ++at) {
            if (copy[at] == static_cast<std::uint8_t>(file.text[at])) continue;
            ASSERT_TRUE(may_change[at]) << "byte " << at << " changed";
            const char c = static_cast<char>(copy[at]);
            EXPECT_TRUE((c >= '0' && c <= '9') || (file.lower ? c >= 'a' && c <= 'f' : c >= 'A' && c <= 'F'))
                << "byte " << at << " is '" << c << "'";
        }
        // Two fills show that the copy covers no new address: a stray byte that equals one fill
        // differs from the other.
        for (const std::uint8_t other_fill : {std::uint8_t{0x00}, std::uint8_t{0xFF}}) {
            const Bytes judged = judged_image(copy_name, other_fill, file);
            ASSERT_EQ(judged.size(), image_bytes);
            for (std::uint32_t a = 0; a < image_bytes; ++a)
                ASSERT_EQ(judged[a], file.covered[a] ? edited[a] : other_fill) << "address " << a;
        }
    }
}

// The judges must be able to say no: a wrong checksum makes them refuse.
TEST_P(TextOracle, TheJudgeRefusesAWrongChecksum) {
    // Each first line's checksum is one too high, E8 for E7 and 4E for 4D; the end lines are
    // right, so the checksum is the one reason to refuse.
    const std::string text =
        GetParam().intel ? ":03001000010203E8\n:00000001FF\n" : "S1070100112233444E\nS9030000FC\n";
    write_file(folder / "bad.txt", Bytes(text.begin(), text.end()));
    const Outcome outcome =
        GetParam().intel ? run_program(judge, {"-I", "ihex", "-O", "binary", "bad.txt", "out.bin"}, folder.path())
                         : run_program(judge, {"bad.txt", "-o", "out.bin", "-binary"}, folder.path());
    EXPECT_NE(outcome.exit_code, 0);
    // A refusal for another cause, such as a file not found, must not count.
    EXPECT_NE(outcome.errors.find("checksum"), std::string::npos) << outcome.errors;
}

INSTANTIATE_TEST_SUITE_P(RandomFiles, TextOracle,
                         testing::Values(OracleCase{"s_records", false}, OracleCase{"intel_hex", true}),
                         [](const testing::TestParamInfo<OracleCase> &info) {
                             // The name becomes part of the test's name, where GoogleTest takes
                             // only letters, digits and underscores and wants no name twice.
                             return std::string(info.param.name);
                         });

} // namespace
