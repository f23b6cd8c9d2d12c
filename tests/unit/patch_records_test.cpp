// The patch walk as a pure function: record bytes and an image in, the
// writes it asks for out. The writes are applied to a copy of the input,
// as the working copy would receive them, and the result compared with
// records built here from the image.
#include "format/block_feed.hpp"
#include "format/record_format.hpp"
#include "host/memory_host.hpp"
#include "remint/patch_records.hpp"
#include "tests/support/case_name.hpp"
#include "tests/support/records.hpp"
#include "tests/support/scripted_source.hpp"
#include "tests/support/walk_end.hpp"
#include "tools/record_generator.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <ostream>
#include <random>
#include <string>
#include <vector>

namespace {

using generator::end_record;
using test_support::data_record;
using test_support::raw_record;

using Bytes = std::vector<std::uint8_t>;
using format::WalkEnd;
using format::WalkStep;

// One call to the sink: where it writes, counted from the start of the file, and what.
struct Write {
    std::uint64_t offset;
    Bytes bytes;
    // Needed to compare whole lists of writes, where offset and bytes must both agree.
    bool operator==(const Write &other) const { return offset == other.offset && bytes == other.bytes; }
};

// Gives the length and not the bytes, to keep a failed comparison of long lists readable.
void PrintTo(const Write &write, std::ostream *out) {
    *out << "{" << write.offset << ", " << write.bytes.size() << " bytes}";
}

// Stands in for the working copy: it changes nothing and keeps each write in the order it came, so
// the tests can check the writes themselves as well as their result.
class RecordingSink final : public remint::PatchSink {
  public:
    void write(std::uint64_t offset, const std::uint8_t *bytes, std::size_t length) override {
        // The bytes are copied, so the list stays good after the call, whatever becomes of the
        // caller's buffer.
        writes.push_back({offset, Bytes(bytes, bytes + length)});
    }
    std::vector<Write> writes;
};

// Reads bytes written as hex numbers with spaces between them, such as "53 42 07"; an empty text
// gives no bytes.
Bytes hex(const char *text) {
    Bytes bytes;
    for (char *end = nullptr;; text = end) {
        const unsigned long value = std::strtoul(text, &end, 16);
        // strtoul skips leading spaces and leaves end at text when it finds no number, which is
        // how the end of the text shows. Otherwise the next round goes on from end.
        if (end == text) return bytes;
        bytes.push_back(static_cast<std::uint8_t>(value));
    }
}

// Hex text, so that a failed comparison shows where the files part.
std::string hex_of(const Bytes &bytes) {
    std::string text;
    // Two digits and the terminating zero that snprintf writes need three of these.
    char pair[4];
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        std::snprintf(pair, sizeof pair, "%02X", bytes[i]);
        // A line break stands before bytes 16, 32 and so on, a space before the others, and
        // nothing before the first.
        text += (i % 16 == 0 && i > 0) ? "\n" : (i > 0 ? " " : "");
        text += pair;
    }
    return text;
}

// Plays the writes in order onto its own copy of the file, so a later write wins where two
// overlap.
Bytes applied(Bytes file, const std::vector<Write> &writes) {
    for (const Write &write : writes) {
        // A write may reach past the end when the walk adds a missing last checksum: a 7-byte file
        // with one byte written at offset 7 grows to 8.
        if (write.offset + write.bytes.size() > file.size()) file.resize(write.offset + write.bytes.size());
        std::copy(write.bytes.begin(), write.bytes.end(), file.begin() + static_cast<std::ptrdiff_t>(write.offset));
    }
    return file;
}

// Random, so that a byte taken from the wrong bank or the wrong offset
// shows; the worked example's two bytes are placed where it needs them.
const format::Image &test_image() {
    // Built once, on first use, so the case tables can draw on it whenever they are made. The
    // fixed seed gives the same image in every run, which keeps a failure repeatable.
    static const format::Image image = [] {
        format::Image made;
        std::mt19937 random(20240607);
        for (auto &byte : made) byte = static_cast<std::uint8_t>(random());
        made[0x8000] = 0x11;
        made[0x8001] = 0x22;
        return made;
    }();
    return image;
}

// The image's own bytes for a range, as a patched record must hold them. The range must lie inside
// the image; nothing here checks that.
Bytes image_bytes(std::uint32_t address, std::size_t length) {
    // Records without data may carry an address far outside the image, such as 0xFFFFFFFF.
    // Returning early keeps that address from being added to an iterator.
    if (length == 0) return {};
    return Bytes(test_image().begin() + address, test_image().begin() + address + length);
}

// Input data that is told apart byte by byte: steps of 3, wrapping at 256, repeat no value within
// 256 bytes. From 0x40 it runs 40 43 46 49.
Bytes filler(std::size_t length, std::uint8_t first) {
    Bytes bytes(length);
    for (std::size_t i = 0; i < length; ++i) bytes[i] = static_cast<std::uint8_t>(first + 3 * i);
    return bytes;
}

// Where a write may go: from a record's first changed byte through its
// checksum, [first, end).
struct Span {
    std::uint64_t first, end;
};

// One input with all that the walk must do to it: the bytes after patching, the reason it ends,
// and how many input bytes it reports as consumed.
struct PatchCase {
    std::string name;
    Bytes records;
    Bytes expected;
    WalkEnd end;
    std::size_t consumed;
    std::vector<Span> writable; // exactly one write in each, none elsewhere
};

// Builds the input and the expected output side by side, one piece at a
// time; the writable span of each piece is where the two differ.
class CaseBuilder {
  public:
    explicit CaseBuilder(std::string name) { case_.name = std::move(name); }

    // Adds one piece to both files. A piece may be longer in the expected file only if it is the
    // last, since later spans are measured from the input's length and would otherwise be shifted.
    CaseBuilder &record(const Bytes &input, const Bytes &expected) {
        const std::size_t start = case_.records.size();
        // The form with four iterators also stops where the shorter side ends, so an input that
        // merely lacks its checksum differs at the missing byte.
        const auto differs = std::mismatch(input.begin(), input.end(), expected.begin(), expected.end());
        // Equal pieces get no span, so a write into them counts as an error. In worked_example the
        // first difference is at offset 7 and the record is 10 bytes long, which gives [7, 10).
        if (differs.second != expected.end())
            case_.writable.push_back(
                {start + static_cast<std::size_t>(differs.second - expected.begin()), start + expected.size()});
        case_.records.insert(case_.records.end(), input.begin(), input.end());
        case_.expected.insert(case_.expected.end(), expected.begin(), expected.end());
        return *this;
    }
    // A data record that must end up holding the image's bytes and its
    // right checksum; `checksum` replaces the input's right one.
    CaseBuilder &patched(std::uint32_t address, const Bytes &data, std::optional<std::uint8_t> checksum = {}) {
        // The expected record is built without a checksum of its own, so a wrong one passed in
        // affects only the input.
        return record(data_record(address, data, checksum),
                      data_record(address, image_bytes(address, data.size())));
    }
    // The input lacks its last byte while the expected record has it, so the file must grow by
    // one. No piece may follow.
    CaseBuilder &patched_missing_checksum(std::uint32_t address, const Bytes &data) {
        Bytes input = data_record(address, data);
        input.pop_back();
        return record(input, data_record(address, image_bytes(address, data.size())));
    }
    // A record the file cuts inside its data: the bytes present take the image's.
    CaseBuilder &cut_in_data(std::uint32_t address, std::size_t data_length, const Bytes &present) {
        // The count speaks of the full data, not of what is there: 6 data bytes give a count of 11
        // even if only 2 are present. Neither side gets a checksum, since the walk cannot reach
        // its place.
        const auto count = static_cast<std::uint8_t>(data_length + 5);
        return record(raw_record(0x53, 0x42, count, address, present),
                      raw_record(0x53, 0x42, count, address, image_bytes(address, present.size())));
    }
    // With both sides equal, a write into this piece fails the test.
    CaseBuilder &untouched(const Bytes &bytes) { return record(bytes, bytes); }
    // The walk stops at the start of the next piece.
    CaseBuilder &stop_here() {
        // Taken before the next piece is added, so it is that piece's offset in the input.
        stop_ = case_.records.size();
        return *this;
    }
    // Closes the case. Without stop_here the walk must consume the whole input, as it does when
    // the last record is complete and no end record follows.
    PatchCase ends(WalkEnd end) {
        case_.end = end;
        case_.consumed = stop_ ? *stop_ : case_.records.size();
        return case_;
    }

  private:
    PatchCase case_;
    // An optional, because 0 is a real stopping place: a file that starts with its end record
    // stops there.
    std::optional<std::size_t> stop_;
};

std::vector<PatchCase> patch_cases() {
    using B = CaseBuilder;
    // The border cases put bytes on both sides of 0x8000, 0x10000 and 0x18000: 4 bytes from 0x7FFE
    // leave two on each side. 250 is the longest data, as a count of one byte includes 5 for
    // address and checksum. From 0x1FF06 such a record ends exactly at 0x1FFFF and is patched;
    // from 0x1FF07 it runs one byte past the image and is rejected. An unfinished last record is
    // not consumed, even where its bytes are patched, so stop_here stands before it.
    return {
        B("worked_example")
            .record(hex("53 42 07 00 00 80 00 AA BB 13"), hex("53 42 07 00 00 80 00 11 22 45"))
            .stop_here()
            .untouched(end_record())
            .ends(WalkEnd::end_record),
        B("record_count_five")
            .record(hex("53 42 05 00 01 FF F0 77"), hex("53 42 05 00 01 FF F0 0A"))
            .stop_here()
            .untouched(end_record())
            .ends(WalkEnd::end_record),
        B("across_banks_one_two")
            .patched(0x7FFE, filler(4, 0x40))
            .stop_here()
            .untouched(end_record())
            .ends(WalkEnd::end_record),
        B("across_banks_two_three")
            .patched(0xFFFE, filler(4, 0x40))
            .stop_here()
            .untouched(end_record())
            .ends(WalkEnd::end_record),
        B("across_banks_three_four")
            .patched(0x17FFE, filler(4, 0x40))
            .stop_here()
            .untouched(end_record())
            .ends(WalkEnd::end_record),
        B("across_every_border_at_once")
            .patched(0x7F80, filler(250, 0))
            .patched(0xFF80, filler(250, 1))
            .patched(0x17F80, filler(250, 2))
            .stop_here()
            .untouched(end_record())
            .ends(WalkEnd::end_record),
        B("data_end_at_last_address")
            .patched(0x1FFF0, filler(16, 0))
            .patched(0x1FFFF, {0x00})
            .patched(0x1FF06, filler(250, 9))
            .stop_here()
            .untouched(end_record())
            .ends(WalkEnd::end_record),
        B("overlapping_records_both_take_the_image")
            .patched(0x200, filler(20, 0x10))
            .patched(0x20A, filler(20, 0x90))
            .patched(0x200, filler(30, 0x33))
            .stop_here()
            .untouched(end_record())
            .ends(WalkEnd::end_record),
        B("wrong_checksums_become_right_with_data_unchanged")
            .patched(0x300, image_bytes(0x300, 12), 0x00)
            .patched(0x400, image_bytes(0x400, 1), 0xFF)
            .record(hex("53 42 05 00 00 10 00 00"), hex("53 42 05 00 00 10 00 EA"))
            .stop_here()
            .untouched(end_record())
            .ends(WalkEnd::end_record),
        B("right_records_are_not_written")
            .patched(0x500, image_bytes(0x500, 40))
            .untouched(hex("53 42 05 00 00 10 00 EA"))
            .stop_here()
            .untouched(end_record())
            .ends(WalkEnd::end_record),
        // Only the last data byte differs: the write starts there.
        B("write_starts_at_first_changed_byte")
            .patched(0x600,
                     [] {
                         Bytes data = image_bytes(0x600, 10);
                         // Flipping bits makes the byte differ whatever the random image holds.
                         // With 7 bytes before the data it lies at offset 16, so the writable span
                         // is [16, 18): this byte and the checksum.
                         data[9] ^= 0x5A;
                         return data;
                     }())
            .stop_here()
            .untouched(end_record())
            .ends(WalkEnd::end_record),
        B("count_five_at_top_bit_address_is_fine")
            .patched(0xFFFFFFFF, {}, 0x00)
            .patched(0x80000000, {}, 0x00)
            .stop_here()
            .untouched(end_record())
            .ends(WalkEnd::end_record),
        B("missing_end_record").patched(0x700, filler(8, 0)).patched(0x10, filler(3, 0)).ends(WalkEnd::end_of_file),
        B("missing_final_checksum_is_appended")
            .patched(0x800, filler(5, 0))
            .stop_here()
            .patched_missing_checksum(0x900, filler(6, 0))
            .ends(WalkEnd::end_of_file),
        B("missing_final_checksum_with_data_unchanged")
            .stop_here()
            .patched_missing_checksum(0x900, image_bytes(0x900, 6))
            .ends(WalkEnd::end_of_file),
        B("missing_final_checksum_of_count_five")
            .stop_here()
            .record(hex("53 42 05 00 00 10 00"), hex("53 42 05 00 00 10 00 EA"))
            .ends(WalkEnd::end_of_file),
        B("rejected_wrong_mark")
            .patched(0xA00, filler(4, 0))
            .stop_here()
            .untouched(raw_record(0x54, 0x42, 6, 0xA10, {0x01, 0x02}))
            .untouched(data_record(0xA20, filler(4, 0)))
            .untouched(end_record())
            .ends(WalkEnd::rejected),
        B("rejected_wrong_mark_before_end_kind")
            .patched(0xA00, filler(4, 0))
            .stop_here()
            .untouched(hex("00 37 05 00 00 00 00 FA"))
            .ends(WalkEnd::rejected),
        B("rejected_wrong_kind")
            .patched(0xA00, filler(4, 0))
            .stop_here()
            .untouched(raw_record(0x53, 0x33, 6, 0xA10, {0x01, 0x02}))
            .untouched(data_record(0xA20, filler(4, 0)))
            .ends(WalkEnd::rejected),
        B("rejected_count_four")
            .patched(0xA00, filler(4, 0))
            .stop_here()
            .untouched(raw_record(0x53, 0x42, 4, 0xA10, {0x01, 0x02, 0x03}))
            .untouched(data_record(0xA20, filler(4, 0)))
            .ends(WalkEnd::rejected),
        B("rejected_count_zero")
            .patched(0xA00, filler(4, 0))
            .stop_here()
            .untouched(raw_record(0x53, 0x42, 0, 0xA10, {}))
            .untouched(end_record())
            .ends(WalkEnd::rejected),
        B("rejected_address_just_past_image")
            .patched(0xA00, filler(4, 0))
            .stop_here()
            .untouched(data_record(0x20000, {0x01}))
            .untouched(data_record(0xA20, filler(4, 0)))
            .ends(WalkEnd::rejected),
        B("rejected_top_bit_address")
            .patched(0xA00, filler(4, 0))
            .stop_here()
            .untouched(data_record(0x80000000, {0x01, 0x02}))
            .untouched(end_record())
            .ends(WalkEnd::rejected),
        // 0xFFFFFFFF + 1 wraps to 0 in 32 bits.
        B("rejected_last_address_of_all")
            .patched(0xA00, filler(4, 0))
            .stop_here()
            .untouched(data_record(0xFFFFFFFF, {0x01}))
            .untouched(end_record())
            .ends(WalkEnd::rejected),
        B("rejected_data_running_past_last_address")
            .patched(0xA00, filler(4, 0))
            .stop_here()
            .untouched(data_record(0x1FFFF, {0x01, 0x02}))
            .untouched(end_record())
            .ends(WalkEnd::rejected),
        B("rejected_long_record_running_past_last_address")
            .patched(0xA00, filler(4, 0))
            .stop_here()
            .untouched(data_record(0x1FF07, filler(250, 0)))
            .untouched(end_record())
            .ends(WalkEnd::rejected),
        // A rejected record need not be whole: its count alone rejects it.
        B("rejected_before_its_end")
            .patched(0xA00, filler(4, 0))
            .stop_here()
            .untouched(raw_record(0x53, 0x42, 255, 0x1FFFF, {0x01}))
            .ends(WalkEnd::rejected),
        B("bytes_after_end_record_untouched")
            .patched(0xB00, filler(4, 0))
            .stop_here()
            .untouched(hex("53 37"))
            .untouched(data_record(0xB00, filler(4, 0), 0x00))
            .untouched(hex("53 42 05 00 00 10 00 00 53 42"))
            .ends(WalkEnd::end_record),
        B("bare_end_record_at_end_of_file")
            .patched(0xB00, filler(4, 0))
            .stop_here()
            .untouched(hex("53 37"))
            .ends(WalkEnd::end_record),
        B("only_an_end_record").stop_here().untouched(end_record()).ends(WalkEnd::end_record),
        B("empty_file").ends(WalkEnd::end_of_file),
        B("cut_in_data_keeps_earlier_changes")
            .patched(0xC00, filler(4, 0))
            .stop_here()
            .cut_in_data(0xC10, 6, filler(2, 0x70))
            .ends(WalkEnd::cut),
        B("cut_after_header")
            .patched(0xC00, filler(4, 0))
            .stop_here()
            .untouched(raw_record(0x53, 0x42, 9, 0xC10, {}))
            .ends(WalkEnd::cut),
        B("cut_in_load_address")
            .patched(0xC00, filler(4, 0))
            .stop_here()
            .untouched(hex("53 42 09 00 00"))
            .ends(WalkEnd::cut),
        B("cut_after_kind").patched(0xC00, filler(4, 0)).stop_here().untouched(hex("53 42")).ends(WalkEnd::cut),
        B("stray_mark_at_end").patched(0xC00, filler(4, 0)).stop_here().untouched(hex("53")).ends(WalkEnd::cut),
        B("stray_byte_at_end").patched(0xC00, filler(4, 0)).stop_here().untouched(hex("00")).ends(WalkEnd::cut),
    };
}

void PrintTo(const PatchCase &c, std::ostream *out) { *out << c.name; }

class PatchWalk : public testing::TestWithParam<PatchCase> {};

// Checks a case in two ways: the patched file must equal the expected one, and the writes must
// keep to the spans. The second is needed because writing back bytes that were already right would
// not show in the result.
TEST_P(PatchWalk, ChangesOnlyDataAndChecksums) {
    const PatchCase &c = GetParam();
    RecordingSink sink;
    // The whole file goes in as one final block at offset 0, so consumed and the offsets of the
    // writes count from the start of the file.
    const WalkStep step = remint::patch_records(c.records.data(), c.records.size(), 0, true, test_image(), sink);
    EXPECT_EQ(step.end, c.end);
    EXPECT_EQ(step.consumed, c.consumed);
    EXPECT_EQ(hex_of(applied(c.records, sink.writes)), hex_of(c.expected));

    // One counter for each writable span, in the same order.
    std::vector<int> writes_in_span(c.writable.size(), 0);
    for (const Write &write : sink.writes) {
        // A write must lie wholly inside one span. One that starts in a record's unchanged bytes
        // or runs on into the next record finds none.
        const auto span = std::find_if(c.writable.begin(), c.writable.end(), [&](const Span &s) {
            return s.first <= write.offset && write.offset + write.bytes.size() <= s.end;
        });
        // An empty write changes nothing in the result, so it has to be caught here.
        EXPECT_FALSE(write.bytes.empty()) << "empty write at " << write.offset;
        if (span == c.writable.end())
            ADD_FAILURE() << "write of " << write.bytes.size() << " bytes at " << write.offset
                          << " outside every record's changed data and checksum";
        else
            ++writes_in_span[static_cast<std::size_t>(span - c.writable.begin())];
    }
    // Exactly one write each: none means that a needed change was left out, and more than one that
    // data and checksum went out apart.
    for (std::size_t i = 0; i < c.writable.size(); ++i)
        EXPECT_EQ(writes_in_span[i], 1) << "writes into the record whose changes start at " << c.writable[i].first;
}

INSTANTIATE_TEST_SUITE_P(Cases, PatchWalk, testing::ValuesIn(patch_cases()), test_support::CaseName());

// Record files with every kind of ending, for the walk in stretches.
struct Ending {
    const char *name;
    // What follows the random records; empty where the file simply stops after a whole record.
    Bytes bytes;
};

// Overlapping records of every length, some with wrong checksums, some
// with a byte 0x53 where a record could seem to start.
Bytes random_body(std::uint32_t seed) {
    // The seed settles the whole body, so the seed in a failure message is enough to build the
    // file again.
    std::mt19937 random(seed);
    Bytes body;
    for (int i = 0; i < 24; ++i) {
        // 0 to 250, the full range of data lengths that a count of one byte can express.
        const std::size_t length = random() % 251;
        // The + 1 lets a record end exactly at the image's last address. A higher start would run
        // past the image and end the walk before it reached the ending under test.
        const auto address = static_cast<std::uint32_t>(random() % (format::image_size - length + 1));
        Bytes data(length);
        for (auto &byte : data) byte = random() % 4 == 0 ? 0x53 : static_cast<std::uint8_t>(random());
        generator::append_data_record(body, address, data);
        // The last byte of the body is the checksum of the record just added. About a third of the
        // records get a random one, which may by chance be right.
        if (random() % 3 == 0) body.back() = static_cast<std::uint8_t>(random());
    }
    return body;
}

std::vector<Ending> endings() {
    Bytes missing_checksum = data_record(0x1234, filler(37, 5));
    missing_checksum.pop_back();
    Bytes after_end = end_record();
    // These bytes begin like a data record but follow the end record, so a walk that goes on too
    // far would have something to patch.
    after_end.insert(after_end.end(), {0x53, 0x42, 0x09, 0x00, 0x00, 0x00, 0x00, 0x01});
    // cut_in_data claims a count of 200, so 195 data bytes, of which 120 are there: a split can
    // fall inside the data of a record that never becomes whole.
    return {
        {"end_record_then_lookalikes", after_end},
        {"missing_end_record", {}},
        {"missing_final_checksum", missing_checksum},
        {"cut_in_data", raw_record(0x53, 0x42, 200, 0x4000, filler(120, 1))},
        {"cut_in_header", hex("53 42 20 00 01")},
        {"stray_byte", hex("53")},
        {"rejected_then_records",
         [] {
             // A count of 3 is below the least possible 5. The good record behind it must stay as
             // it is, since a rejected record ends the walk.
             Bytes bytes = raw_record(0x53, 0x42, 3, 0x100, {});
             const Bytes more = data_record(0x100, filler(100, 2));
             bytes.insert(bytes.end(), more.begin(), more.end());
             return bytes;
         }()},
    };
}

void PrintTo(const Ending &ending, std::ostream *out) { *out << ending.name; }

// A random body and then the ending, so each ending is met after many patched records.
Bytes file_with(const Ending &ending, std::uint32_t seed) {
    Bytes file = random_body(seed);
    file.insert(file.end(), ending.bytes.begin(), ending.bytes.end());
    return file;
}

// What a walk leaves to compare, in the same form whether the file came whole or in stretches.
struct Walked {
    WalkEnd end;
    std::uint64_t stopped_at; // offset in the file
    std::vector<Write> writes;
};

// The reference for the walks in stretches: one call that sees every byte at once.
Walked walk_whole(const Bytes &file) {
    RecordingSink sink;
    const WalkStep step = remint::patch_records(file.data(), file.size(), 0, true, test_image(), sink);
    return {step.end, step.consumed, sink.writes};
}

// Through the programs' block feed, in reads of the given lengths.
Walked walk_in_stretches(const Bytes &file, const std::vector<std::size_t> &stretches) {
    RecordingSink sink;
    test_support::ScriptedSource source(file, stretches);
    // The feed tells each call where its block lies in the file and whether it is the last. Both
    // are passed on, so the writes carry file offsets, and an unfinished record is judged as cut
    // only when no more bytes can come.
    const WalkStep step = format::feed_in_blocks(
        source, [&](const std::uint8_t *bytes, std::size_t size, std::uint64_t offset, bool final) {
            return remint::patch_records(bytes, size, offset, final, test_image(), sink);
        });
    return {step.end, step.consumed, sink.writes};
}

// The lists of writes must agree one by one, not only in their effect: a record cut by a stretch
// may not be patched in two writes where the whole walk makes one.
void expect_same_walk(const Walked &in_stretches, const Walked &whole, const std::string &how) {
    EXPECT_EQ(in_stretches.end, whole.end) << how;
    EXPECT_EQ(in_stretches.stopped_at, whole.stopped_at) << how;
    EXPECT_EQ(in_stretches.writes, whole.writes) << how;
}

class PatchInStretches : public testing::TestWithParam<Ending> {};

// Puts the border between two reads at every place inside the file, so each byte of a header, of
// the data and of a checksum is once the first of a new read.
TEST_P(PatchInStretches, EveryTwoWaySplitGivesTheWholeFilesWalk) {
    const Bytes file = file_with(GetParam(), 11);
    const Walked whole = walk_whole(file);
    // With no writes to compare, the splits would prove little.
    ASSERT_FALSE(whole.writes.empty());
    // 0 and the file's size are left out, as they would not split anything.
    for (std::size_t split = 1; split < file.size(); ++split) {
        expect_same_walk(walk_in_stretches(file, {split}), whole, "split at " + std::to_string(split));
        // Stops at the first failing split, as its neighbours would probably fail in the same way.
        if (HasFailure()) return;
    }
}

// Runs 40 files in 20 rounds each, with many cuts to a file, so that a record may be spread over
// several reads, which a single split cannot do.
TEST_P(PatchInStretches, RandomStretchesGiveTheWholeFilesWalk) {
    for (std::uint32_t seed = 1; seed <= 40; ++seed) {
        const Bytes file = file_with(GetParam(), seed);
        const Walked whole = walk_whole(file);
        std::mt19937 random(seed);
        for (int round = 0; round < 20; ++round) {
            std::vector<std::size_t> stretches;
            // Mostly shorter than a record, so that most records are cut.
            const std::size_t longest = round % 2 ? 8 : 600;
            // Draws lengths until they cover the file; the last may reach past its end. Each is at
            // least 1, so the loop ends. The longest record is 7 + 250 + 1 = 258 bytes, so reads
            // of up to 8 bytes cut nearly all of them.
            for (std::size_t total = 0; total < file.size(); total += stretches.back())
                stretches.push_back(1 + random() % longest);
            expect_same_walk(walk_in_stretches(file, stretches), whole,
                             "seed " + std::to_string(seed) + ", round " + std::to_string(round));
            if (HasFailure()) return;
        }
    }
}

// A patched file must need no more patching. Only the ending and the writes are compared: a
// checksum added by the first walk makes the last record whole, so the second walk may stop
// further on.
TEST_P(PatchInStretches, PatchingTwiceChangesNothingTheSecondTime) {
    for (std::uint32_t seed = 1; seed <= 20; ++seed) {
        const Bytes file = file_with(GetParam(), seed);
        const Walked first = walk_whole(file);
        const Walked second = walk_whole(applied(file, first.writes));
        EXPECT_EQ(second.end, first.end) << "seed " << seed;
        EXPECT_TRUE(second.writes.empty()) << "seed " << seed << ": " << second.writes.size() << " writes";
    }
}

// Each of the seven endings runs through all three tests above.
INSTANTIATE_TEST_SUITE_P(Endings, PatchInStretches, testing::ValuesIn(endings()), test_support::CaseName());

} // namespace
