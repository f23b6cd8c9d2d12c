// srec_cat as an independent judge of both programs: random record files
// go through unmint and remint, and through srec_cat in their text form,
// and the two must agree. Seeded; SREC_ORACLE_SEED=N repeats a failing run.
#include "tests/support/case_name.hpp"
#include "tests/support/records.hpp"
#include "tests/support/run_program.hpp"
#include "tools/record_generator.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <random>
#include <stdexcept>
#include <string>

namespace {

using namespace test_support;

constexpr int files_per_case = 12;

std::uint32_t base_seed() {
    const char *given = std::getenv("SREC_ORACLE_SEED");
    return given && *given ? static_cast<std::uint32_t>(std::strtoul(given, nullptr, 0)) : 20240611u;
}

// The text form of a binary record file: the bytes after each record's
// kind as hex digit pairs, behind "S3" for a data record and "S7" for the
// end record. Count, address and checksum mean the same in both forms.
std::string text_form(const Bytes &binary) {
    static const char digits[] = "0123456789ABCDEF";
    std::string text;
    for (std::size_t at = 0;;) {
        if (at + 3 > binary.size() || binary[at] != 'S')
            throw std::runtime_error("no record at " + std::to_string(at));
        const bool end = binary[at + 1] == '7';
        const std::size_t length = binary[at + 2] + 1u; // the count and the bytes it counts
        if (at + 2 + length > binary.size()) throw std::runtime_error("record cut at " + std::to_string(at));
        text += end ? "S7" : "S3";
        for (std::size_t i = at + 2; i < at + 2 + length; ++i) {
            text += digits[binary[i] >> 4];
            text += digits[binary[i] & 0xF];
        }
        text += '\n';
        if (end) return text;
        at += 2 + length;
    }
}

// The first address where two images differ; image_bytes if none.
std::size_t first_difference(const Bytes &one, const Bytes &other) {
    std::size_t at = 0;
    while (at < image_bytes && at < one.size() && at < other.size() && one[at] == other[at]) ++at;
    return at;
}

struct OracleCase {
    const char *name;
    bool overlaps;
};

void PrintTo(const OracleCase &oracle_case, std::ostream *out) { *out << oracle_case.name; }

class SrecOracle : public testing::TestWithParam<OracleCase> {
  protected:
    void SetUp() override {
        srec_cat = find_on_path("srec_cat");
        if (srec_cat.empty())
            GTEST_SKIP() << "srec_cat is not on PATH (Debian package srecord; scripts/setup installs it)";
    }

    // srec_cat's image of text.s3 over 0 to 0x1FFFF with `fill` (0x00 or
    // 0xFF), or an empty result if srec_cat refuses the file.
    Bytes srec_image(const std::string &fill, const std::vector<std::string> &rules) {
        std::vector<std::string> arguments = {"-disable-sequence-warnings", "-redundant-bytes=ignore"};
        arguments.insert(arguments.end(), rules.begin(), rules.end());
        arguments.insert(arguments.end(),
                         {"text.s3", "-fill", fill, "0", std::to_string(image_bytes), "-o", "srec.bin", "-binary"});
        std::error_code ignored;
        std::filesystem::remove(folder / "srec.bin", ignored);
        const Outcome outcome = run_program(srec_cat, arguments, folder.path());
        if (outcome.exit_code != 0) {
            ADD_FAILURE() << "srec_cat refused the file: " << outcome.errors;
            return {};
        }
        return read_file(folder / "srec.bin");
    }

    std::string srec_cat;
    TempFolder folder;
};

TEST_P(SrecOracle, UnmintAndRemintAgreeWithSrecCat) {
    const std::uint32_t seed = base_seed();
    std::mt19937 random(seed ^ (GetParam().overlaps ? 0x9E3779B9u : 0u));
    for (int file = 0; file < files_per_case; ++file) {
        const std::uint32_t file_seed = random();
        const std::size_t count = random() % 400;
        SCOPED_TRACE("SREC_ORACLE_SEED=" + std::to_string(seed) + ", file " + std::to_string(file) +
                     ": random_records(" + std::to_string(file_seed) + ", " + std::to_string(count) + ")");
        const Bytes original = generator::random_records(file_seed, count, GetParam().overlaps);
        write_file(folder / "rom.sb7", original);
        const std::string original_text = text_form(original);
        write_file(folder / "text.s3", Bytes(original_text.begin(), original_text.end()));

        // Where records overlap, unmint keeps the later record's byte;
        // -contradictory-bytes=ignore makes srec_cat keep the last value it
        // reads, which is the same byte. Without overlaps that rule never
        // comes into play.
        Bytes images[2];
        const std::string fills[2] = {"0x00", "0xFF"};
        for (int key = 0; key < 2; ++key) {
            const Outcome unmint = run_program(unmint_path(), {"rom.sb7"}, folder.path(), key == 0 ? "1" : "2");
            ASSERT_EQ(unmint.exit_code, 0) << unmint.output << unmint.errors;
            images[key] = read_file(folder / "rom.bin");
            const Bytes expected = srec_image(fills[key], {"-contradictory-bytes=ignore"});
            ASSERT_EQ(expected.size(), image_bytes);
            ASSERT_EQ(first_difference(images[key], expected), image_bytes) << "fill " << fills[key];
        }

        // An address is covered when both fills left the same byte there.
        std::vector<std::size_t> covered;
        for (std::size_t address = 0; address < image_bytes; ++address)
            if (images[0][address] == images[1][address]) covered.push_back(address);
        Bytes edited = images[random() % 2];
        for (int edit = random() % 40; edit > 0; --edit) {
            const std::size_t address =
                covered.empty() || random() % 4 == 0 ? random() % image_bytes : covered[random() % covered.size()];
            edited[address] = static_cast<std::uint8_t>(random());
        }
        write_file(folder / "rom.bin", edited);
        const Outcome remint = run_program(remint_path(), {"rom.sb7", "rom.bin"}, folder.path());
        ASSERT_EQ(remint.exit_code, 0) << remint.output << remint.errors;
        const Bytes updated = read_file(folder / "updated.sb7");
        ASSERT_EQ(updated.size(), original.size());

        // srec_cat checks every checksum as it reads; with the default
        // -contradictory-bytes=error it also refuses two records that
        // disagree on an address, which remint must never leave behind.
        const std::string updated_text = text_form(updated);
        write_file(folder / "text.s3", Bytes(updated_text.begin(), updated_text.end()));
        const Bytes low = srec_image("0x00", {});
        const Bytes high = srec_image("0xFF", {});
        ASSERT_EQ(low.size(), image_bytes);
        ASSERT_EQ(high.size(), image_bytes);
        std::size_t covered_now = 0;
        for (std::size_t address = 0; address < image_bytes; ++address) {
            if (low[address] != high[address]) continue;
            ++covered_now;
            ASSERT_EQ(low[address], edited[address]) << "address " << address;
        }
        EXPECT_EQ(covered_now, covered.size()) << "the records cover other addresses than before";
    }
}

// The judge must be able to say no: one wrong checksum in the text form
// makes srec_cat refuse the file.
TEST_P(SrecOracle, SrecCatRefusesAWrongChecksum) {
    Bytes records = generator::random_records(base_seed(), 20, GetParam().overlaps);
    ASSERT_EQ(records[1], 'B');
    records[7 + records[2] - 5u] ^= 0x01; // the first record's checksum
    const std::string text = text_form(records);
    write_file(folder / "text.s3", Bytes(text.begin(), text.end()));
    const Outcome outcome = run_program(
        srec_cat, {"-contradictory-bytes=ignore", "text.s3", "-o", "srec.bin", "-binary"}, folder.path());
    EXPECT_NE(outcome.exit_code, 0);
    EXPECT_NE(outcome.errors.find("checksum"), std::string::npos) << outcome.errors;
}

INSTANTIATE_TEST_SUITE_P(RandomFiles, SrecOracle,
                         testing::Values(OracleCase{"disjoint", false}, OracleCase{"overlapping", true}),
                         test_support::CaseName());

} // namespace
