/*
 * Applies a changed image to the working copy, then ends the process with an exit code that tells
 * how the walk went. The image is loaded first; the original is then fed block by block to
 * patch_records, which writes its changes through the sink. Offsets come from the original, so the
 * copy must already hold the same bytes at the same places.
 */
#include "updater/patch_working_copy.hpp"

#include "common/block_feed.hpp"
#include "common/break_key.hpp"
#include "common/console.hpp"
#include "common/error_stop.hpp"
#include "updater/patch_records.hpp"

#include <cstdlib>
#include <memory>
#include <new>

namespace updater {

using common::Operation;
using common::Role;
using format::WalkEnd;

namespace {

// Each record's change is one write, and a break is only taken between
// them, so the working copy always holds whole records patched.
class WorkingCopySink final : public PatchSink {
  public:
    explicit WorkingCopySink(common::ByteFile &file) : file_(file) {}
    void write(std::uint64_t offset, const std::uint8_t *bytes, std::size_t length) override {
        file_.write_at(offset, bytes, length);
        common::end_if_break_requested();
    }

  private:
    common::ByteFile &file_;
};

} // namespace

void patch_working_copy(common::ByteFile &original, common::ByteFile &working_copy, const std::string &image_path) {
    // With nothrow a failed allocation gives null, which is reported as an error stop instead of
    // leaving as bad_alloc.
    const std::unique_ptr<format::Image> image(new (std::nothrow) format::Image);
    if (!image)
        common::error_stop(common::code::out_of_memory, Role::memory, Operation::allocate, "", "Out of memory");
    common::ByteFile image_file = common::ByteFile::open_existing(image_path, Role::image_file);
    image_file.read_exact(image->data(), image->size());

    WorkingCopySink sink(working_copy);
    const format::WalkStep end = common::feed_in_blocks(
        original, [&](const std::uint8_t *bytes, std::size_t size, std::uint64_t offset, bool final) {
            common::end_if_break_requested();
            return patch_records(bytes, size, offset, final, *image, sink);
        });
    // Tested before the switch, whose default would end a cut walk with exit code 0.
    if (end.end == WalkEnd::cut)
        common::error_stop(common::code::short_read, Role::working_copy, Operation::read, working_copy.name(),
                           "the file ends inside a record");
    // std::exit does not destroy the caller's local objects, so the copy is closed explicitly
    // before the exits below.
    working_copy.close();
    switch (end.end) {
    case WalkEnd::end_record:
        common::console_line("");
        common::console_line("Update process complete!");
        std::exit(0);
    case WalkEnd::rejected:
        common::console_line("");
        common::console_line("Internal error! Decode process aborted!");
        std::exit(1);
    default: std::exit(0);
    }
}

} // namespace updater
