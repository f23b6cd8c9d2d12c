// Fuzzes unmint::extract_records. Input: one seed byte for the image's
// starting pattern, two bytes for the feed's block size, then the record
// bytes. The image is a heap block of exactly 131,072 bytes, so a write
// outside it is an AddressSanitizer finding.
#include "fuzz/fuzz_support.hpp"
#include "unmint/extract_records.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    fuzz::InputReader input(data, size);
    const std::uint64_t seed = input.take(1);
    const std::size_t block = 1 + input.take(2) % 1024;
    const fuzz::Bytes records = input.rest();

    // A pattern rather than one fill byte, so that a stray write shows even
    // where it puts the fill byte's value.
    static format::Image &whole = fuzz::image_block();
    static format::Image &expected = fuzz::image_block();
    static format::Image &stretched = fuzz::image_block();
    fuzz::fill_pattern(whole, seed);
    const format::WalkStep one_call = unmint::extract_records(records.data(), records.size(), 0, true, whole);

    const test_support::ModelWalk model = test_support::model_walk(records, test_support::WalkRules::unmint);
    FUZZ_REQUIRE(one_call.end == model.end);
    FUZZ_REQUIRE(one_call.consumed == model.stop);

    // The model changes the starting pattern only where a record it took
    // covers, so equality also says nothing else changed.
    fuzz::fill_pattern(expected, seed);
    test_support::put_data(records, model, expected.data());
    FUZZ_REQUIRE(whole == expected);

    fuzz::fill_pattern(stretched, seed);
    const format::WalkStep fed = fuzz::feed_in_reads_of(
        records, block, [&](const std::uint8_t *bytes, std::size_t length, std::uint64_t offset, bool final) {
            return unmint::extract_records(bytes, length, offset, final, stretched);
        });
    FUZZ_REQUIRE(fed.end == one_call.end);
    FUZZ_REQUIRE(fed.consumed == one_call.consumed);
    FUZZ_REQUIRE(stretched == whole);
    return 0;
}
