// unmint then remint over random well-formed record files: with the image
// unchanged the original comes back with every checksum right, and with
// edits exactly the covered edited bytes and their records' checksums move.
#include "tests/support/records.hpp"
#include "tests/support/report_lines.hpp"
#include "tests/support/run_program.hpp"
#include "tools/record_generator.hpp"

#include <gtest/gtest.h>

#include <filesystem>

#include <random>
#include <set>
#include <string>

namespace {

using namespace test_support;

constexpr std::uint32_t first_seed = 4100;
constexpr std::uint32_t seed_count = 40;

struct Record {
    std::size_t start; // offset of its mark in the file
    std::uint32_t address;
    std::size_t length;
    std::size_t data() const { return start + 7; }
    std::size_t checksum() const { return data() + length; }
};

// The data records of a well-formed file, which must end in an end record.
std::vector<Record> records_of(const Bytes &file) {
    std::vector<Record> records;
    for (const ModelRecord &record : model_walk(file, WalkRules::remint).records)
        records.push_back({record.start, record.address, record.data_length});
    const std::size_t at = records.empty() ? 0 : records.back().checksum() + 1;
    EXPECT_TRUE(at + 1 < file.size() && file[at] == 'S' && file[at + 1] == '7') << "no end record at " << at;
    return records;
}

std::set<std::size_t> differences(const Bytes &one, const Bytes &other) {
    std::set<std::size_t> at;
    for (std::size_t i = 0; i < std::max(one.size(), other.size()); ++i)
        if (i >= one.size() || i >= other.size() || one[i] != other[i]) at.insert(i);
    return at;
}

class RoundTrip : public testing::Test {
  protected:
    Outcome run(const std::string &program, const std::vector<std::string> &arguments,
                const std::string &input = "") {
        return run_program(program, arguments, folder.path(), input);
    }
    // Each seed starts afresh, and each remint is a first run: no earlier
    // image or copy for the programs to keep.
    void start_afresh() { std::filesystem::remove(folder / "o.bin"); }
    Outcome first_remint(const std::vector<std::string> &arguments) {
        std::filesystem::remove(folder / "updated.sb7");
        return run(remint_path(), arguments);
    }

    TempFolder folder;
};

TEST_F(RoundTrip, UnchangedImageGivesTheOriginalWithRightChecksums) {
    for (std::uint32_t seed = first_seed; seed < first_seed + seed_count; ++seed) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        start_afresh();
        std::mt19937 random(seed);
        const Bytes right = generator::random_records(seed, 1 + random() % 150, false);
        const std::vector<Record> records = records_of(right);
        // Checksums are never read, so wrong ones must come back right.
        Bytes original = right;
        for (const Record &record : records)
            if (random() % 3 == 0) original[record.checksum()] ^= static_cast<std::uint8_t>(1 + random() % 255);
        write_file(folder / "o.sb7", original);

        for (const auto &[key, fill] : {std::pair<const char *, std::uint8_t>{"2", 0xFF}, {"1", 0x00}}) {
            SCOPED_TRACE(std::string("fill key ") + key);
            const Outcome extracted = run(unmint_path(), {"o.sb7"}, key);
            ASSERT_EQ(extracted.exit_code, 0) << extracted.output << extracted.errors;
            const Bytes image = read_file(folder / "o.bin");
            ASSERT_EQ(image, image_of(right, fill));

            const Outcome updated = first_remint({"o.sb7", "o.bin"});
            ASSERT_EQ(updated.exit_code, 0) << updated.output << updated.errors;
            const Bytes copy = read_file(folder / "updated.sb7");
            EXPECT_TRUE(copy == right) << "differ at " << testing::PrintToString(differences(copy, right));
            // An unedited image never loses an edit; the wrong checksums are told.
            EXPECT_EQ(updated.errors.find("where no record reaches"), std::string::npos) << updated.errors;
            EXPECT_EQ(report_mismatch(updated.errors, remint_report_starts(original, image, "o.sb7", "o.bin")), "");
            EXPECT_EQ(read_file(folder / "o.sb7"), original);
        }
    }
}

TEST_F(RoundTrip, EditsChangeExactlyTheCoveredBytesAndTheirChecksums) {
    for (std::uint32_t seed = first_seed; seed < first_seed + seed_count; ++seed) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        start_afresh();
        std::mt19937 random(seed);
        const Bytes original = generator::random_records(seed, 1 + random() % 150, false);
        const std::vector<Record> records = records_of(original);
        write_file(folder / "o.sb7", original);
        const Outcome extracted = run(unmint_path(), {"o.sb7"}, seed % 2 ? "1" : "2");
        ASSERT_EQ(extracted.exit_code, 0) << extracted.output << extracted.errors;
        Bytes image = read_file(folder / "o.bin");
        ASSERT_EQ(image.size(), image_bytes);

        // Edits inside records and anywhere at all; every edit changes its byte.
        std::set<std::uint32_t> edited;
        for (int i = 0; i < 40; ++i) {
            std::uint32_t address = static_cast<std::uint32_t>(random() % image_bytes);
            if (i % 2 == 0 && !records.empty()) {
                const Record &record = records[random() % records.size()];
                if (record.length > 0)
                    address = record.address + static_cast<std::uint32_t>(random() % record.length);
            }
            image[address] ^= static_cast<std::uint8_t>(1 + random() % 255);
            edited.insert(address);
        }
        // An edit may have been undone by a second one at the same address.
        const Bytes unedited = read_file(folder / "o.bin");
        for (auto it = edited.begin(); it != edited.end();)
            it = image[*it] == unedited[*it] ? edited.erase(it) : ++it;
        write_file(folder / "e.bin", image);

        const Outcome updated = first_remint({"o.sb7", "e.bin"});
        ASSERT_EQ(updated.exit_code, 0) << updated.output << updated.errors;
        const Bytes copy = read_file(folder / "updated.sb7");

        // An edit where no record reaches is always told, with its count.
        std::set<std::uint32_t> covered;
        for (const Record &record : records)
            for (std::size_t i = 0; i < record.length; ++i)
                covered.insert(record.address + static_cast<std::uint32_t>(i));
        std::size_t lost = 0;
        for (const std::uint32_t address : edited) lost += covered.count(address) == 0;
        const std::string lost_line = "remint: e.bin: " + std::to_string(lost) +
                                      (lost == 1 ? " changed byte lies" : " changed bytes lie") +
                                      " where no record reaches";
        EXPECT_EQ(updated.errors.find(lost_line) != std::string::npos, lost > 0) << updated.errors;
        EXPECT_EQ(report_mismatch(updated.errors, remint_report_starts(original, image, "o.sb7", "e.bin")), "");

        // Where the copy may and must differ, from the record list alone.
        const Bytes expected = patched_records(original, image);
        std::set<std::size_t> must_change;
        for (const Record &record : records) {
            for (std::size_t i = 0; i < record.length; ++i)
                if (edited.count(record.address + static_cast<std::uint32_t>(i)))
                    must_change.insert(record.data() + i);
            if (expected[record.checksum()] != original[record.checksum()]) must_change.insert(record.checksum());
        }
        EXPECT_EQ(differences(original, copy), must_change);
        EXPECT_TRUE(copy == expected);
    }
}

} // namespace
