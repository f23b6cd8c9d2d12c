#pragma once
// The standard-error lines both programs compose about their arguments
// and about how a run ended. The host gives only the system's own reasons.
#include "format/record_findings.hpp"
#include "program/data_extent.hpp"
#include "program/file_system.hpp"
#include "program/options.hpp"
#include "program/record_file_reads.hpp"
#include "program/screen.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace report {

std::string ignored_arguments(const std::vector<std::string> &ignored);
// After a host's reason for a failure on the copy.
std::string write_elsewhere_with_o();

// A dry run: the file a real run would write already exists.
std::string left_as_it_was();
// In place of a real run's closing line (on standard output, left out
// when `quiet`): what it would have written to `name`, after a blank line
// when `set_off`; then, when something of `kind` already stands at the
// name, that it is not this run's.
void tell_dry_run_end(program::Screen &screen, const std::string &name, program::NameKind kind, bool quiet,
                      bool set_off);
// A run that stopped before its file was whole: what stood at the name is
// as it was, or nothing was made there.
std::string stands_as_it_was();
std::string not_written();
// What a name that a run replaces holds, in the words of the line on it;
// empty for this run's whole file, which the run's own lines tell of.
std::string name_holds(program::NameHolds holds);
// The line on a name whose file a run gave up, or that another program
// changed meanwhile: what the name holds now. Nothing for a device, which
// keeps nothing to tell of.
void tell_name_left(program::Screen &screen, const std::string &name, std::optional<program::NameHolds> holds);
// The backup's name, where the earlier file equals the new one: the older
// backup there stays.
std::string backup_kept_as_it_was();
// The lines on what became of the earlier file at `name` once the new one
// took its place: kept as the backup, in the words `kept` of the program,
// or an older backup left as it was.
void tell_backup(program::Screen &screen, const program::BackupHolds &backup, const std::string &name,
                 const std::string &kept);
// The file is written into itself, not beside it: its folder may not be
// written.
std::string written_in_place();
// A backup's name that was a symbolic link: the backup replaced the link.
std::string backup_replaced_link();
// The image's name (`image`, without its folder) for a record file whose
// name holds more than one ".".
std::string image_named_to_first_dot(const std::string &image);
// unmint's closing note after writing the image.
std::string image_written(std::uint64_t data_records, std::uint8_t fill);

// The other files a pattern matched besides the one taken.
std::string other_matches(const std::string &taken, const std::vector<std::string> &others, std::size_t count);
std::string runs_unguarded();

// Backups of what a run replaces.
std::string earlier_copy_kept(const std::string &record_path, const std::string &backup);
std::string earlier_copy_would_be_kept(const std::string &record_path, const std::string &backup);
std::string edited_image_would_be_kept(const std::string &record_path, const std::string &backup);
// A copy written in place when the run stopped before its end.
std::string copy_incomplete_in_place();
std::string edited_image_kept(const std::string &record_path, const std::string &backup);

using program::CutEnd;

// The record file ends inside the record at `offset`.
std::string ends_inside_record(CutEnd end, std::uint64_t offset);
// The file's last byte, at `offset`, starts no record.
std::string ends_with_stray_byte(std::uint64_t offset);
// Where a record lies in its file, as the file's form counts: a binary
// record by its byte offset, a text line by its number.
struct Place {
    Place(std::uint64_t offset) : at(offset) {} // a binary record's offset
    static Place line(std::uint64_t number) {
        Place place(number);
        place.is_line = true;
        return place;
    }
    std::uint64_t at;
    bool is_line = false;
};
// "offset 0x00000A", "line 5".
std::string place_text(Place place);

// unmint's image after a walk that did not reach the end.
std::string image_holds_records_before(Place place);
std::string image_holds_records_before_cut(CutEnd end, std::uint64_t offset);
std::string image_would_hold_records_before(Place place);
std::string image_would_hold_records_before_cut(CutEnd end, std::uint64_t offset);
std::string holds_no_data_record(const char *consequence);

// remint's working copy after a walk that did not reach the end.
std::string copy_incomplete_from(Place place);
// The same, said by a dry run of what a real run would leave.
std::string copy_would_be_incomplete_from(Place place);
std::string copy_incomplete_cut(CutEnd end, std::uint64_t offset);

// Changed image bytes where no record reaches; empty when there are none.
// `fill_given`: the user named the fill; otherwise it was guessed. The
// addresses are shown as those of `window`.
std::string lost_edits(const format::RecordFindings::LostEdits &lost, bool fill_given,
                       const format::ImageWindow &window = {});
// An image that changes most of the record file's data bytes, and one that
// holds them moved by `places` (up when positive) from `from` on, the
// bytes having gone in or out at an address from `earliest` to `from`.
std::string image_of_another_file(const std::string &record_path, std::uint64_t changed, std::uint64_t covered);
std::string image_shifted(const std::string &record_path, int places, std::uint32_t earliest, std::uint32_t from,
                          const format::ImageWindow &window = {});
// "at 0x08010", or "between 0x08008 and 0x09000" where the image cannot
// tell the address.
std::string where_moved(std::uint32_t earliest, std::uint32_t from, const format::ImageWindow &window = {});
// An image file longer than the `wanted` bytes of the image; empty when it
// is not.
std::string long_image(std::uint64_t image_size, std::uint64_t wanted = format::image_size);

// "192K", "2M": a length as --size takes it, in K where it is not whole M.
std::string size_text(std::uint64_t bytes);
// After a refusal of data outside the image: where the record file's
// data lie and the --base and --size that would take them, each rounded
// to 64 KiB; empty when the walk read no data.
std::string window_hint(const program::DataExtent &extent);

// The closing line of a run that walked its records: what changed, or why
// nothing did.
std::string changes_no_data_byte(const std::string &record_path);
std::string what_changed(const format::RecordFindings &findings);
// The same, said by a dry run, which changed nothing.
std::string what_would_change(const format::RecordFindings &findings);

} // namespace report
