#include "remint/patch_working_copy.hpp"

#include "format/block_feed.hpp"
#include "remint/image_likeness.hpp"
#include "remint/patch_records.hpp"
#include "report/stop_report.hpp"

#include <algorithm>
#include <cstring>
#include <memory>
#include <new>
#include <vector>

namespace remint {

using program::Operation;
using program::Role;

namespace {

// Unchanged bytes between two changed records cost less to write again
// than a write of their own, up to about this many.
constexpr std::size_t merge_gap = 4096;

// Reads a file from its start, whatever its own position.
class FromStart {
  public:
    explicit FromStart(program::File &file) : file_(file) {}
    std::size_t read_some(std::uint8_t *buffer, std::size_t capacity) {
        const std::size_t got = file_.read_at(at_, buffer, capacity);
        at_ += got;
        return got;
    }

  private:
    program::File &file_;
    std::uint64_t at_ = 0;
};

// Puts each record's changes into the block they were read from and sends
// the block's changed spans to the working copy in few writes. A break is
// only taken between writes, and every span ends on a record's end, so the
// working copy always holds the original with a prefix of its records
// patched.
class BlockPatch final : public PatchSink {
  public:
    void start(std::uint8_t *block, std::uint64_t block_offset) {
        block_ = block;
        block_offset_ = block_offset;
        spans_.clear();
    }
    void write(std::uint64_t offset, const std::uint8_t *bytes, std::size_t length) override {
        const std::size_t at = static_cast<std::size_t>(offset - block_offset_);
        std::memcpy(block_ + at, bytes, length);
        if (!spans_.empty() && at <= spans_.back().end + merge_gap)
            spans_.back().end = at + length;
        else
            spans_.push_back({at, at + length});
    }
    // Each span ends on a record's end, so after its write every record
    // before that end is patched.
    void send_to(program::File &file, program::Breaks &breaks, std::uint64_t &patched_before) const {
        for (const Span &span : spans_) {
            file.write_at(block_offset_ + span.begin, block_ + span.begin, span.end - span.begin);
            patched_before = block_offset_ + span.end;
            breaks.take_deferred();
        }
    }

  private:
    struct Span {
        std::size_t begin, end;
    };
    std::uint8_t *block_ = nullptr;
    std::uint64_t block_offset_ = 0;
    std::vector<Span> spans_;
};

} // namespace

namespace {

// Why an image file of `size` bytes, `length` of them read into `image`,
// is too short. Telling where bytes were deleted takes a survey of the
// records; whatever stops that, the stop stays the image's own.
std::string why_short(format::Image &image, std::size_t length, std::uint64_t size, program::File &records,
                      const std::string &record_path) {
    try {
        // The survey compares every byte of the image.
        std::fill(image.begin() + static_cast<std::ptrdiff_t>(length), image.end(), std::uint8_t{0});
        format::RecordFindings findings;
        survey_records(records, image, findings);
        if (const auto deleted = judge_deletion(image, length, findings); deleted && size == length)
            return report::holds_fewer_bytes_deleted(size, image.size(), record_path, deleted->earliest,
                                                     deleted->from);
    } catch (const program::ErrorStop &) {
    } catch (const std::bad_alloc &) {
    }
    return report::holds_fewer_bytes(size, image.size());
}

} // namespace

std::uint64_t load_image(program::FileSystem &files, const std::string &image_path, format::Image &image,
                         program::File &records, const std::string &record_path) {
    const std::unique_ptr<program::File> image_file = files.open_existing(image_path, Role::image_file);
    if (const std::size_t got = image_file->read_fully(image.data(), image.size()); got < image.size())
        program::error_stop(program::code::short_read, Role::image_file, Operation::read, image_path,
                            why_short(image, got, image_file->size(), records, record_path));
    return image_file->size();
}

format::WalkStep patch_working_copy(program::File &working_copy, program::Breaks &breaks,
                                    const format::Image &image, format::RecordFindings &findings,
                                    std::uint64_t &patched_before) {
    FromStart records(working_copy);
    BlockPatch patch;
    return format::feed_in_blocks(
        records, [&](std::uint8_t *bytes, std::size_t size, std::uint64_t offset, bool final) {
            breaks.take_deferred();
            patch.start(bytes, offset);
            const format::WalkStep step = patch_records(bytes, size, offset, final, image, patch, &findings);
            patch.send_to(working_copy, breaks, patched_before);
            if (step.end == format::WalkEnd::need_more) patched_before = offset + step.consumed;
            return step;
        });
}

format::WalkStep survey_records(program::File &records, const format::Image &image,
                                format::RecordFindings &findings) {
    class Nowhere final : public PatchSink {
      public:
        void write(std::uint64_t, const std::uint8_t *, std::size_t) override {}
    } nowhere;
    FromStart source(records);
    return format::feed_in_blocks(source,
                                  [&](std::uint8_t *bytes, std::size_t size, std::uint64_t offset, bool final) {
                                      return patch_records(bytes, size, offset, final, image, nowhere, &findings);
                                  });
}

} // namespace remint
