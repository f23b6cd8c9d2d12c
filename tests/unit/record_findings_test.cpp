// format::RecordFindings as the two walks fill it, against the reference
// model (tests/support/record_model.hpp): data records, wrong checksums,
// contradictions, the addresses covered, lost edits and what a patch
// changed. One table of record files, small fixtures by hand and files
// from our generator, each given with the image remint is handed; every
// file goes through both walks at once and in small stretches.
#include "format/block_feed.hpp"
#include "format/extract_records.hpp"
#include "format/record_findings.hpp"
#include "remint/patch_records.hpp"
#include "tests/support/bytes.hpp"
#include "tests/support/case_name.hpp"
#include "tests/support/record_model.hpp"
#include "tests/support/records.hpp"
#include "tests/support/scripted_source.hpp"
#include "tools/record_generator.hpp"

#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <random>
#include <sstream>
#include <string>
#include <vector>

namespace {

using format::RecordFindings;
using generator::end_record;
using test_support::Bytes;
using test_support::counting;
using test_support::data_record;
using test_support::joined;
using test_support::model_walk;
using test_support::raw_record;
using test_support::WalkRules;

// ---------------------------------------------------------------- fixtures

Bytes without_last(Bytes bytes, std::size_t count = 1) {
    bytes.resize(bytes.size() - count);
    return bytes;
}

// `image` with `value` at each address.
Bytes edited(Bytes image, std::initializer_list<std::uint32_t> addresses, std::uint8_t value) {
    for (const std::uint32_t address : addresses) image.at(address) = value;
    return image;
}

// Every checksum of the records at the given places in the walk made wrong.
Bytes with_wrong_checksums(Bytes records, std::initializer_list<std::size_t> which) {
    const test_support::ModelWalk walk = model_walk(records, WalkRules::remint);
    for (const std::size_t n : which) records.at(walk.records.at(n).checksum_at()) ^= 0x5A;
    return records;
}

const Bytes record_a = data_record(0x100, {0xAA, 0xBB});
const Bytes record_b = data_record(0x7FF8, counting(16));
const Bytes two_records = joined({record_a, record_b, end_record()});

// 0x200-0x203, then 0x201-0x203 agreeing at 0x201 and not at 0x202 and
// 0x203, then 0x202 a third time: two addresses, each counted once.
const Bytes three_overlaps = joined(
    {data_record(0x200, {1, 2, 3, 4}), data_record(0x201, {2, 9, 9}), data_record(0x202, {7}), end_record()});

// Records at the edges of the findings' words of 64 addresses and of the
// banks: across 0x3F/0x40, one whole word, across a bank border and the
// last word of the image.
const Bytes word_edges = joined({data_record(0x3F, {1, 2}), data_record(0x80, counting(64, 3)),
                                 data_record(0x7FFF, {4, 5}), data_record(0x1FFC0, counting(64, 9)), end_record()});

// Short records far apart, so that edits between them make many ranges.
const Bytes sparse_four = joined({data_record(0x1000, {1, 2}), data_record(0x2000, {3, 4}),
                                  data_record(0x3000, {5, 6}), data_record(0x4000, {7, 8}), end_record()});

// Twelve lost edits: one run of three right before a record, one right
// after it, and ten lone bytes further on.
Bytes twelve_lost_ranges() {
    Bytes image = test_support::image_of(sparse_four, 0xFF);
    for (const std::uint32_t address : {0x0FFDu, 0x0FFEu, 0x0FFFu, 0x1002u}) image[address] = 0x00;
    for (std::uint32_t i = 0; i < 10; ++i) image[0x10000 + 2 * i] = 0x12;
    return image;
}

// Uncovered bytes mostly 0x5A, a few 0x00 and 0xFF: no fill unmint writes
// is the commonest, so every 0x5A is a lost edit.
Bytes other_fill() {
    Bytes image = test_support::image_of(two_records, 0x5A);
    for (std::uint32_t i = 0; i < 40; ++i) image[0x9000 + 3 * i] = i % 2 ? 0x00 : 0xFF;
    return image;
}

// As many 0x00 as 0xFF where no record reaches.
Bytes even_fills() {
    Bytes image = test_support::image_of(Bytes{}, 0x00);
    std::fill(image.begin() + static_cast<std::ptrdiff_t>(test_support::image_bytes / 2), image.end(), 0xFF);
    return image;
}

// Uncovered bytes 0x33 and 0x77 as often as each other, one 0x00 and one
// 0xFF: neither fill, so all but those two are lost edits.
Bytes two_even_values() {
    Bytes image(test_support::image_bytes);
    for (std::size_t a = 0; a < image.size(); ++a) image[a] = a % 2 ? 0x77 : 0x33;
    image[0x100] = 0x00;
    image[0x101] = 0xFF;
    return image;
}

// Records over every address but the last three, which an image made
// with fill 0x00 holds; in it the user set the last two to 0x41. The
// commonest uncovered byte is then 0x41, which unmint never fills with.
const Bytes all_but_three = test_support::records_of_all_but(3);
Bytes two_of_three_edited() {
    return edited(test_support::image_of(all_but_three, 0x00), {0x1FFFE, 0x1FFFF}, 0x41);
}
// One uncovered 0x00 or 0xFF, one 0x41 and the rest of the last three
// the other fill: a fill that unmint writes ties with 0x41 and is taken.
Bytes fill_ties_with_another_value(std::uint8_t fill) {
    return edited(edited(test_support::image_of(all_but_three, fill), {0x1FFFE}, 0x41), {0x1FFFF},
                  static_cast<std::uint8_t>(fill ^ 0xFF));
}

// `image` with 64 bytes changed at random places.
Bytes with_random_edits(Bytes image, std::uint32_t seed) {
    std::mt19937 random(seed);
    for (int i = 0; i < 64; ++i) image[random() % image.size()] ^= static_cast<std::uint8_t>(1 + random() % 255);
    return image;
}

// Each row makes its files only when its test runs, so that every test
// process does not build them all.
struct FindingsCase {
    const char *name;
    Bytes (*records)();
    Bytes (*image)(const Bytes &records); // what remint is given; lost edits are judged on it
};

void PrintTo(const FindingsCase &c, std::ostream *out) { *out << c.name; }

using test_support::image_of;
using test_support::random_image;

Bytes none() { return {}; }
Bytes sample() { return generator::sample_records(); }
Bytes as_extracted_ff(const Bytes &records) { return image_of(records, 0xFF); }
Bytes fill_ff(const Bytes &) { return image_of({}, 0xFF); }
Bytes fill_00(const Bytes &) { return image_of({}, 0x00); }

const FindingsCase findings_cases[] = {
    {"empty_file", none,
     [](const Bytes &) {
         return edited(image_of({}, 0xFF), {0x0, 0x1FFFF}, 0x00);
     }},
    {"end_record_only", end_record, [](const Bytes &) { return random_image(3); }},
    {"sample_as_extracted", sample, as_extracted_ff},
    {"sample_edited", sample, [](const Bytes &records) { return with_random_edits(image_of(records, 0xFF), 5); }},
    {"one_wrong_checksum",
     [] {
         return joined({data_record(0x100, {1, 2, 3}, 0x00), record_b, end_record()});
     },
     [](const Bytes &) { return image_of(two_records, 0xFF); }},
    {"first_of_several_wrong_checksums_is_named",
     [] {
         return joined({record_a, data_record(0x300, {1}, 0x11), data_record(0x400, {2}, 0x22), end_record()});
     },
     [](const Bytes &) { return image_of(two_records, 0x00); }},
    {"missing_last_checksum_is_not_wrong", [] { return without_last(record_b); },
     [](const Bytes &) { return random_image(4); }},
    {"cut_record_covers_its_data_up_to_the_cut",
     [] {
         return joined({record_a, test_support::first_bytes(data_record(0x500, counting(20)), 17)});
     },
     [](const Bytes &) {
         return edited(image_of({}, 0xFF), {0x500, 0x509, 0x50A, 0x513}, 0x01);
     }},
    {"cut_inside_the_header",
     [] {
         return joined({record_a, Bytes{'S', 'B', 0x10, 0x00}});
     },
     [](const Bytes &) { return random_image(5); }},
    {"lone_mark_at_the_end",
     [] {
         return joined({record_a, Bytes{'S'}});
     },
     [](const Bytes &) { return image_of(two_records, 0xFF); }},
    {"record_without_data_anywhere",
     [] {
         return joined({raw_record('S', 'B', 5, 0xFFFFFFF0, {0x00}), record_a, end_record()});
     },
     fill_ff},
    {"contradictions_counted_once_per_address", [] { return three_overlaps; }, as_extracted_ff},
    {"same_value_again_is_no_contradiction",
     [] {
         return joined(
             {data_record(0x600, {1, 2, 3}), data_record(0x601, {2, 3}), data_record(0x600, {1}), end_record()});
     },
     [](const Bytes &) { return random_image(6); }},
    {"back_to_the_first_value_still_contradicts",
     [] {
         return joined({data_record(0x700, {1}), data_record(0x700, {2}), data_record(0x700, {1}), end_record()});
     },
     fill_00},
    {"records_at_word_and_bank_edges", [] { return word_edges; },
     [](const Bytes &records) {
         return edited(image_of(records, 0xFF), {0x3E, 0x41, 0x7F, 0xC0, 0x7FFE, 0x8001, 0x1FFBF}, 0x00);
     }},
    {"rejected_record_stops_the_findings",
     [] {
         return joined({record_a, Bytes{'S', 'X'}, data_record(0x900, {1}, 0x00)});
     },
     [](const Bytes &) { return random_image(7); }},
    {"text_form_file_is_rejected_at_once",
     [] {
         return Bytes{'S', '1', '0', '5'};
     },
     fill_ff},
    {"bytes_after_the_end_record_are_not_read",
     [] {
         return test_support::record_file({{0x10, counting(8)}});
     },
     fill_ff},
    {"lost_edits_beyond_eight_ranges", [] { return sparse_four; },
     [](const Bytes &) { return twelve_lost_ranges(); }},
    {"fill_neither_00_nor_ff", [] { return two_records; }, [](const Bytes &) { return other_fill(); }},
    {"fill_tie_between_00_and_ff", end_record, [](const Bytes &) { return even_fills(); }},
    {"fill_tie_among_other_values", end_record, [](const Bytes &) { return two_even_values(); }},
    {"two_of_three_uncovered_bytes_edited", [] { return all_but_three; },
     [](const Bytes &) { return two_of_three_edited(); }},
    {"fill_00_ties_with_another_value", [] { return all_but_three; },
     [](const Bytes &) { return fill_ties_with_another_value(0x00); }},
    {"fill_ff_ties_with_another_value", [] { return all_but_three; },
     [](const Bytes &) { return fill_ties_with_another_value(0xFF); }},
    // Files from our generator.
    {"generated_random_overlapping_with_wrong_checksums",
     [] {
         return with_wrong_checksums(generator::random_records(17, 400, true), {0, 5, 399});
     },
     [](const Bytes &) { return random_image(8); }},
    {"generated_random_apart_as_extracted", [] { return generator::random_records(23, 300, false); },
     [](const Bytes &records) {
         return edited(image_of(records, 0x00), {0x10, 0x8000, 0x1FFFF}, 0x42);
     }},
    {"generated_sparse_edited", [] { return generator::sparse_records(3, 60); },
     [](const Bytes &records) { return with_random_edits(image_of(records, 0x00), 9); }},
    {"generated_full_every_address_covered", [] { return generator::full_records(41); },
     [](const Bytes &) { return random_image(10); }},
    {"generated_full_as_extracted", [] { return generator::full_records(41); }, as_extracted_ff},
};

// ---------------------------------------------------------------- the comparison

class Differences {
  public:
    template <class Found, class Wanted> void check(const char *what, const Found &found, const Wanted &wanted) {
        if (found == wanted) return;
        std::ostringstream line;
        line << "\n  " << what << ": " << +found << ", the model says " << +wanted;
        text_ += line.str();
    }
    void note(const std::string &text) { text_ += "\n  " + text; }
    testing::AssertionResult result() const {
        if (text_.empty()) return testing::AssertionSuccess();
        return testing::AssertionFailure() << "the findings differ from the model:" << text_;
    }

  private:
    std::string text_;
};

// `image` in a block of the image's type, on the heap.
std::unique_ptr<format::Image> image_block(const Bytes &image) {
    auto block = std::make_unique<format::Image>();
    std::copy(image.begin(), image.end(), block->begin());
    return block;
}

// The findings of every walk: data records and checksums.
void compare_checksums(Differences &d, const RecordFindings &f, const test_support::ModelFindings &m) {
    d.check("data records", f.data_records, m.data_records);
    d.check("wrong checksums", f.wrong_checksums.count, m.wrong_checksums);
    if (m.wrong_checksums == 0) return;
    d.check("first wrong checksum's record offset", f.wrong_checksums.first_position, m.first_wrong_offset);
    d.check("first wrong checksum found", f.wrong_checksums.found, m.first_wrong_found);
    d.check("first wrong checksum expected", f.wrong_checksums.expected, m.first_wrong_expected);
}

// The rest, which remint watches: coverage, contradictions, changes and
// lost edits against `image`.
void compare_everything(Differences &d, const RecordFindings &f, const Bytes &records, const Bytes &image) {
    const test_support::ModelFindings m = test_support::model_findings(records, WalkRules::remint);
    compare_checksums(d, f, m);
    d.check("contradicted addresses", f.contradictions.addresses, m.contradicted_addresses);
    if (m.contradicted_addresses > 0) {
        d.check("first contradicted address", f.contradictions.first_address, m.first_contradicted);
        d.check("offset of the record with its second value", f.contradictions.second_position,
                m.second_value_offset);
    }
    const test_support::ModelChanges changes = test_support::model_changes(records, image.data());
    d.check("changed data bytes", f.changed_data_bytes, changes.bytes);
    d.check("changed records", f.changed_records, changes.records);

    std::size_t wrongly_covered = 0;
    std::uint32_t first = 0;
    for (std::uint32_t a = 0; a < test_support::image_bytes; ++a)
        if (f.covered(a) != m.covered[a] && wrongly_covered++ == 0) first = a;
    d.check("addresses covered otherwise than the model says", wrongly_covered, std::size_t{0});
    if (wrongly_covered) d.note("the first of them at " + std::to_string(first));
    // all_covered over every record's data and over the stretches around it.
    for (const test_support::ModelRecord &record : model_walk(records, WalkRules::remint).records) {
        for (const auto &[from, length] :
             {std::pair<std::uint32_t, std::size_t>{record.address, record.data_present},
              {record.address > 0 ? record.address - 1 : 0, record.data_present + 2}}) {
            if (length == 0 || from + length > test_support::image_bytes) continue;
            bool all = true;
            for (std::size_t i = 0; i < length; ++i) all = all && m.covered[from + i];
            d.check("all_covered over a record's data", f.all_covered(from, length), all);
        }
    }

    const RecordFindings::LostEdits lost = f.lost_edits(*image_block(image), 8);
    const test_support::ModelLostEdits model_lost = test_support::model_lost_edits(m.covered, image.data());
    d.check("lost edits", lost.count, model_lost.count);
    if (model_lost.count == 0) return;
    const auto fill_or_none = [](std::optional<std::uint8_t> fill) { return fill ? int{*fill} : -1; };
    d.check("fill taken (-1: none)", fill_or_none(lost.fill), fill_or_none(model_lost.fill));
    const std::size_t listed = std::min<std::size_t>(8, model_lost.ranges.size());
    d.check("lost-edit ranges listed", lost.ranges.size(), listed);
    d.check("lost-edit ranges not listed", lost.more_ranges, model_lost.ranges.size() - listed);
    for (std::size_t i = 0; i < std::min(listed, lost.ranges.size()); ++i) {
        d.check("a lost-edit range's first address", lost.ranges[i].first, model_lost.ranges[i].first);
        d.check("a lost-edit range's last address", lost.ranges[i].last, model_lost.ranges[i].second);
    }
}

// The patch walk's writes go nowhere: only what it notices counts here.
class DiscardWrites final : public remint::PatchSink {
  public:
    void write(std::uint64_t, const std::uint8_t *, std::size_t) override {}
};

// Reads of these lengths cut records at every place, again and again.
const std::size_t stretch_lengths[] = {1, 2, 7, 13, 64, 257};

class Findings : public testing::TestWithParam<FindingsCase> {};

TEST_P(Findings, OfThePatchWalkAreTheModels) {
    const Bytes records = GetParam().records();
    const Bytes given = GetParam().image(records);
    const auto image = image_block(given);
    RecordFindings findings;
    DiscardWrites sink;
    remint::patch_records(records.data(), records.size(), 0, true, *image, sink, &findings);
    Differences differences;
    compare_everything(differences, findings, records, given);
    EXPECT_TRUE(differences.result());
}

TEST_P(Findings, OfThePatchWalkInStretchesAreTheModels) {
    const Bytes records = GetParam().records();
    const Bytes given = GetParam().image(records);
    const auto image = image_block(given);
    for (const std::size_t length : stretch_lengths) {
        RecordFindings findings;
        DiscardWrites sink;
        test_support::ScriptedSource source(records, std::vector<std::size_t>(records.size() / length + 1, length));
        format::feed_in_blocks(
            source, [&](const std::uint8_t *bytes, std::size_t size, std::uint64_t offset, bool final) {
                return remint::patch_records(bytes, size, offset, final, *image, sink, &findings);
            });
        Differences differences;
        compare_everything(differences, findings, records, given);
        EXPECT_TRUE(differences.result()) << "in reads of " << length << " bytes";
    }
}

TEST_P(Findings, OfTheExtractWalkAreTheModels) {
    const FindingsCase &c = GetParam();
    const Bytes records = c.records();
    const test_support::ModelFindings model = test_support::model_findings(records, WalkRules::unmint);
    auto image = std::make_unique<format::Image>();
    {
        RecordFindings findings(RecordFindings::Watch::checksums);
        format::extract_records(records.data(), records.size(), 0, true, *image, &findings);
        Differences differences;
        compare_checksums(differences, findings, model);
        EXPECT_TRUE(differences.result());
    }
    for (const std::size_t length : stretch_lengths) {
        RecordFindings findings(RecordFindings::Watch::checksums);
        test_support::ScriptedSource source(records, std::vector<std::size_t>(records.size() / length + 1, length));
        format::feed_in_blocks(source,
                               [&](const std::uint8_t *bytes, std::size_t size, std::uint64_t offset, bool final) {
                                   return format::extract_records(bytes, size, offset, final, *image, &findings);
                               });
        Differences differences;
        compare_checksums(differences, findings, model);
        EXPECT_TRUE(differences.result()) << "in reads of " << length << " bytes";
    }
}

INSTANTIATE_TEST_SUITE_P(Files, Findings, testing::ValuesIn(findings_cases), test_support::CaseName());

// The model itself, on fixtures small enough to count by hand.
TEST(ReferenceModel, CountsSmallFixturesAsByHand) {
    // Count 8, address 0x100, data 1 2 3: 8 + 1 + 6 = 15, so 0xFF - 15.
    const test_support::ModelFindings wrong = test_support::model_findings(
        joined({data_record(0x100, {1, 2, 3}, 0x00), record_b, end_record()}), WalkRules::remint);
    EXPECT_EQ(wrong.data_records, 2u);
    EXPECT_EQ(wrong.wrong_checksums, 1u);
    EXPECT_EQ(wrong.first_wrong_offset, 0u);
    EXPECT_EQ(wrong.first_wrong_found, 0x00);
    EXPECT_EQ(wrong.first_wrong_expected, 0xF0);

    // The second record starts after the first's 12 bytes.
    const test_support::ModelFindings overlaps = test_support::model_findings(three_overlaps, WalkRules::remint);
    EXPECT_EQ(overlaps.contradicted_addresses, 2u);
    EXPECT_EQ(overlaps.first_contradicted, 0x202u);
    EXPECT_EQ(overlaps.second_value_offset, 12u);
    EXPECT_TRUE(overlaps.covered[0x200] && overlaps.covered[0x203] && !overlaps.covered[0x1FF] &&
                !overlaps.covered[0x204]);

    const test_support::ModelLostEdits lost = test_support::model_lost_edits(
        test_support::model_findings(sparse_four, WalkRules::remint).covered, twelve_lost_ranges().data());
    EXPECT_EQ(lost.fill, 0xFF);
    EXPECT_EQ(lost.count, 14u);
    ASSERT_EQ(lost.ranges.size(), 12u);
    EXPECT_EQ(lost.ranges[0], std::make_pair(0x0FFDu, 0x0FFFu));
    EXPECT_EQ(lost.ranges[1], std::make_pair(0x1002u, 0x1002u));
    EXPECT_EQ(lost.ranges[11], std::make_pair(0x10012u, 0x10012u));

    // 0x00, 0x41, 0x41 where no record reaches: no fill, the two 0x41 lost.
    const test_support::ModelLostEdits neither = test_support::model_lost_edits(
        test_support::model_findings(all_but_three, WalkRules::remint).covered, two_of_three_edited().data());
    EXPECT_FALSE(neither.fill.has_value());
    EXPECT_EQ(neither.count, 2u);
    ASSERT_EQ(neither.ranges.size(), 1u);
    EXPECT_EQ(neither.ranges[0], std::make_pair(0x1FFFEu, 0x1FFFFu));
    // 0x00, 0x41, 0xFF: 0x00 ties with the others and is the fill.
    const test_support::ModelLostEdits tie =
        test_support::model_lost_edits(test_support::model_findings(all_but_three, WalkRules::remint).covered,
                                       fill_ties_with_another_value(0x00).data());
    EXPECT_EQ(tie.fill, std::optional<std::uint8_t>(0x00));
    EXPECT_EQ(tie.count, 2u);
}

} // namespace
