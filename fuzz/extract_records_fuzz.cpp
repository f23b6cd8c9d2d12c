// Fuzzes format::extract_records. Input: one seed byte for the image's
// starting pattern, two bytes for the feed's block size, then the record
// bytes. The image is a heap block of exactly 131,072 bytes, so a write
// outside it is an AddressSanitizer finding.
#include "format/extract_records.hpp"
#include "fuzz/fuzz_support.hpp"
#include "tests/support/text_model.hpp"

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
    const format::WalkStep one_call = format::extract_records(records.data(), records.size(), 0, true, whole);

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
            return format::extract_records(bytes, length, offset, final, stretched);
        });
    FUZZ_REQUIRE(fed.end == one_call.end);
    FUZZ_REQUIRE(fed.consumed == one_call.consumed);
    FUZZ_REQUIRE(stretched == whole);

    // A file whose first line is a text record is walked as text, against
    // the text model, in one call and in stretches.
    const format::RecordForm form = format::form_of(records.data(), records.size());
    const test_support::TextModel text = test_support::model_text(records);
    FUZZ_REQUIRE(text.text == (form != format::RecordForm::binary));
    FUZZ_REQUIRE(!text.text || text.intel == (form == format::RecordForm::intel_hex));
    if (!text.text) return 0;
    format::TextWalk walk(form);
    fuzz::fill_pattern(whole, seed);
    const format::WalkStep text_call =
        format::extract_text_records(walk, records.data(), records.size(), 0, true, whole);
    FUZZ_REQUIRE(text_call.end == (text.end == test_support::TextModel::End::end_line ? format::WalkEnd::end_record
                                   : text.end == test_support::TextModel::End::rejected
                                       ? format::WalkEnd::rejected
                                       : format::WalkEnd::end_of_file));
    if (text.end == test_support::TextModel::End::rejected) FUZZ_REQUIRE(walk.line() == text.stop_line);
    fuzz::fill_pattern(expected, seed);
    test_support::put_text_data(text, expected.data());
    FUZZ_REQUIRE(whole == expected);

    format::TextWalk stretched_walk(form);
    fuzz::fill_pattern(stretched, seed);
    const format::WalkStep text_fed = fuzz::feed_in_reads_of(
        records, block, [&](const std::uint8_t *bytes, std::size_t length, std::uint64_t offset, bool final) {
            return format::extract_text_records(stretched_walk, bytes, length, offset, final, stretched);
        });
    FUZZ_REQUIRE(text_fed.end == text_call.end);
    FUZZ_REQUIRE(text_fed.consumed == text_call.consumed);
    FUZZ_REQUIRE(stretched_walk.line() == walk.line());
    FUZZ_REQUIRE(stretched == whole);
    return 0;
}
