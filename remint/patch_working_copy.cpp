#include "remint/patch_working_copy.hpp"

#include "format/block_feed.hpp"
#include "program/record_file_reads.hpp"
#include "remint/image_likeness.hpp"
#include "remint/patch_records.hpp"
#include "report/stop_report.hpp"

#include <algorithm>
#include <cstring>
#include <memory>
#include <new>

namespace remint {

using program::Operation;
using program::Role;

namespace {

constexpr std::size_t block_size = std::size_t{1} << 16;
// From this size on the kernel copies the record file into the working
// copy, which the walk then reads back and writes only its patched bytes
// into: the copy's bytes are still those the walk read, and a file that
// changes little passes through the program once instead of twice. A
// smaller file is done in the time the copy's thread takes to start.
constexpr std::uint64_t mirrored_from = std::uint64_t{4} << 20;
// How far the kernel's copy may run ahead of the walk: a change to the
// record file further on reaches the copy as it would the walk's reads.
constexpr std::uint64_t mirror_lead = std::uint64_t{256} << 10;

// The record file as the walk reads it, from its start whatever its own
// position, or, where the kernel copies it into the working copy, the
// working copy's bytes as the copy reaches them; each stretch read is
// compared on the way with the earlier copy's bytes at the same place.
class ReadAndCompare {
  public:
    ReadAndCompare(program::File &read_from, program::File *earlier, program::Mirror *mirror = nullptr)
        : read_from_(read_from), earlier_(earlier), mirror_(mirror),
          theirs_(earlier ? new std::uint8_t[block_size + format::longest_record] : nullptr) {}
    std::size_t read_some(std::uint8_t *buffer, std::size_t capacity) {
        if (mirror_) {
            const std::uint64_t reached = mirror_->reach(at_ + capacity);
            if (reached <= at_) return 0;
            capacity = static_cast<std::size_t>(std::min<std::uint64_t>(capacity, reached - at_));
        }
        const std::size_t got = read_from_.read_at(at_, buffer, capacity);
        if (earlier_ && !differs_) {
            std::size_t compared = 0;
            while (compared < got && !differs_) {
                const std::size_t want = std::min(got - compared, block_size + format::longest_record);
                const std::size_t found = earlier_->read_at(at_ + compared, theirs_.get(), want);
                differs_ = found != want || std::memcmp(theirs_.get(), buffer + compared, want) != 0;
                compared += want;
            }
        }
        at_ += got;
        return got;
    }
    // Once everything was read: whether the earlier copy is another file.
    bool differs() { return earlier_ && (differs_ || earlier_->size() != at_); }

  private:
    program::File &read_from_;
    program::File *earlier_;
    program::Mirror *mirror_;
    std::unique_ptr<std::uint8_t[]> theirs_;
    std::uint64_t at_ = 0;
    bool differs_ = false;
};

// Puts each record's changes into the block they were read from, which is
// then written whole; a checksum appended to a last record lies one byte
// past the block's bytes.
class InBlock final : public PatchSink {
  public:
    void start(std::uint8_t *block, std::uint64_t block_offset) {
        block_ = block;
        block_offset_ = block_offset;
        begin_ = 0;
        end_ = 0;
    }
    void write(std::uint64_t offset, const std::uint8_t *bytes, std::size_t length) override {
        const std::size_t at = static_cast<std::size_t>(offset - block_offset_);
        std::memcpy(block_ + at, bytes, length);
        begin_ = end_ == 0 ? at : std::min(begin_, at);
        end_ = std::max(end_, at + length);
    }
    // The block's changed bytes lie in [begin, end); none when end is 0.
    std::size_t begin() const { return begin_; }
    std::size_t end() const { return end_; }

  private:
    std::uint8_t *block_ = nullptr;
    std::uint64_t block_offset_ = 0;
    std::size_t begin_ = 0, end_ = 0;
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
        format::RecordFindings findings(format::RecordFindings::Watch::everything, image);
        survey_records(records, image, findings);
        if (const auto deleted = judge_deletion(image, length, findings); deleted && size == length)
            return report::holds_fewer_bytes_deleted(size, image.size(), record_path, deleted->earliest,
                                                     deleted->from, image.window());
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

namespace {

// patch_records or patch_text_records, as the file's form asks, over one
// stretch; `ending` keeps where a text walk stopped.
class FormWalk {
  public:
    FormWalk(format::RecordForm form, const format::ImageWindow &window) : text_(form, window) {
        ending_.form = form;
    }
    format::WalkStep patch(const std::uint8_t *bytes, std::size_t size, std::uint64_t offset, bool final,
                           const format::Image &image, PatchSink &sink, format::RecordFindings *findings) {
        if (ending_.form == format::RecordForm::binary)
            return patch_records(bytes, size, offset, final, image, sink, findings);
        return patch_text_records(text_, bytes, size, offset, final, image, sink, findings);
    }
    format::FileWalk ending(const format::WalkStep &step) {
        static_cast<format::WalkStep &>(ending_) = step;
        ending_.line = text_.line();
        ending_.fault = text_.fault();
        return ending_;
    }

  private:
    format::TextWalk text_;
    format::FileWalk ending_;
};

} // namespace

format::FileWalk patch_working_copy(program::File &original, program::File *copy, program::File *earlier,
                                    program::Breaks &breaks, const format::Image &image,
                                    format::RecordFindings &findings, bool &earlier_differs) {
    const std::unique_ptr<program::Mirror> mirror =
        copy && original.size() >= mirrored_from ? copy->mirror(original, mirror_lead) : nullptr;
    ReadAndCompare source(mirror ? *copy : original, earlier, mirror.get());
    InBlock patch;
    FormWalk form(program::form_of_file(original), image.window());
    const format::WalkStep walk = format::feed_in_blocks(
        source, [&](std::uint8_t *bytes, std::size_t size, std::uint64_t offset, bool final) {
            breaks.stop_if_break_came();
            patch.start(bytes, offset);
            const format::WalkStep step = form.patch(bytes, size, offset, final, image, patch, &findings);
            if (mirror) {
                // The copy holds the block already, as it was read.
                if (patch.end() > 0)
                    mirror->write_at(offset + patch.begin(), bytes + patch.begin(), patch.end() - patch.begin());
                return step;
            }
            // A walk that goes on hands the block's unfinished record over
            // again with the next; one that ended leaves nothing behind.
            const std::size_t done =
                step.end == format::WalkEnd::need_more ? step.consumed : std::max(size, patch.end());
            if (copy) copy->write_all(bytes, done);
            return step;
        });
    if (copy || earlier) {
        // After the walk's end the rest is copied as it is (the kernel's
        // copy has it already, read here for the comparison alone).
        const std::unique_ptr<std::uint8_t[]> rest(new std::uint8_t[block_size]);
        while (const std::size_t got = source.read_some(rest.get(), block_size)) {
            breaks.stop_if_break_came();
            if (copy && !mirror) copy->write_all(rest.get(), got);
        }
    }
    if (mirror) mirror->finish();
    earlier_differs = source.differs();
    return form.ending(walk);
}

format::FileWalk survey_records(program::File &records, const format::Image &image,
                                format::RecordFindings &findings) {
    class DiscardWrites final : public PatchSink {
      public:
        void write(std::uint64_t, const std::uint8_t *, std::size_t) override {}
    } discard;
    ReadAndCompare source(records, nullptr);
    FormWalk form(program::form_of_file(records), image.window());
    return form.ending(format::feed_in_blocks(
        source, [&](std::uint8_t *bytes, std::size_t size, std::uint64_t offset, bool final) {
            return form.patch(bytes, size, offset, final, image, discard, &findings);
        }));
}

} // namespace remint
