/*
 * Pins three functions of the record format to values worked out by hand: the checksum, the load
 * address and the data length. The checksum cases run through one parameterized test, which takes
 * count, address and data from a table; the other two functions are checked directly.
 */
#include "format/record_format.hpp"
#include "tests/support/bytes.hpp"
#include "tests/support/case_name.hpp"

#include <gtest/gtest.h>

#include <vector>

namespace {

using test_support::counting;

struct ChecksumCase {
    const char *name;
    std::uint8_t record_count;
    std::vector<std::uint8_t> address;
    std::vector<std::uint8_t> data;
    std::uint8_t checksum;
};

class RecordChecksum : public testing::TestWithParam<ChecksumCase> {};

TEST_P(RecordChecksum, MatchesWorkedExample) {
    const ChecksumCase &c = GetParam();
    EXPECT_EQ(format::record_checksum(c.record_count, c.address.data(), c.data.data(), c.data.size()), c.checksum);
}

// The expected byte is the complement of the low byte of the sum of count, address and data: for
// four_bytes 0x09 + 0x69 + 0x105 = 0x177, and 0x77 inverted is 0x88.
INSTANTIATE_TEST_SUITE_P(
    WorkedExamples, RecordChecksum,
    testing::Values(
        ChecksumCase{"four_bytes", 0x09, {0x00, 0x01, 0x23, 0x45}, {0x01, 0x02, 0x03, 0xFF}, 0x88},
        ChecksumCase{"no_data", 0x05, {0x00, 0x00, 0x10, 0x00}, {}, 0xEA},
        ChecksumCase{"ends_on_last_address", 0x15, {0x00, 0x01, 0xFF, 0xF0}, counting(16), 0x82},
        ChecksumCase{
            "across_banks_one_two", 0x15, {0x00, 0x00, 0x7F, 0xF8}, std::vector<std::uint8_t>(16, 0xAA), 0xD3},
        ChecksumCase{"count_five_at_top", 0x05, {0x00, 0x01, 0xFF, 0xF0}, {}, 0x0A}),
    test_support::CaseName());

TEST(DecodeLoadAddress, FirstByteIsMostSignificant) {
    const std::uint8_t bytes[] = {0x80, 0x01, 0x7F, 0xFC};
    EXPECT_EQ(format::decode_load_address(bytes), 0x80017FFCu);
}

TEST(DataLength, CountMinusOverhead) {
    EXPECT_EQ(format::data_length(5), 0u);
    EXPECT_EQ(format::data_length(255), 250u);
}

} // namespace
