// Fuzzes remint::patch_records. Input: four bytes seeding the image, one
// byte choosing how the image relates to the records, two bytes for the
// feed's block size, then the record bytes.
#include "fuzz/fuzz_support.hpp"
#include "remint/patch_records.hpp"
#include "tests/support/text_model.hpp"

#include <algorithm>

namespace {

struct Write {
    std::uint64_t offset;
    fuzz::Bytes bytes;
    bool operator==(const Write &other) const { return offset == other.offset && bytes == other.bytes; }
};

class RecordingSink final : public remint::PatchSink {
  public:
    void write(std::uint64_t offset, const std::uint8_t *bytes, std::size_t length) override {
        FUZZ_REQUIRE(length > 0);
        writes.push_back({offset, fuzz::Bytes(bytes, bytes + length)});
    }
    std::vector<Write> writes;
};

fuzz::Bytes applied(fuzz::Bytes file, const std::vector<Write> &writes) {
    for (const Write &write : writes) {
        // Writes may only reach one byte past the end: an appended checksum.
        FUZZ_REQUIRE(write.offset <= file.size());
        if (write.offset + write.bytes.size() > file.size()) file.resize(write.offset + write.bytes.size());
        std::copy(write.bytes.begin(), write.bytes.end(), file.begin() + static_cast<std::ptrdiff_t>(write.offset));
    }
    return file;
}

// A random image rewrites nearly every record; one made from the records'
// own data, with a few edits, also reaches the records left as they are.
void make_image(format::Image &image, const fuzz::Bytes &records, std::uint64_t seed, unsigned mode) {
    fuzz::fill_pattern(image, seed);
    if ((mode & 1) == 0) return;
    if (const test_support::TextModel text = test_support::model_text(records); text.text) {
        test_support::put_text_data(text, image.data());
        for (unsigned edits = (mode >> 1) & 7; edits > 0 && !text.data_lines.empty(); --edits) {
            const test_support::TextModelLine &line =
                text.data_lines[fuzz::next_random(seed) % text.data_lines.size()];
            if (line.data.empty()) continue;
            image[line.address + fuzz::next_random(seed) % line.data.size()] ^=
                static_cast<std::uint8_t>(fuzz::next_random(seed) | 1);
        }
        return;
    }
    const test_support::ModelWalk walk = test_support::model_walk(records, test_support::WalkRules::remint);
    test_support::put_data(records, walk, image.data());
    for (unsigned edits = (mode >> 1) & 7; edits > 0 && !walk.records.empty(); --edits) {
        const test_support::ModelRecord &record = walk.records[fuzz::next_random(seed) % walk.records.size()];
        if (record.data_present == 0) continue;
        image[record.address + fuzz::next_random(seed) % record.data_present] ^=
            static_cast<std::uint8_t>(fuzz::next_random(seed) | 1);
    }
}

// What the sink must receive, from the plain model: per record one run
// from its first data byte that differs from the image through its
// checksum (none for a cut record), and nothing where no byte changes.
std::vector<Write> expected_writes(const fuzz::Bytes &records, const test_support::ModelWalk &walk,
                                   const format::Image &image) {
    std::vector<Write> writes;
    for (const test_support::ModelRecord &record : walk.records) {
        const std::size_t data_start = record.start + 7;
        // A record without data has no place in the image, whatever its address.
        const std::uint8_t *wanted = record.data_present > 0 ? image.data() + record.address : nullptr;
        std::size_t first = 0;
        while (first < record.data_present && records[data_start + first] == wanted[first]) ++first;
        Write write{data_start + first, fuzz::Bytes(wanted + first, wanted + record.data_present)};
        if (record.data_present == record.data_length) {
            const std::uint8_t checksum =
                test_support::model_checksum(records.data() + record.start + 2, wanted, record.data_length);
            const std::size_t at = data_start + record.data_length;
            if (write.bytes.empty() && record.has_checksum && records[at] == checksum) continue;
            write.bytes.push_back(checksum);
        }
        if (!write.bytes.empty()) writes.push_back(write);
    }
    return writes;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    fuzz::InputReader input(data, size);
    const std::uint64_t seed = input.take(4);
    const unsigned mode = input.take(1);
    const std::size_t block = 1 + input.take(2) % 1024;
    const fuzz::Bytes records = input.rest();
    static format::Image &image = fuzz::image_block();
    make_image(image, records, seed, mode);

    RecordingSink one_call;
    const format::WalkStep step = remint::patch_records(records.data(), records.size(), 0, true, image, one_call);
    const test_support::ModelWalk model = test_support::model_walk(records, test_support::WalkRules::remint);
    FUZZ_REQUIRE(step.end == model.end);
    FUZZ_REQUIRE(step.consumed == model.stop);
    FUZZ_REQUIRE(one_call.writes == expected_writes(records, model, image));

    // Only data and checksum bytes of the records the walk took may
    // change, and the file grows only by a missing last checksum.
    const fuzz::Bytes patched = applied(records, one_call.writes);
    const bool lacks_checksum = !model.records.empty() && !model.records.back().has_checksum &&
                                model.records.back().data_present == model.records.back().data_length;
    FUZZ_REQUIRE(patched.size() == records.size() + (lacks_checksum ? 1 : 0));
    std::vector<bool> may_change(patched.size(), false);
    for (const test_support::ModelRecord &record : model.records) {
        const std::size_t data_start = record.start + 7;
        std::fill_n(may_change.begin() + static_cast<std::ptrdiff_t>(data_start), record.data_present, true);
        if (record.data_present == record.data_length) may_change[data_start + record.data_length] = true;
    }
    for (std::size_t i = 0; i < records.size(); ++i) FUZZ_REQUIRE(patched[i] == records[i] || may_change[i]);

    RecordingSink stretched;
    const format::WalkStep fed = fuzz::feed_in_reads_of(
        records, block, [&](const std::uint8_t *bytes, std::size_t length, std::uint64_t offset, bool final) {
            return remint::patch_records(bytes, length, offset, final, image, stretched);
        });
    FUZZ_REQUIRE(fed.end == step.end);
    FUZZ_REQUIRE(fed.consumed == step.consumed);
    FUZZ_REQUIRE(stretched.writes == one_call.writes);

    // Patching the patched file against the same image must find nothing
    // to do and stop at the same record.
    RecordingSink again;
    const format::WalkStep second = remint::patch_records(patched.data(), patched.size(), 0, true, image, again);
    FUZZ_REQUIRE(again.writes.empty());
    FUZZ_REQUIRE(second.end == step.end);
    FUZZ_REQUIRE(second.consumed == step.consumed + (lacks_checksum ? model.records.back().count + 3u : 0));

    // A text file's lines, against the text model: the copy they make, in
    // one call and in stretches, and nothing left to do in that copy.
    const format::RecordForm form = format::form_of(records.data(), records.size());
    const test_support::TextModel text = test_support::model_text(records);
    FUZZ_REQUIRE(text.text == (form != format::RecordForm::binary));
    if (!text.text) return 0;
    format::TextWalk walk(form);
    RecordingSink text_call;
    const format::WalkStep text_step =
        remint::patch_text_records(walk, records.data(), records.size(), 0, true, image, text_call);
    const fuzz::Bytes text_patched = applied(records, text_call.writes);
    FUZZ_REQUIRE(text_patched == test_support::patched_text(records, text, image.data()));
    format::TextWalk stretched_walk(form);
    RecordingSink text_stretched;
    const format::WalkStep text_fed = fuzz::feed_in_reads_of(
        records, block, [&](const std::uint8_t *bytes, std::size_t length, std::uint64_t offset, bool final) {
            return remint::patch_text_records(stretched_walk, bytes, length, offset, final, image, text_stretched);
        });
    FUZZ_REQUIRE(text_fed.end == text_step.end && text_fed.consumed == text_step.consumed);
    FUZZ_REQUIRE(applied(records, text_stretched.writes) == text_patched);
    format::TextWalk again_walk(form);
    RecordingSink text_again;
    const format::WalkStep text_second = remint::patch_text_records(
        again_walk, text_patched.data(), text_patched.size(), 0, true, image, text_again);
    FUZZ_REQUIRE(text_again.writes.empty());
    FUZZ_REQUIRE(text_second.end == text_step.end && text_second.consumed == text_step.consumed);
    return 0;
}
