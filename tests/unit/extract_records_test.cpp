#include "format/block_feed.hpp"
#include "format/extract_records.hpp"
#include "host/memory_host.hpp"
#include "tests/support/bytes.hpp"
#include "tests/support/case_name.hpp"
#include "tests/support/scripted_source.hpp"
#include "tests/support/walk_end.hpp"
#include "tools/record_generator.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

namespace {

using format::WalkEnd;
using generator::Bytes;
using generator::data_record;
using generator::end_record;
using test_support::counting;
using test_support::first_bytes;
using test_support::joined;
using test_support::name_of;

// Neither 0x00 nor 0xFF, and no data byte below uses it, so a byte that
// the walk writes where it should not always shows.
constexpr std::uint8_t fill = 0xA5;

struct Expect {
    std::uint32_t address;
    std::uint8_t value;
};
using Expects = std::vector<Expect>;

// The image bytes a run of data puts at `address`.
Expects bytes_at(std::uint32_t address, const Bytes &data) {
    Expects out;
    for (std::size_t i = 0; i < data.size(); ++i) out.push_back({static_cast<std::uint32_t>(address + i), data[i]});
    return out;
}

Expects operator+(Expects one, const Expects &other) {
    one.insert(one.end(), other.begin(), other.end());
    return one;
}

// Compares the whole image with the expectations and fill elsewhere,
// naming the first few addresses that differ.
testing::AssertionResult image_holds(const format::Image &image, const Expects &expects) {
    const auto wanted = std::make_unique<format::Image>();
    wanted->fill(fill);
    for (const Expect &e : expects) (*wanted)[e.address] = e.value;
    std::string differences;
    int shown = 0;
    for (std::size_t address = 0; address < image.size() && shown < 8; ++address) {
        if (image[address] == (*wanted)[address]) continue;
        char line[80];
        std::snprintf(line, sizeof line, "\n  at 0x%05zX: 0x%02X, expected 0x%02X", address, image[address],
                      (*wanted)[address]);
        differences += line;
        ++shown;
    }
    if (shown == 0) return testing::AssertionSuccess();
    return testing::AssertionFailure() << "image differs" << differences;
}

struct WalkCase {
    const char *name;
    Bytes input;
    WalkEnd end;
    std::size_t consumed; // where the walk stopped: the offending record's start
    Expects image;        // fill elsewhere
};

std::ostream &operator<<(std::ostream &out, const WalkCase &c) { return out << c.name; }

class ExtractRecords : public testing::TestWithParam<WalkCase> {};

TEST_P(ExtractRecords, WholeFileInOneCall) {
    const WalkCase &c = GetParam();
    const auto image = std::make_unique<format::Image>();
    image->fill(fill);
    const format::WalkStep step = format::extract_records(c.input.data(), c.input.size(), 0, true, *image);
    EXPECT_STREQ(name_of(step.end), name_of(c.end));
    EXPECT_EQ(step.consumed, c.consumed);
    EXPECT_TRUE(image_holds(*image, c.image));
}

const Bytes one = {0x01};
const Bytes two = {0xAA, 0xBB};

// A valid record at 0x10 (9 bytes) ahead of the record under test, so each
// stop also shows that earlier records stay in the image.
const Bytes lead = data_record(0x10, one);
const Expects lead_image = bytes_at(0x10, one);

WalkCase literal(const char *name, Bytes input, WalkEnd end, std::size_t consumed, Expects image) {
    return WalkCase{name, std::move(input), end, consumed, std::move(image)};
}

const WalkCase general_cases[] = {
    literal("empty_input", {}, WalkEnd::end_of_file, 0, {}),
    literal("end_record_only", end_record(), WalkEnd::end_record, 0, {}),
    literal("end_record_mark_and_kind_only", {'S', '7'}, WalkEnd::end_record, 0, {}),
    literal("record_then_end_record", joined({data_record(0x100, two), end_record()}), WalkEnd::end_record, 10,
            bytes_at(0x100, two)),
    literal("checksum_never_checked", {'S', 'B', 7, 0x00, 0x00, 0x01, 0x00, 0xAA, 0xBB, 0x00, 'S', '7'},
            WalkEnd::end_record, 10, bytes_at(0x100, two)),
    literal("last_record_without_end_record", data_record(0x100, two), WalkEnd::end_of_file, 10,
            bytes_at(0x100, two)),
    literal("count_5_writes_nothing_next_record_at_ninth_byte",
            joined({data_record(0x2000, {}), data_record(0x20, two), end_record()}), WalkEnd::end_record, 18,
            bytes_at(0x20, two)),
    literal("count_5_at_top_bit_address_accepted",
            joined({data_record(0xFFFFFFFF, {}), data_record(0x20, two), end_record()}), WalkEnd::end_record, 18,
            bytes_at(0x20, two)),
    literal("count_5_at_0x20000_accepted", joined({data_record(0x20000, {}), lead, end_record()}),
            WalkEnd::end_record, 17, lead_image),
    literal("count_255_holds_250_bytes",
            joined({data_record(0x1000, counting(250, 0x10)), data_record(0x20, two), end_record()}),
            WalkEnd::end_record, 268, bytes_at(0x1000, counting(250, 0x10)) + bytes_at(0x20, two)),
    literal("count_255_ending_on_last_address", joined({data_record(0x1FF06, counting(250)), end_record()}),
            WalkEnd::end_record, 258, bytes_at(0x1FF06, counting(250))),
    literal("data_ending_on_last_address", joined({data_record(0x1FFF0, counting(16)), end_record()}),
            WalkEnd::end_record, 24, bytes_at(0x1FFF0, counting(16))),
    literal("data_across_every_bank_border",
            joined({data_record(0x7FF8, Bytes(16, 0xAA)), data_record(0xFFFC, counting(8, 0x30)),
                    data_record(0x17FFC, counting(8, 0x40)), end_record()}),
            WalkEnd::end_record, 24 + 16 + 16,
            bytes_at(0x7FF8, Bytes(16, 0xAA)) + bytes_at(0xFFFC, counting(8, 0x30)) +
                bytes_at(0x17FFC, counting(8, 0x40))),
    literal("overlapping_records_later_wins",
            joined({data_record(0x100, {1, 2, 3, 4}), data_record(0x102, {0x0C, 0x0D, 0x0E}),
                    data_record(0xFF, {0x09}), end_record()}),
            WalkEnd::end_record, 12 + 11 + 9, bytes_at(0xFF, {0x09, 1, 2, 0x0C, 0x0D, 0x0E})),
    literal(
        "mark_and_kind_bytes_inside_data",
        joined({data_record(0x200, {'S', '7', 'S', 'B', 0x05, 'S', 'B'}), data_record(0x300, {'7'}), end_record()}),
        WalkEnd::end_record, 15 + 9,
        bytes_at(0x200, {'S', '7', 'S', 'B', 0x05, 'S', 'B'}) + bytes_at(0x300, {'7'})),
    // Count 0x53 (78 data bytes) and address bytes 00 00 53 37.
    literal("mark_and_kind_bytes_as_count_and_address",
            joined({data_record(0x5337, Bytes(78, 'S')), data_record(0x4237, {'B', '7'}), end_record()}),
            WalkEnd::end_record, 86 + 10, bytes_at(0x5337, Bytes(78, 'S')) + bytes_at(0x4237, {'B', '7'})),
    literal("bytes_after_end_record_never_used",
            joined({lead, end_record(), data_record(0x10, {0x77}), data_record(0x400, two), {0x00, 'x'}}),
            WalkEnd::end_record, 9, lead_image),
    literal("end_record_with_nothing_valid_after_its_kind", joined({lead, {'S', '7', 0x00, 'S'}}),
            WalkEnd::end_record, 9, lead_image),

    // Rejections: nothing of the rejected record is written.
    literal("one_byte_past_last_address_rejected", joined({lead, data_record(0x1FFFF, two), end_record()}),
            WalkEnd::rejected, 9, lead_image),
    literal("count_255_one_past_last_address_rejected",
            joined({lead, data_record(0x1FF07, counting(250)), end_record()}), WalkEnd::rejected, 9, lead_image),
    literal("data_at_0x20000_rejected", joined({lead, data_record(0x20000, one), end_record()}), WalkEnd::rejected,
            9, lead_image),
    literal("top_bit_address_rejected", joined({lead, data_record(0x80000000, two), end_record()}),
            WalkEnd::rejected, 9, lead_image),
    literal("top_bit_address_of_low_image_address_rejected",
            joined({lead, data_record(0x80000100, two), end_record()}), WalkEnd::rejected, 9, lead_image),
    // 0xFFFFFFF0 + 32 wraps to 0x10 in 32 bits.
    literal("address_wrapping_round_32_bits_rejected",
            joined({lead, data_record(0xFFFFFFF0, Bytes(32, 0x66)), end_record()}), WalkEnd::rejected, 9,
            lead_image),
    literal("count_4_rejected", joined({lead, {'S', 'B', 4, 0x00, 0x00, 0x00, 0x20, 0xDB}, end_record()}),
            WalkEnd::rejected, 9, lead_image),
    literal("count_0_rejected", joined({lead, {'S', 'B', 0, 0x00, 0x00, 0x00, 0x20, 0xDF}, end_record()}),
            WalkEnd::rejected, 9, lead_image),
    literal("lower_case_mark_rejected", joined({lead, {'s', 'B', 6, 0, 0, 0, 0x20, 0x55, 0x00}}), WalkEnd::rejected,
            9, lead_image),
    literal("lower_case_kind_rejected", joined({lead, {'S', 'b', 6, 0, 0, 0, 0x20, 0x55, 0x00}}), WalkEnd::rejected,
            9, lead_image),
    literal("text_record_kind_3_rejected", joined({lead, {'S', '3', 6, 0, 0, 0, 0x20, 0x55, 0x00}}),
            WalkEnd::rejected, 9, lead_image),
    literal("lower_case_end_record_rejected", joined({lead, {'s', '7'}}), WalkEnd::rejected, 9, lead_image),
    literal("other_bytes_after_last_record_rejected", joined({lead, {'h', 'e', 'l', 'l', 'o'}}), WalkEnd::rejected,
            9, lead_image),
    literal("single_wrong_byte_rejected", {0x00}, WalkEnd::rejected, 0, {}),
    // A record is judged whole: even with the file ending early, a record
    // that claims bytes outside the image writes none of them.
    literal("cut_record_reaching_past_image_rejected", joined({lead, first_bytes(data_record(0x1FFFF, two), 8)}),
            WalkEnd::rejected, 9, lead_image),
};

INSTANTIATE_TEST_SUITE_P(Cases, ExtractRecords, testing::ValuesIn(general_cases), test_support::CaseName());

// The file ends `kept` bytes into a 12-byte record at 0x400 with data
// C1 C2 C3 C4 that follows `lead`.
const Bytes target_data = {0xC1, 0xC2, 0xC3, 0xC4};
WalkCase cut_after(const char *name, std::size_t kept, WalkEnd end) {
    const std::size_t data_kept = kept > 7 ? std::min<std::size_t>(kept - 7, target_data.size()) : 0;
    return WalkCase{name, joined({lead, first_bytes(data_record(0x400, target_data), kept)}), end, 9,
                    lead_image + bytes_at(0x400, first_bytes(target_data, data_kept))};
}

const WalkCase cut_cases[] = {
    cut_after("after_mark", 1, WalkEnd::cut),
    cut_after("after_kind", 2, WalkEnd::cut),
    cut_after("after_count", 3, WalkEnd::cut),
    cut_after("inside_address", 5, WalkEnd::cut),
    cut_after("after_address", 7, WalkEnd::cut),
    cut_after("after_first_data_byte", 8, WalkEnd::cut),
    cut_after("before_last_data_byte", 10, WalkEnd::cut),
    // The checksum is never read, so a record lacking only it is whole.
    cut_after("only_checksum_missing", 11, WalkEnd::end_of_file),
    literal("mark_judged_first", {'S'}, WalkEnd::cut, 0, {}),
    literal("inside_count_255_data", first_bytes(data_record(0x800, counting(250)), 7 + 200), WalkEnd::cut, 0,
            bytes_at(0x800, counting(200))),
    literal("count_255_missing_only_checksum", first_bytes(data_record(0x800, counting(250)), 257),
            WalkEnd::end_of_file, 0, bytes_at(0x800, counting(250))),
};

INSTANTIATE_TEST_SUITE_P(CutFile, ExtractRecords, testing::ValuesIn(cut_cases), test_support::CaseName());

// ---- Stretches ------------------------------------------------------------
//
// The program hands the walk one block at a time and carries the bytes of
// a record that a block's end cuts over to the next call. Whatever the
// split, the image, the end and the stop offset must be those of one call
// over the whole file.

struct Outcome {
    WalkEnd end = WalkEnd::need_more;
    std::uint64_t stop = 0;
    std::unique_ptr<format::Image> image = std::make_unique<format::Image>();
};

Outcome walk_whole(const Bytes &input) {
    Outcome out;
    out.image->fill(fill);
    const format::WalkStep step = format::extract_records(input.data(), input.size(), 0, true, *out.image);
    out.end = step.end;
    out.stop = step.consumed;
    return out;
}

// Hands `input` through the programs' block feed in reads that end at
// `ends` (ascending), then in one read of the rest.
Outcome walk_in_stretches(const Bytes &input, const std::vector<std::size_t> &ends) {
    Outcome out;
    out.image->fill(fill);
    std::vector<std::size_t> reads;
    for (std::size_t i = 0; i < ends.size(); ++i) reads.push_back(ends[i] - (i ? ends[i - 1] : 0));
    test_support::ScriptedSource source(input, reads);
    const format::WalkStep step = format::feed_in_blocks(
        source, [&](const std::uint8_t *bytes, std::size_t size, std::uint64_t offset, bool final) {
            const format::WalkStep part = format::extract_records(bytes, size, offset, final, *out.image);
            if (!final && (part.end == WalkEnd::cut || part.end == WalkEnd::end_of_file))
                ADD_FAILURE() << "a stretch that is not final ended the walk with " << name_of(part.end);
            return part;
        });
    out.end = step.end;
    out.stop = step.consumed;
    return out;
}

std::vector<std::size_t> every(std::size_t stretch, std::size_t size) {
    std::vector<std::size_t> ends;
    for (std::size_t end = stretch; end <= size; end += stretch) ends.push_back(end);
    return ends;
}

std::string describe(const std::vector<std::size_t> &ends) {
    std::string text;
    for (std::size_t i = 0; i < ends.size() && i < 6; ++i) text += " " + std::to_string(ends[i]);
    if (ends.size() > 6) text += " ...";
    return text.empty() ? " (none)" : text;
}

// True when the split agrees with the whole walk; reports the first split
// that does not.
bool same_as_whole(const Bytes &input, const Outcome &whole, const std::vector<std::size_t> &ends) {
    const Outcome split = walk_in_stretches(input, ends);
    if (split.end == whole.end && split.stop == whole.stop && *split.image == *whole.image) return true;
    ADD_FAILURE() << "stretches ending at" << describe(ends) << " give " << name_of(split.end) << " at "
                  << split.stop << ", one call gives " << name_of(whole.end) << " at " << whole.stop
                  << (*split.image == *whole.image ? "" : "; the images differ");
    return false;
}

// Every input split once at every point, and in equal stretches of every
// length up to a little more than the longest record.
void check_splits(const Bytes &input) {
    const Outcome whole = walk_whole(input);
    for (std::size_t at = 0; at <= input.size(); ++at)
        if (!same_as_whole(input, whole, {at})) return;
    for (std::size_t stretch = 1; stretch <= format::longest_record + 2 && stretch <= input.size(); ++stretch)
        if (!same_as_whole(input, whole, every(stretch, input.size()))) return;
}

TEST_P(ExtractRecords, SameResultInStretches) { check_splits(GetParam().input); }

struct GeneratedCase {
    const char *name;
    Bytes input;
    WalkEnd end; // of the whole walk, so each input tests the end it is named for
};

std::ostream &operator<<(std::ostream &out, const GeneratedCase &c) { return out << c.name; }

class ExtractInStretches : public testing::TestWithParam<GeneratedCase> {};

TEST_P(ExtractInStretches, SameResultAsOneCall) {
    const GeneratedCase &c = GetParam();
    ASSERT_STREQ(name_of(walk_whole(c.input).end), name_of(c.end));
    check_splits(c.input);
}

Bytes without_end_record(Bytes bytes) {
    bytes.resize(bytes.size() - 8);
    return bytes;
}

const GeneratedCase generated_cases[] = {
    {"sample", generator::sample_records(), WalkEnd::end_record},
    {"random_overlapping", generator::random_records(11, 24, true), WalkEnd::end_record},
    {"random_disjoint_no_end_record", without_end_record(generator::random_records(12, 24, false)),
     WalkEnd::end_of_file},
    {"random_cut_in_a_record", first_bytes(generator::random_records(13, 24, true), 1500), WalkEnd::cut},
    {"random_then_rejected",
     joined({without_end_record(generator::random_records(14, 12, true)), data_record(0x1FFFE, counting(3))}),
     WalkEnd::rejected},
};

INSTANTIATE_TEST_SUITE_P(Generated, ExtractInStretches, testing::ValuesIn(generated_cases),
                         test_support::CaseName());

// A whole image's worth of records, in block sizes around the record
// length and the program's own.
TEST(ExtractInStretchesFull, SameResultAsOneCall) {
    const Bytes input = generator::full_records(5);
    const Outcome whole = walk_whole(input);
    ASSERT_STREQ(name_of(whole.end), "end_record");
    for (std::size_t stretch : {std::size_t{1}, std::size_t{7}, std::size_t{257}, std::size_t{258},
                                std::size_t{259}, std::size_t{4096}, std::size_t{1} << 18})
        if (!same_as_whole(input, whole, every(stretch, input.size()))) return;
}

} // namespace
