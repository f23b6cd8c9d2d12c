// -n, --changes and --map, both programs run in memory: a small fixture
// whose lines are written out by hand, then generated files against
// oracles of their own: --changes against a diff of the record file and
// the copy the real run wrote, --map against the coverage read with the
// reference reading of the records, and -n against the folder as it was.
#include "host/memory_host.hpp"
#include "program/error_stop.hpp"
#include "remint/run_remint.hpp"
#include "report/record_views.hpp"
#include "tests/support/bytes.hpp"
#include "tests/support/record_model.hpp"
#include "tests/support/records.hpp"
#include "tests/support/report_lines.hpp"
#include "tests/support/screen_text.hpp"
#include "tools/record_generator.hpp"
#include "unmint/run_unmint.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

namespace {

using host::MemoryFileSystem;
using test_support::Bytes;
using test_support::image_bytes;

using Lines = std::vector<std::string>;

struct Outcome {
    int exit_code = -1;
    Lines output; // standard output, line by line
    Lines notes;
};

Lines split_lines(const std::string &text) {
    Lines lines;
    const std::string end = host::line_end;
    for (std::size_t at = 0; at < text.size();) {
        const std::size_t next = text.find(end, at);
        lines.push_back(text.substr(at, next - at));
        at = next + end.size();
    }
    return lines;
}

class NoKeys final : public program::KeySource {
  public:
    bool next_key(std::uint8_t &) override { return false; }
};

Outcome run_remint(MemoryFileSystem &folder, const std::vector<std::string> &arguments,
                   const program::ViewSink *sink = nullptr) {
    host::MemoryScreen screen;
    host::MemoryBreaks breaks;
    Outcome run;
    run.exit_code = remint::run_remint(arguments, folder, screen, breaks, {}, sink).exit_code;
    run.output = split_lines(screen.output);
    run.notes = screen.notes;
    return run;
}

Outcome run_unmint(MemoryFileSystem &folder, const std::vector<std::string> &arguments,
                   const program::ViewSink *sink = nullptr) {
    host::MemoryScreen screen;
    host::MemoryBreaks breaks;
    Outcome run;
    run.exit_code = unmint::run_unmint(
                        arguments, folder, screen, breaks, [] { return std::make_unique<NoKeys>(); }, {}, sink)
                        .exit_code;
    run.output = split_lines(screen.output);
    run.notes = screen.notes;
    return run;
}

// The lines after `line`, the last of them in `lines`.
Lines after(const Lines &lines, const std::string &line) {
    for (std::size_t i = lines.size(); i-- > 0;)
        if (lines[i] == line) return Lines(lines.begin() + static_cast<std::ptrdiff_t>(i + 1), lines.end());
    return {"(no line \"" + line + "\")"};
}

// The lines from the first one that starts with `start` on.
Lines from(const Lines &lines, const std::string &start) {
    for (std::size_t i = 0; i < lines.size(); ++i)
        if (lines[i].rfind(start, 0) == 0)
            return Lines(lines.begin() + static_cast<std::ptrdiff_t>(i), lines.end());
    return {};
}

// ---------------------------------------------------------------- a fixture written out by hand

// Offset 0x00: 10 bytes at 0x08010, checksum 0x08.
// Offset 0x12: 0xAA 0xBB at 0x00100 with a wrong checksum 0x00 (right: 0x92).
// Offset 0x1C: 20 zeros at 0x00200, checksum 0xE4.
// Offset 0x38: 0x55 at 0x00300, left as it is.
// Offset 0x41: no data, load address 0x12345678, checksum 0x00 (right: 0xE6).
// Offset 0x49: the end record.
const Bytes fixture = test_support::joined({
    test_support::data_record(0x08010, {0x12, 0x34, 0x56, 0x78, 0x9A, 0x00, 0x11, 0x22, 0x33, 0x44}),
    test_support::data_record(0x00100, {0xAA, 0xBB}, 0x00),
    test_support::data_record(0x00200, Bytes(20, 0x00)),
    test_support::data_record(0x00300, {0x55}),
    test_support::data_record(0x12345678, {}, 0x00),
    generator::end_record(),
});

// Three bytes of the first record, every byte of the third, and one byte
// that no record reaches (0x1F800).
Bytes fixture_image() {
    Bytes image = test_support::image_of(fixture, 0xFF);
    image[0x08011] = 0xCD;
    image[0x08012] = 0xEF;
    image[0x08015] = 0x01;
    for (std::uint8_t i = 0; i < 20; ++i) image[0x200 + i] = static_cast<std::uint8_t>(i + 1);
    image[0x1F800] = 0x00;
    return image;
}

const Lines fixture_changes = {
    "0x000000 0x08010-0x08019 3 0x08011:34>CD 0x08012:56>EF 0x08015:00>01 ck:08>D5",
    "0x000012 0x00100-0x00101 0 ck:00>92",
    "0x00001C 0x00200-0x00213 20 0x00200:00>01 0x00201:00>02 0x00202:00>03 0x00203:00>04 0x00204:00>05 "
    "0x00205:00>06 0x00206:00>07 0x00207:00>08 +12 ck:E4>12",
    "0x000041 - 0 ck:00>E6",
};

const Lines fixture_ranges = {
    "covered 0x00100-0x00101: 2 bytes, 1 record",
    "covered 0x00200-0x00213: 20 bytes, 1 record",
    "covered 0x00300-0x00300: 1 byte, 1 record",
    "covered 0x08010-0x08019: 10 bytes, 1 record",
    "covered in all: 33 bytes of 131072 in 4 ranges, by 4 records with data",
    "",
    "map: a line a 2 KiB, a character a 32 bytes",
    "  # all covered   + partly covered   . not covered",
};
const std::string edits_legend = "  * a byte changed   ! an edit lost where no record reaches";

// A map line of 64 dots with the given cells marked.
std::string map_line(std::uint32_t address, std::map<std::size_t, char> marks = {}) {
    char head[16];
    std::snprintf(head, sizeof head, "0x%05X ", address);
    std::string line = std::string(head) + std::string(64, '.');
    for (const auto &[cell, mark] : marks) line[8 + cell] = mark;
    return line;
}

Lines fixture_map(bool with_edits) {
    Lines lines;
    for (std::uint32_t address = 0; address < image_bytes; address += 2048) {
        std::map<std::size_t, char> marks;
        if (address == 0) {
            // 0x100 (cell 8) and 0x300 (cell 24) partly; 0x200-0x213 in cell 16.
            marks = {{8, '+'}, {16, with_edits ? '*' : '+'}, {24, '+'}};
        } else if (address == 0x8000) {
            marks = {{0, with_edits ? '*' : '+'}}; // 0x08010-0x08019
        } else if (address == 0x1F800 && with_edits) {
            marks = {{0, '!'}};
        }
        lines.push_back(map_line(address, marks));
    }
    return lines;
}

Lines operator+(Lines first, const Lines &then) {
    first.insert(first.end(), then.begin(), then.end());
    return first;
}

MemoryFileSystem fixture_folder() {
    MemoryFileSystem folder;
    folder.put("rom.sb7", fixture);
    folder.put("rom.bin", fixture_image());
    return folder;
}

TEST(RecordViews, ChangesOfTheFixtureAsWrittenOut) {
    for (const bool dry : {false, true}) {
        SCOPED_TRACE(dry ? "dry run" : "real run");
        MemoryFileSystem folder = fixture_folder();
        std::vector<std::string> arguments = {"--changes", "rom.sb7", "rom.bin"};
        if (dry) arguments.insert(arguments.begin(), "-n");
        const Outcome run = run_remint(folder, arguments);
        EXPECT_EQ(run.exit_code, 0);
        const std::string closing =
            dry ? "Dry run: nothing was written; a real run would write updated.sb7." : "Update process complete!";
        EXPECT_EQ(after(run.output, closing), fixture_changes);
    }
}

TEST(RecordViews, MapOfTheFixtureAsWrittenOut) {
    MemoryFileSystem folder = fixture_folder();
    const Outcome remint = run_remint(folder, {"--map", "-n", "rom.sb7", "rom.bin"});
    EXPECT_EQ(from(remint.output, "covered"), fixture_ranges + Lines{edits_legend} + fixture_map(true));
    const Outcome unmint = run_unmint(folder, {"--map", "--fill", "FF", "-n", "rom.sb7"});
    EXPECT_EQ(from(unmint.output, "covered"), fixture_ranges + fixture_map(false));
}

// A record that lacks only its checksum at the end of the file gets one.
TEST(RecordViews, ChecksumTheFileLacks) {
    const Bytes record = test_support::data_record(0x10, {0x01, 0x02});
    MemoryFileSystem folder;
    folder.put("rom.sb7", test_support::first_bytes(record, record.size() - 1));
    Bytes image(image_bytes, 0xFF);
    image[0x10] = 0x01;
    image[0x11] = 0x02;
    folder.put("rom.bin", image);
    const Outcome run = run_remint(folder, {"-n", "--changes", "rom.sb7", "rom.bin"});
    // 0xFF - (0x07 + 0x10 + 0x01 + 0x02)
    EXPECT_EQ(from(run.output, "0x"), Lines{"0x000000 0x00010-0x00011 0 ck:none>E5"});
}

// ---------------------------------------------------------------- generated files against oracles

std::string hex(unsigned value, int digits) {
    char text[16];
    std::snprintf(text, sizeof text, "%0*X", digits, value);
    return text;
}

// The --changes lines of a record file and the copy patched from it, read
// record by record from the two files.
Lines diff_of(const Bytes &original, const Bytes &copy) {
    Lines lines;
    test_support::for_each_data_record(original, [&](std::size_t at, std::uint8_t count, std::uint32_t address) {
        const std::size_t length = count - 5u;
        std::string bytes;
        std::size_t changed = 0;
        for (std::size_t i = 0; i < length; ++i) {
            const std::uint8_t old_value = original[at + 7 + i], new_value = copy[at + 7 + i];
            if (old_value == new_value) continue;
            if (++changed <= 8)
                bytes += " 0x" + hex(static_cast<unsigned>(address + i), 5) + ":" + hex(old_value, 2) + ">" +
                         hex(new_value, 2);
        }
        const std::uint8_t old_checksum = original[at + 7 + length], new_checksum = copy[at + 7 + length];
        if (changed == 0 && old_checksum == new_checksum) return;
        std::string line = "0x" + hex(static_cast<unsigned>(at), 6) + " ";
        line += length == 0 ? "-"
                            : "0x" + hex(address, 5) + "-0x" + hex(static_cast<unsigned>(address + length - 1), 5);
        line += " " + std::to_string(changed) + bytes;
        if (changed > 8) line += " +" + std::to_string(changed - 8);
        line += " ck:" + hex(old_checksum, 2) + ">" + hex(new_checksum, 2);
        lines.push_back(line);
    });
    return lines;
}

// The --map lines of `records` read by the reference reading: with
// `image`, also where a record's byte differs from it and where the image
// differs from the commonest byte no record covers.
Lines map_of(const Bytes &records, const Bytes *image) {
    std::vector<int> starts(image_bytes, 0);
    std::vector<bool> covered(image_bytes, false), changed(image_bytes, false);
    test_support::for_each_data_record(records, [&](std::size_t at, std::uint8_t count, std::uint32_t address) {
        const std::size_t length = count - 5u;
        if (length > 0) ++starts[address];
        for (std::size_t i = 0; i < length; ++i) {
            covered[address + i] = true;
            if (image && (*image)[address + i] != records[at + 7 + i]) changed[address + i] = true;
        }
    });
    std::vector<bool> lost(image_bytes, false);
    if (image)
        for (const auto &[first, last] : test_support::model_lost_edits(covered, image->data()).ranges)
            for (std::size_t a = first; a <= last; ++a) lost[a] = true;
    Lines lines;
    const auto plural = [](std::size_t n, const char *one, const char *more) {
        return std::to_string(n) + " " + (n == 1 ? one : more);
    };
    std::size_t total = 0, ranges = 0, records_in_all = 0;
    for (std::size_t a = 0; a < image_bytes;) {
        if (!covered[a]) {
            ++a;
            continue;
        }
        std::size_t last = a, in_range = 0;
        while (last + 1 < image_bytes && covered[last + 1]) ++last;
        for (std::size_t b = a; b <= last; ++b) in_range += static_cast<std::size_t>(starts[b]);
        lines.push_back("covered 0x" + hex(static_cast<unsigned>(a), 5) + "-0x" +
                        hex(static_cast<unsigned>(last), 5) + ": " + plural(last - a + 1, "byte", "bytes") + ", " +
                        plural(in_range, "record", "records"));
        total += last - a + 1;
        records_in_all += in_range;
        ++ranges;
        a = last + 1;
    }
    lines.push_back("covered in all: " + plural(total, "byte", "bytes") + " of 131072 in " +
                    plural(ranges, "range", "ranges") + ", by " + plural(records_in_all, "record", "records") +
                    " with data");
    lines = lines + Lines(fixture_ranges.end() - 3, fixture_ranges.end());
    if (image) lines.push_back(edits_legend);
    for (std::size_t line_start = 0; line_start < image_bytes; line_start += 2048) {
        std::string line = "0x" + hex(static_cast<unsigned>(line_start), 5) + " ";
        for (std::size_t cell = line_start; cell < line_start + 2048; cell += 32) {
            std::size_t in_cell = 0;
            bool any_changed = false, any_lost = false;
            for (std::size_t a = cell; a < cell + 32; ++a) {
                in_cell += covered[a];
                any_changed = any_changed || changed[a];
                any_lost = any_lost || lost[a];
            }
            line += any_lost ? '!' : any_changed ? '*' : in_cell == 32 ? '#' : in_cell > 0 ? '+' : '.';
        }
        lines.push_back(line);
    }
    return lines;
}

struct GeneratedCase {
    const char *name;
    Bytes records;
    std::uint8_t fill = 0xFF; // of the image before it is edited
};

void PrintTo(const GeneratedCase &c, std::ostream *out) { *out << c.name; }

class GeneratedViews : public testing::TestWithParam<GeneratedCase> {};

// An image with a few hundred bytes changed, covered or not, and some
// checksums of the source made wrong.
Bytes edited(const Bytes &records, std::uint8_t fill, Bytes &source) {
    source = records;
    std::size_t n = 0;
    test_support::for_each_data_record(records, [&](std::size_t at, std::uint8_t count, std::uint32_t) {
        if (n++ % 7 == 3) source[at + count + 2u] ^= 0x21;
    });
    Bytes image = test_support::image_of(records, fill);
    std::uint32_t state = 12345;
    for (int i = 0; i < 300; ++i) {
        state = state * 1103515245u + 12345u;
        image[(state >> 8) % image_bytes] ^= static_cast<std::uint8_t>(1 + (state >> 3) % 255);
    }
    // Both fills that unmint writes, which are lost edits or not as the
    // fill the image is judged by says.
    for (std::uint32_t a = 0x1F000; a < 0x1F010; ++a) image[a] = a % 2 ? 0xFF : 0x00;
    return image;
}

TEST_P(GeneratedViews, ChangesMatchTheDiffOfTheCopy) {
    Bytes source;
    const Bytes image = edited(GetParam().records, GetParam().fill, source);
    MemoryFileSystem folder;
    folder.put("rom.sb7", source);
    folder.put("rom.bin", image);
    const Outcome real = run_remint(folder, {"--changes", "rom.sb7", "rom.bin"});
    ASSERT_EQ(real.exit_code, 0);
    const Lines expected = diff_of(source, *folder.find("updated.sb7"));
    EXPECT_EQ(from(real.output, "0x"), expected);
    EXPECT_FALSE(expected.empty());
    const Outcome dry = run_remint(folder, {"--changes", "-n", "rom.sb7", "rom.bin"});
    EXPECT_EQ(from(dry.output, "0x"), expected);
}

TEST_P(GeneratedViews, MapMatchesTheReferenceCoverage) {
    Bytes source;
    const Bytes image = edited(GetParam().records, GetParam().fill, source);
    MemoryFileSystem folder;
    folder.put("rom.sb7", source);
    folder.put("rom.bin", image);
    const Outcome remint = run_remint(folder, {"--map", "rom.sb7", "rom.bin"});
    EXPECT_EQ(from(remint.output, "covered"), map_of(source, &image));
    const Outcome unmint = run_unmint(folder, {"--map", "--fill", "00", "rom.sb7"});
    EXPECT_EQ(from(unmint.output, "covered"), map_of(source, nullptr));
    for (const std::string &line : remint.output) EXPECT_LE(line.size(), 80u) << line;
}

// What a caller that draws the views (the page) is handed, address by
// address, against the reference reading: the mark, and the offset of the
// record that set the address last (-1 where none does).
struct SunkViews {
    bool handed = false;
    std::vector<format::Cell> marks;
    std::vector<long long> holders;
    Lines changes;
};

program::ViewSink sink_into(SunkViews &views) {
    return [&views](const format::RecordFindings &findings, const format::RecordCapture &capture,
                    const format::Image *image) {
        views.handed = true;
        const format::AddressMarks marks(findings, capture, image);
        for (std::uint32_t a = 0; a < image_bytes; ++a) {
            views.marks.push_back(marks.at(a));
            const std::int32_t holder = capture.holder(a);
            views.holders.push_back(holder < 0 ? -1
                                               : static_cast<long long>(capture.held_records()[holder].position));
        }
        for (const format::RecordChange &change : capture.changes())
            views.changes.push_back(report::change_line(change));
    };
}

struct ReferenceViews {
    std::vector<format::Cell> marks;
    std::vector<long long> holders;
};

// With `image`, remint's reading: changed bytes and lost edits too.
ReferenceViews reference_views(const Bytes &records, const Bytes *image) {
    const test_support::WalkRules rules = image ? test_support::WalkRules::remint : test_support::WalkRules::unmint;
    const test_support::ModelFindings found = test_support::model_findings(records, rules);
    ReferenceViews views{std::vector<format::Cell>(image_bytes, format::Cell::not_covered),
                         std::vector<long long>(image_bytes, -1)};
    for (const test_support::ModelRecord &record : test_support::model_walk(records, rules).records)
        for (std::size_t i = 0; i < record.data_present; ++i) {
            const std::size_t a = record.address + i;
            views.holders[a] = static_cast<long long>(record.start);
            if (views.marks[a] != format::Cell::changed) views.marks[a] = format::Cell::all_covered;
            if (image && (*image)[a] != records[record.data_start() + i]) views.marks[a] = format::Cell::changed;
        }
    if (image) {
        const test_support::ModelLostEdits lost = test_support::model_lost_edits(found.covered, image->data());
        for (const auto &[first, last] : lost.ranges)
            for (std::size_t a = first; a <= last; ++a) views.marks[a] = format::Cell::lost_edit;
    }
    return views;
}

TEST_P(GeneratedViews, SinkIsHandedTheMarksAndHoldersOfTheWalk) {
    Bytes source;
    const Bytes image = edited(GetParam().records, GetParam().fill, source);
    // Each run in a folder of its own, so that none finds another's result.
    const auto fresh_folder = [&] {
        MemoryFileSystem folder;
        folder.put("rom.sb7", source);
        folder.put("rom.bin", image);
        return folder;
    };
    for (const bool dry : {false, true}) {
        SCOPED_TRACE(dry ? "remint -n" : "remint");
        SunkViews sunk;
        const program::ViewSink sink = sink_into(sunk);
        MemoryFileSystem folder = fresh_folder(), plain_folder = fresh_folder();
        const Outcome remint =
            run_remint(folder, dry ? Lines{"-n", "rom.sb7", "rom.bin"} : Lines{"rom.sb7", "rom.bin"}, &sink);
        ASSERT_TRUE(sunk.handed);
        const ReferenceViews expected = reference_views(source, &image);
        EXPECT_EQ(sunk.marks, expected.marks);
        EXPECT_EQ(sunk.holders, expected.holders);
        EXPECT_EQ(sunk.changes, diff_of(source, test_support::patched_records(source, image)));
        // Nothing on standard output that the options did not ask for.
        const Outcome plain =
            run_remint(plain_folder, dry ? Lines{"-n", "rom.sb7", "rom.bin"} : Lines{"rom.sb7", "rom.bin"});
        EXPECT_EQ(remint.output, plain.output);
        EXPECT_EQ(remint.notes, plain.notes);
    }
    SunkViews sunk;
    const program::ViewSink sink = sink_into(sunk);
    MemoryFileSystem folder = fresh_folder(), mapped_folder = fresh_folder();
    const Outcome unmint = run_unmint(folder, {"--fill", "FF", "rom.sb7"}, &sink);
    ASSERT_TRUE(sunk.handed);
    const ReferenceViews expected = reference_views(source, nullptr);
    EXPECT_EQ(sunk.marks, expected.marks);
    EXPECT_EQ(sunk.holders, expected.holders);
    EXPECT_TRUE(sunk.changes.empty());
    // Its walk watches what --map needs, so it reports what a run with --map does.
    const Outcome mapped = run_unmint(mapped_folder, {"--map", "--fill", "FF", "rom.sb7"});
    EXPECT_EQ(unmint.notes, mapped.notes);
    EXPECT_EQ(unmint.output,
              Lines(mapped.output.begin(),
                    mapped.output.end() - static_cast<std::ptrdiff_t>(from(mapped.output, "covered").size())));
}

// A run that stops before its views hands nothing over, as it prints none.
TEST(RecordViews, SinkOfARunThatStopsEarlyIsHandedNothing) {
    MemoryFileSystem folder = fixture_folder();
    folder.put("short.bin", Bytes(100, 0xFF));
    folder.put("cut.sb7", test_support::first_bytes(fixture, 0x15));
    SunkViews sunk;
    const program::ViewSink sink = sink_into(sunk);
    EXPECT_NE(run_remint(folder, {"rom.sb7", "short.bin"}, &sink).exit_code, 0);
    EXPECT_NE(run_remint(folder, {"rom.sb7", "rom.img"}, &sink).exit_code, 0);
    EXPECT_NE(run_remint(folder, {"cut.sb7", "rom.bin"}, &sink).exit_code, 0);
    EXPECT_FALSE(sunk.handed);
}

// A run that --strict refuses hands over what the walk it judged found,
// as a run without --strict shows it, the changes as written out by hand;
// its own lines are those of the same run without a sink, and it writes
// nothing.
TEST(RecordViews, SinkOfARunThatStrictRefusesIsHandedTheWalkItJudged) {
    for (const bool dry : {false, true}) {
        SCOPED_TRACE(dry ? "dry run" : "real run");
        Lines strict = {"--strict", "rom.sb7", "rom.bin"};
        if (dry) strict.insert(strict.begin(), "-n");
        SunkViews refused, shown;
        const program::ViewSink refused_sink = sink_into(refused), shown_sink = sink_into(shown);
        MemoryFileSystem folder = fixture_folder(), plain_folder = fixture_folder(),
                         shown_folder = fixture_folder();
        const Outcome run = run_remint(folder, strict, &refused_sink);
        EXPECT_EQ(run.exit_code, 1);
        ASSERT_TRUE(refused.handed);
        EXPECT_EQ(refused.changes, fixture_changes);
        EXPECT_EQ(run_remint(shown_folder, {"-n", "rom.sb7", "rom.bin"}, &shown_sink).exit_code, 0);
        EXPECT_EQ(refused.marks, shown.marks);
        EXPECT_EQ(refused.holders, shown.holders);
        EXPECT_EQ(refused.marks[0x1F800], format::Cell::lost_edit);
        const Outcome plain = run_remint(plain_folder, strict);
        EXPECT_EQ(run.output, plain.output);
        EXPECT_EQ(run.notes, plain.notes);
        EXPECT_EQ(folder.files.size(), 2u);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Files, GeneratedViews,
    testing::Values(GeneratedCase{"random", generator::random_records(3, 300, false)},
                    GeneratedCase{"random_overlapping", generator::random_records(4, 300, true)},
                    GeneratedCase{"sparse", generator::sparse_records(5, 40)},
                    // Where no record reaches, the image holds neither fill
                    // that unmint writes: only bytes that are neither are lost.
                    GeneratedCase{"sparse_in_an_image_filled_with_5a", generator::sparse_records(5, 40), 0x5A},
                    GeneratedCase{"full", generator::full_records(6)},
                    GeneratedCase{"sample", generator::sample_records()},
                    // Each record counts in its range, also where another starts at its address.
                    GeneratedCase{"records_starting_at_one_address",
                                  test_support::record_file({{0x2000, test_support::counting(250)},
                                                             {0x2000, test_support::counting(100, 0x40)},
                                                             {0x20FA, test_support::counting(6, 0x80)},
                                                             {0x9000, test_support::counting(200)},
                                                             {0x9000, test_support::counting(200, 9)}})}),
    [](const testing::TestParamInfo<GeneratedCase> &info) { return std::string(info.param.name); });

// ---------------------------------------------------------------- the dry run

struct DryRunCase {
    const char *name;
    bool remint;
    std::vector<std::string> options;
    bool earlier_result; // the file a real run writes is there already
};

void PrintTo(const DryRunCase &c, std::ostream *out) { *out << c.name; }

class DryRuns : public testing::TestWithParam<DryRunCase> {};

// The reports and exit code of the real run, the folder byte for byte as
// it was, and in place of the closing line what a real run would write.
TEST_P(DryRuns, ReportAsTheRealRunAndWriteNothing) {
    const DryRunCase &c = GetParam();
    for (const Bytes &records : {fixture, generator::random_records(9, 300, true)}) {
        MemoryFileSystem folder;
        folder.put("rom.sb7", records);
        Bytes image = test_support::image_of(records, 0xFF);
        image[0x1F800] ^= 0x0F;
        image[0x08011] ^= 0xF0;
        if (c.remint) folder.put("rom.bin", image);
        const std::string result = c.remint ? "updated.sb7" : "rom.bin";
        if (c.earlier_result) folder.put(result, {1, 2, 3});
        MemoryFileSystem real_folder = folder;
        for (auto &entry : real_folder.files) entry.second = std::make_shared<host::Bytes>(*entry.second);
        std::map<std::string, Bytes> before;
        for (const auto &[name, bytes] : folder.files) before[name] = *bytes;

        std::vector<std::string> arguments = c.options;
        if (c.remint)
            arguments.insert(arguments.end(), {"rom.sb7", "rom.bin"});
        else
            arguments.insert(arguments.end(), {"--fill", "FF", "rom.sb7"});
        const Outcome real = c.remint ? run_remint(real_folder, arguments) : run_unmint(real_folder, arguments);
        arguments.insert(arguments.begin(), "--dry-run");
        const Outcome dry = c.remint ? run_remint(folder, arguments) : run_unmint(folder, arguments);

        std::map<std::string, Bytes> after;
        for (const auto &[name, bytes] : folder.files) after[name] = *bytes;
        EXPECT_EQ(after, before);
        EXPECT_EQ(dry.exit_code, real.exit_code);

        // The same notes, as what a real run would do, but unmint's on the
        // image written, and the one on an earlier result.
        const std::string written = "rom.bin: written: the data of ";
        Lines expected_notes;
        for (const std::string &note : real.notes)
            if (c.remint || note.rfind(written, 0) != 0)
                expected_notes.push_back(test_support::as_a_dry_run_says(note));
        const bool closes = real.exit_code == 0;
        if (c.earlier_result && closes)
            expected_notes.push_back(result + ": exists and is left as it was; it is not this run's result");
        EXPECT_EQ(dry.notes, expected_notes);

        // The same lines, but the dry run's line in place of the closing one.
        const std::string dry_line = "Dry run: nothing was written; a real run would write " + result + ".";
        const std::string real_line = c.remint ? "Update process complete!" : "Please wait !!! ";
        const auto at = std::find(real.output.begin(), real.output.end(), real_line);
        Lines expected_output = real.output;
        if (c.remint && at != real.output.end()) {
            expected_output = Lines(real.output.begin(), at) + Lines{dry_line} + Lines(at + 1, real.output.end());
        } else if (!c.remint) {
            const Lines views = from(real.output, "covered");
            expected_output = Lines(real.output.begin(), at) + Lines{dry_line} + views;
        }
        EXPECT_EQ(dry.output, expected_output);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Options, DryRuns,
    testing::Values(DryRunCase{"remint", true, {}, false},
                    DryRunCase{"remint_over_an_earlier_copy", true, {}, true},
                    DryRunCase{"remint_with_changes_and_map", true, {"--changes", "--map"}, true},
                    DryRunCase{"remint_strict", true, {"--strict"}, false}, DryRunCase{"unmint", false, {}, false},
                    DryRunCase{"unmint_over_an_earlier_image", false, {}, true},
                    DryRunCase{"unmint_with_map", false, {"--map"}, true}),
    [](const testing::TestParamInfo<DryRunCase> &info) { return std::string(info.param.name); });

} // namespace
