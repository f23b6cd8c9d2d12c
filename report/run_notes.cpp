#include "report/run_notes.hpp"

#include "program/names.hpp"
#include "report/findings_report.hpp"

#include <cstring>

namespace report {

using program::shown_name;

std::string ignored_arguments(const std::vector<std::string> &ignored) {
    std::string text = "ignoring the arguments after the image:";
    for (const std::string &argument : ignored) text += " " + shown_name(argument);
    return text;
}

std::string runs_unguarded() {
    return "this file system gives no locks, so runs at the same time are not guarded against each other here";
}
std::string write_elsewhere_with_o() { return "; write the copy elsewhere with -o"; }

std::string left_as_it_was() { return "exists and is left as it was; it is not this run's result"; }

void tell_dry_run_end(program::Screen &screen, const std::string &name, program::NameKind kind, bool quiet,
                      bool set_off) {
    if (!quiet) {
        if (set_off) screen.line("");
        screen.line("Dry run: nothing was written; a real run would write " + shown_name(name) + ".");
    }
    if (kind == program::NameKind::regular_file || kind == program::NameKind::other)
        screen.note(program::NoteId::earlier_result_exists, name, left_as_it_was());
}
std::string stands_as_it_was() { return "left as it was"; }
std::string not_written() { return "not written"; }

std::string name_holds(program::NameHolds holds) {
    switch (holds) {
    case program::NameHolds::earlier: return stands_as_it_was();
    case program::NameHolds::nothing: return not_written();
    case program::NameHolds::cut_short: return copy_incomplete_in_place();
    case program::NameHolds::changed_by_another:
        return "changed by another program during the run, so left as it is";
    case program::NameHolds::new_file: break;
    }
    return "";
}

void tell_name_left(program::Screen &screen, const std::string &name, std::optional<program::NameHolds> holds) {
    if (!holds || *holds == program::NameHolds::new_file) return;
    const program::NoteId id = *holds == program::NameHolds::cut_short ? program::NoteId::incomplete_in_place
                               : *holds == program::NameHolds::changed_by_another
                                   ? program::NoteId::changed_by_another
                                   : program::NoteId::left_as_it_was;
    screen.note(id, name, name_holds(*holds));
}

std::string backup_kept_as_it_was() { return "kept as it was; the earlier copy equals this run's"; }

void tell_backup(program::Screen &screen, const program::BackupHolds &backup, const std::string &name,
                 const std::string &kept) {
    switch (backup.kind) {
    case program::BackupHolds::Kind::none: return;
    case program::BackupHolds::Kind::earlier:
        if (backup.replaced_link)
            screen.note(program::NoteId::backup_replaced_link, backup.name, backup_replaced_link());
        screen.note(program::NoteId::backup_kept, name, kept);
        return;
    case program::BackupHolds::Kind::kept_as_it_was:
        screen.note(program::NoteId::backup_kept_as_it_was, backup.name, backup_kept_as_it_was());
    }
}
std::string written_in_place() {
    return "its folder may not be written, so it is written in place: a run that stops leaves it incomplete";
}
std::string backup_replaced_link() {
    return "was a symbolic link; the backup replaces the link itself, and what it led to is left as it was";
}

std::string image_named_to_first_dot(const std::string &image) {
    return "the image is " + shown_name(image) + ", named up to the first \".\"";
}

std::string image_written(std::uint64_t data_records, std::uint8_t fill) {
    return "written: the data of " + counted(data_records, "data record", "data records") + ", " + hex_byte(fill) +
           " wherever none reaches";
}

std::string other_matches(const std::string &taken, const std::vector<std::string> &others, std::size_t count) {
    std::string text = "took " + shown_name(taken) + "; also matches";
    for (std::size_t i = 0; i < others.size(); ++i) text += (i == 0 ? " " : ", ") + shown_name(others[i]);
    if (count > others.size()) text += " and " + std::to_string(count - others.size()) + " more";
    return text;
}

std::string earlier_copy_kept(const std::string &record_path, const std::string &backup) {
    return "the earlier copy, which differs from " + shown_name(record_path) + ", is kept as " + shown_name(backup);
}
std::string earlier_copy_would_be_kept(const std::string &record_path, const std::string &backup) {
    return "a real run would keep the earlier copy, which differs from " + shown_name(record_path) + ", as " +
           shown_name(backup);
}
std::string edited_image_would_be_kept(const std::string &record_path, const std::string &backup) {
    return "holds bytes that " + shown_name(record_path) +
           " gives with neither fill; a real run would keep it as " + shown_name(backup);
}
std::string copy_incomplete_in_place() { return "incomplete: written in place, it was cut short by the stop"; }
std::string edited_image_kept(const std::string &record_path, const std::string &backup) {
    return "holds bytes that " + shown_name(record_path) + " gives with neither fill, so it is kept as " +
           shown_name(backup);
}

std::string ends_inside_record(CutEnd end, std::uint64_t offset) {
    const std::string at = hex_offset(offset);
    switch (end) {
    case CutEnd::stray_byte: return ends_with_stray_byte(offset);
    case CutEnd::after_mark:
        return "the file ends inside the record at offset " + at + ", right after its mark \"S\"";
    case CutEnd::inside_record: break;
    }
    return "the file ends inside the record at offset " + at;
}

std::string ends_with_stray_byte(std::uint64_t offset) {
    return "the file ends with a byte at offset " + hex_offset(offset) + " that starts no record";
}

std::string place_text(Place place) {
    return place.is_line ? "line " + std::to_string(place.at) : "offset " + hex_offset(place.at);
}

std::string image_holds_records_before(Place place) { return "holds only the records before " + place_text(place); }

std::string image_holds_records_before_cut(CutEnd end, std::uint64_t offset) {
    if (end != CutEnd::inside_record) return image_holds_records_before(offset);
    return "holds the records before offset " + hex_offset(offset) + " and the data of the one there up to the cut";
}

namespace {

// A dry run's words for what a real run's image would hold ("holds ...").
std::string as_a_real_run_would_write(const std::string &holds) {
    return "a real run would write it holding" + holds.substr(std::strlen("holds"));
}

} // namespace

std::string image_would_hold_records_before(Place place) {
    return as_a_real_run_would_write(image_holds_records_before(place));
}

std::string image_would_hold_records_before_cut(CutEnd end, std::uint64_t offset) {
    return as_a_real_run_would_write(image_holds_records_before_cut(end, offset));
}

std::string holds_no_data_record(const char *consequence) {
    return std::string("holds no data record; ") + consequence;
}

std::string copy_incomplete_from(Place place) {
    return "incomplete: the records from " + place_text(place) + " on are not patched";
}

std::string copy_would_be_incomplete_from(Place place) {
    return "a real run would leave it incomplete: the records from " + place_text(place) +
           " on would not be patched";
}

std::string copy_incomplete_cut(CutEnd end, std::uint64_t offset) {
    const std::string at = hex_offset(offset);
    switch (end) {
    case CutEnd::stray_byte:
        return "incomplete: the byte at offset " + at + " starts no record and stays as it was";
    case CutEnd::after_mark: return "incomplete: the record at offset " + at + " ends with the file after its mark";
    case CutEnd::inside_record: break;
    }
    return "incomplete: the record at offset " + at + " ends with the file, so it has no checksum";
}

std::string lost_edits(const format::RecordFindings::LostEdits &lost, bool fill_given,
                       const format::ImageWindow &window) {
    if (lost.count == 0) return "";
    std::string ranges;
    for (const auto &range : lost.ranges) {
        if (!ranges.empty()) ranges += ", ";
        ranges += hex_address(range.first, window);
        if (range.last > range.first) ranges += "-" + hex_address(range.last, window);
    }
    if (lost.more_ranges > 0) ranges += " and " + std::to_string(lost.more_ranges) + " more";
    std::string fill = fill_given  ? "fill " + hex_byte(*lost.fill) + ", as --fill says"
                       : lost.fill ? "fill guessed as " + hex_byte(*lost.fill) +
                                         ", the commonest byte there; --fill 00 or --fill FF makes this exact"
                                   : "no fill guessed: the commonest byte there is neither 0x00 nor 0xFF, so "
                                     "only the bytes that are neither are counted; --fill 00 or --fill FF "
                                     "makes this exact";
    if (const auto &other = lost.looks_made_with)
        fill += "; but " + std::to_string(other->holding) + " of the " + std::to_string(other->uncovered) +
                " bytes there hold " + hex_byte(other->fill) + ": the image looks made with fill " +
                hex_byte(other->fill) + ", so --fill " + hex_byte(other->fill).substr(2) + " may be meant";
    return counted(lost.count, "changed byte lies", "changed bytes lie") + " where no record reaches and " +
           (lost.count == 1 ? "is" : "are") + " not written: " + ranges + " (" + fill + ")";
}

std::string image_of_another_file(const std::string &record_path, std::uint64_t changed, std::uint64_t covered) {
    return "changes " + std::to_string(changed) + " of the " + std::to_string(covered) + " data bytes of " +
           shown_name(record_path) + "; is it the image of another record file?";
}

std::string where_moved(std::uint32_t earliest, std::uint32_t from, const format::ImageWindow &window) {
    if (earliest == from) return "at " + hex_address(from, window);
    return "between " + hex_address(earliest, window) + " and " + hex_address(from, window);
}

std::string image_shifted(const std::string &record_path, int places, std::uint32_t earliest, std::uint32_t from,
                          const format::ImageWindow &window) {
    const int moved = places < 0 ? -places : places;
    return "from " + hex_address(from, window) + " on holds the bytes of " + shown_name(record_path) + " moved " +
           (places > 0 ? "up" : "down") + " by " + counted(static_cast<std::uint64_t>(moved), "place", "places") +
           "; were bytes " + (places > 0 ? "inserted " : "deleted ") + where_moved(earliest, from, window) + "?";
}

std::string long_image(std::uint64_t image_size, std::uint64_t wanted) {
    if (image_size <= wanted) return "";
    return "holds " + std::to_string(image_size) + " bytes; only the first " + std::to_string(wanted) +
           " are read, the other " + std::to_string(image_size - wanted) + " are ignored";
}

std::string size_text(std::uint64_t bytes) {
    constexpr std::uint64_t k = 1024, m = 1024 * k;
    if (bytes % m == 0) return std::to_string(bytes / m) + "M";
    if (bytes % k == 0) return std::to_string(bytes / k) + "K";
    return std::to_string(bytes);
}

std::string window_hint(const program::DataExtent &extent) {
    if (extent.lowest > extent.highest) return "";
    const format::ImageWindow every = format::every_address;
    const bool whole = format::walked_all(extent.walk.end);
    const std::string where =
        whole ? "its data lie at "
              : "its data before " +
                    place_text(extent.walk.form == format::RecordForm::binary ? Place(extent.walk.consumed)
                                                                              : Place::line(extent.walk.line)) +
                    " lie at ";
    const std::string lie = where + hex_address(extent.lowest, every) + "-" + hex_address(extent.highest, every);
    const std::optional<format::ImageWindow> taking = program::window_taking(extent);
    if (!taking) return lie + ", more than the 64M an image holds, so no --base and --size take them all";
    return lie + ": --base " + hex_address(taking->base, every) + " --size " + size_text(taking->size) + " takes " +
           (whole ? "them" : "those");
}

std::string changes_no_data_byte(const std::string &record_path) {
    return "changes no data byte of " + shown_name(record_path) + "; is it the right image?";
}

// Uses the same three counts as what_would_change below, so the summary of a dry run and that of a
// real one can be compared figure by figure.
std::string what_changed(const format::RecordFindings &findings) {
    return counted(findings.changed_data_bytes, "data byte", "data bytes") + " in " +
           counted(findings.changed_records, "record", "records") + " changed, " +
           counted(findings.wrong_checksums.count, "checksum", "checksums") + " corrected";
}

std::string what_would_change(const format::RecordFindings &findings) {
    return "a real run would change " + counted(findings.changed_data_bytes, "data byte", "data bytes") + " in " +
           counted(findings.changed_records, "record", "records") + " and correct " +
           counted(findings.wrong_checksums.count, "checksum", "checksums");
}

} // namespace report
