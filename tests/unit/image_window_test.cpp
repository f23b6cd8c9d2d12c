// Images at a base and of a size, inside the programs: the findings of a
// patch walk that keep the source's bytes only where they differ from the
// image against those of a full shadow; the map of images of other sizes
// against its rule, worked out here; the last 32-bit address; lost edits
// at the end of an image whose size is no multiple of 64.
#include "format/extract_records.hpp"
#include "format/record_findings.hpp"
#include "host/line_end.hpp"
#include "host/memory_host.hpp"
#include "remint/image_likeness.hpp"
#include "remint/patch_records.hpp"
#include "remint/run_remint.hpp"
#include "tests/support/bytes.hpp"
#include "tests/support/case_name.hpp"
#include "tests/support/records.hpp"
#include "tools/record_generator.hpp"
#include "unmint/run_unmint.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

namespace {

using format::ImageWindow;
using format::RecordFindings;
using test_support::Bytes;
using test_support::data_record;
using test_support::joined;

class DiscardWrites final : public remint::PatchSink {
  public:
    void write(std::uint64_t, const std::uint8_t *, std::size_t) override {}
};

// Random records in `window`, some overlapping and disagreeing, some
// without data, some lying across a page of 4096 places.
Bytes random_records(std::mt19937 &random, const ImageWindow &window, std::size_t count) {
    Bytes out;
    for (std::size_t i = 0; i < count; ++i) {
        const std::size_t length = random() % 8 == 0 ? 0 : 1 + random() % 250;
        const std::uint64_t place =
            random() % 4 == 0 ? 4096 * (random() % (window.size / 4096 + 1)) - length / 2 : random() % window.size;
        if (place + length > window.size || place > window.size) continue;
        Bytes data(length);
        for (std::uint8_t &byte : data) byte = static_cast<std::uint8_t>(random());
        const Bytes record = data_record(static_cast<std::uint32_t>(window.base + place), data);
        out.insert(out.end(), record.begin(), record.end());
        // The same place again, with a byte or two of another value.
        if (length > 0 && random() % 5 == 0) {
            data[random() % length] ^= 0x5A;
            const Bytes again = data_record(static_cast<std::uint32_t>(window.base + place), data);
            out.insert(out.end(), again.begin(), again.end());
        }
    }
    const Bytes end = generator::end_record();
    out.insert(out.end(), end.begin(), end.end());
    return out;
}

struct ReferenceCase {
    const char *name;
    ImageWindow window;
    // How the image remint is handed differs from the record file's:
    // not at all, in a few bytes, in every byte of one page, in every byte.
    enum class Edits { none, few, one_page, all } edits;
};

void PrintTo(const ReferenceCase &c, std::ostream *out) { *out << c.name; }

const ReferenceCase reference_cases[] = {
    {"the_default_image_unedited", {}, ReferenceCase::Edits::none},
    {"the_default_image_edited", {}, ReferenceCase::Edits::few},
    {"stm32_one_page_rewritten", {0x08000000, 0x40000}, ReferenceCase::Edits::one_page},
    {"another_files_image", {0x08000000, 0x40000}, ReferenceCase::Edits::all},
    {"a_size_of_no_whole_page", {0x00400000, 100001}, ReferenceCase::Edits::few},
    {"at_the_top_of_the_addresses", {0xFFFF0000, 0x10000}, ReferenceCase::Edits::few},
};

class FindingsWithAReference : public testing::TestWithParam<ReferenceCase> {};

// A shadow kept only where the source differs from the image finds what
// the full one finds: contradictions, coverage, the source's bytes, lost
// edits and the image's likeness.
TEST_P(FindingsWithAReference, FindWhatAFullShadowFinds) {
    const ReferenceCase &c = GetParam();
    std::mt19937 random(20270302u ^ static_cast<std::uint32_t>(c.window.size));
    for (int round = 0; round < 4; ++round) {
        const Bytes records = random_records(random, c.window, 300);
        format::Image image(c.window);
        image.fill(0xFF);
        format::extract_records(records.data(), records.size(), 0, true, image);
        using Edits = ReferenceCase::Edits;
        if (c.edits == Edits::few)
            for (int i = 0; i < 40; ++i) image[random() % image.size()] ^= 0x11;
        if (c.edits == Edits::one_page) {
            const std::size_t page = 4096 * (random() % (image.size() / 4096));
            for (std::size_t i = page; i < page + 4096; ++i) image[i] = static_cast<std::uint8_t>(random());
        }
        if (c.edits == Edits::all)
            for (std::uint8_t &byte : image) byte = static_cast<std::uint8_t>(random());

        DiscardWrites discard;
        RecordFindings kept(RecordFindings::Watch::everything, image),
            full(RecordFindings::Watch::everything, c.window);
        remint::patch_records(records.data(), records.size(), 0, true, image, discard, &kept);
        remint::patch_records(records.data(), records.size(), 0, true, image, discard, &full);

        EXPECT_EQ(kept.data_records, full.data_records);
        EXPECT_EQ(kept.contradictions.addresses, full.contradictions.addresses);
        EXPECT_EQ(kept.contradictions.first_address, full.contradictions.first_address);
        EXPECT_EQ(kept.contradictions.second_position, full.contradictions.second_position);
        EXPECT_EQ(kept.changed_data_bytes, full.changed_data_bytes);
        EXPECT_EQ(kept.covered_count(), full.covered_count());
        std::size_t differing = 0;
        for (std::uint32_t place = 0; place < image.size(); ++place) {
            ASSERT_EQ(kept.covered(place), full.covered(place)) << "place " << place;
            if (full.covered(place)) differing += kept.source_byte(place) != full.source_byte(place);
        }
        EXPECT_EQ(differing, 0u);
        const auto kept_lost = kept.lost_edits(image, 8), full_lost = full.lost_edits(image, 8);
        EXPECT_EQ(kept_lost.count, full_lost.count);
        EXPECT_EQ(kept_lost.fill, full_lost.fill);
        const auto kept_likeness = remint::judge_image(image, kept),
                   full_likeness = remint::judge_image(image, full);
        ASSERT_EQ(kept_likeness.has_value(), full_likeness.has_value());
        if (full_likeness) {
            EXPECT_EQ(kept_likeness->changed, full_likeness->changed);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Images, FindingsWithAReference, testing::ValuesIn(reference_cases),
                         test_support::CaseName());

// ---------------------------------------------------------------- the map

using Lines = std::vector<std::string>;

// The lines of a screen's text, each without the host's line end.
Lines lines_of(const std::string &text) {
    Lines lines;
    const std::string end = host::line_end;
    for (std::size_t at = 0; at < text.size();) {
        const std::size_t next = text.find(end, at);
        lines.push_back(text.substr(at, next - at));
        at = next == std::string::npos ? text.size() : next + end.size();
    }
    return lines;
}

struct MapCase {
    const char *name;
    ImageWindow window;
    std::string legend; // the map's first line
    std::size_t cell;   // its cell, by the rule: 32 places, doubled until 64 lines hold the image
};

void PrintTo(const MapCase &c, std::ostream *out) { *out << c.name; }

const MapCase map_cases[] = {
    {"the_default_image", {}, "map: a line a 2 KiB, a character a 32 bytes", 32},
    {"stm32_192k", {0x08000000, 0x30000}, "map: a line a 4 KiB, a character a 64 bytes", 64},
    {"stm32_2m", {0x08000000, 0x200000}, "map: a line a 32 KiB, a character a 512 bytes", 512},
    {"a_size_of_no_whole_cell", {0x00400000, 100001}, "map: a line a 2 KiB, a character a 32 bytes", 32},
    {"one_mebibyte_at_0", {0, 0x100000}, "map: a line a 16 KiB, a character a 256 bytes", 256},
};

class WindowMap : public testing::TestWithParam<MapCase> {};

// unmint --map of records here and there: each line's address and each
// cell's mark, worked out from the records' places.
TEST_P(WindowMap, DrawsSixtyFourCellsALineOverTheWholeImage) {
    const MapCase &c = GetParam();
    const auto size = static_cast<std::size_t>(c.window.size);
    std::vector<bool> covered(size, false);
    std::vector<Bytes> parts;
    std::mt19937 random(20270303u);
    for (int i = 0; i < 60; ++i) {
        const std::size_t length = 1 + random() % 200;
        const std::size_t place = i == 0 ? size - length : random() % (size - length);
        std::fill(covered.begin() + static_cast<std::ptrdiff_t>(place),
                  covered.begin() + static_cast<std::ptrdiff_t>(place + length), true);
        parts.push_back(data_record(static_cast<std::uint32_t>(c.window.base + place), Bytes(length, 0x42)));
    }
    parts.push_back(generator::end_record());
    Bytes records;
    for (const Bytes &part : parts) records.insert(records.end(), part.begin(), part.end());

    host::MemoryFileSystem folder;
    folder.put("rom.sb7", records);
    host::MemoryScreen screen;
    host::MemoryBreaks breaks;
    char base[16], size_text[24];
    std::snprintf(base, sizeof base, "0x%08X", static_cast<unsigned>(c.window.base));
    std::snprintf(size_text, sizeof size_text, "%zu", size);
    ASSERT_EQ(unmint::run_unmint({"--map", "--fill", "FF", "--base", base, "--size", size_text, "rom.sb7"}, folder,
                                 screen, breaks, [] { return std::unique_ptr<program::KeySource>(); })
                  .exit_code,
              0);
    const Lines output = lines_of(screen.output);
    const auto legend = std::find(output.begin(), output.end(), c.legend);
    ASSERT_NE(legend, output.end()) << screen.output;
    const Lines map(legend + 2, output.end());

    Lines expected;
    const bool eight_digits = c.window.last() > 0xFFFFF;
    for (std::size_t start = 0; start < size; start += 64 * c.cell) {
        char address[16];
        std::snprintf(address, sizeof address, eight_digits ? "0x%08zX " : "0x%05zX ",
                      static_cast<std::size_t>(c.window.base) + start);
        std::string line = address;
        for (std::size_t cell = start; cell < std::min(size, start + 64 * c.cell); cell += c.cell) {
            const std::size_t end = std::min(size, cell + c.cell);
            const auto in = std::count(covered.begin() + static_cast<std::ptrdiff_t>(cell),
                                       covered.begin() + static_cast<std::ptrdiff_t>(end), true);
            line += in == static_cast<std::ptrdiff_t>(end - cell) ? '#' : in > 0 ? '+' : '.';
        }
        expected.push_back(line);
    }
    EXPECT_EQ(map, expected);
    EXPECT_LE(expected.size(), 64u);
}

INSTANTIATE_TEST_SUITE_P(Images, WindowMap, testing::ValuesIn(map_cases), test_support::CaseName());

// ---------------------------------------------------------------- the edges

// Data at 0xFFFFFFFF, the last 32-bit address, are taken in an image that
// ends there; a byte more is a record outside it, in either form.
TEST(WindowEdges, TheLastAddressIsTheLastPlaceOfAnImageThatEndsThere) {
    const ImageWindow top{0xFFFF0000, 0x10000};
    const Bytes last = joined({data_record(0xFFFFFFFF, {0x7E}), generator::end_record()});
    format::Image image(top);
    image.fill(0xFF);
    EXPECT_EQ(format::extract_records(last.data(), last.size(), 0, true, image).end, format::WalkEnd::end_record);
    EXPECT_EQ(image[0xFFFF], 0x7E);
    const Bytes past = joined({data_record(0xFFFFFFFF, {0x7E, 0x7F}), generator::end_record()});
    EXPECT_EQ(format::extract_records(past.data(), past.size(), 0, true, image).end, format::WalkEnd::rejected);

    format::TextWalk walk(format::RecordForm::s_records, top);
    const std::string text = "S306FFFFFFFF7E7F\nS307FFFFFFFF7E7FFF\n";
    image.fill(0xFF);
    const format::WalkStep step = format::extract_text_records(
        walk, reinterpret_cast<const std::uint8_t *>(text.data()), text.size(), 0, true, image);
    EXPECT_EQ(step.end, format::WalkEnd::rejected);
    EXPECT_EQ(walk.line(), 2u);
    EXPECT_EQ(walk.fault().kind, format::TextFault::Kind::past_image);
    EXPECT_EQ(image[0xFFFF], 0x7E);
}

// An edit at the last place of an image whose size is no multiple of the
// findings' words of 64 is found, and named by its address; nothing past
// the image's end is taken for an open place.
TEST(WindowEdges, LostEditsReachTheLastPlaceOfAnyImage) {
    const ImageWindow window{0x00400000, 100001};
    const Bytes records = joined({data_record(0x00400000, {1, 2, 3}), generator::end_record()});
    format::Image image(window);
    image.fill(0xFF);
    format::extract_records(records.data(), records.size(), 0, true, image);
    image[100000] = 0x00;
    DiscardWrites discard;
    RecordFindings findings(RecordFindings::Watch::everything, image);
    remint::patch_records(records.data(), records.size(), 0, true, image, discard, &findings);
    EXPECT_EQ(findings.covered_count(), 3u);
    const RecordFindings::LostEdits lost = findings.lost_edits(image, 8);
    ASSERT_EQ(lost.count, 1u);
    ASSERT_EQ(lost.ranges.size(), 1u);
    EXPECT_EQ(lost.ranges[0].first, 0x00400000u + 100000);
    EXPECT_EQ(lost.ranges[0].last, 0x00400000u + 100000);
}

} // namespace
