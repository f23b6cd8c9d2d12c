/*
 * Gives each kind of note a fixed word for scripts and a mark that tells whether it explains a
 * refusal. Code names a note by its enumerator, and note_row turns that into the row with the word
 * and the mark. The turn is a plain index, so the enum and the table are two halves of one list:
 * the same entries in the same order, with no gaps.
 */
#pragma once
// What each standard-error line is about, as a name a script can match
// where the words may change: the "id" of each warning in --json's object.
// One table; schema/run.schema.json lists the same names, and a test
// holds the two together.
#include <cstddef>
#include <string_view>

namespace program {

// An enumerator's value is its row's position in note_table: usage is 0 and takes the first row,
// not_found is 3 and takes the fourth. An enumerator added, moved or removed here therefore needs
// the same change at the same place in the table, and none may be given a value of its own.
enum class NoteId {
    usage,
    no_fill_chosen,
    ignored_arguments,
    not_found,
    name_in_other_case,
    several_matches,
    strict_refusal,
    lock_held_elsewhere,
    input_is_copy,
    backup_is_an_input,
    not_a_file,
    standard_stream,
    no_free_backup_name,
    no_locks,
    written_in_place,
    image_long,
    wrong_checksums,
    contradictions,
    image_shifted,
    image_of_another_file,
    lost_edits,
    image_unchanged,
    no_data,
    rejected_record,
    window_hint,
    text_first_line,
    incomplete,
    incomplete_in_place,
    left_as_it_was,
    changed_by_another,
    earlier_result_exists,
    backup_kept,
    backup_kept_as_it_was,
    backup_replaced_link,
    set_not_held,
    changed,
    written,
    error_stop,
    image_named_to_first_dot,
    read_only,
};

// Whether a note gives the reason a run refused to go on.
enum class NoteKind { told, refusal };

struct NoteRow {
    // Not read by note_row, which goes by position alone; it shows which enumerator the row stands
    // for, so that a row out of place can be noticed.
    NoteId id;
    // Spelled as the enumerator is, but the compiler does not tie the two: renaming the enumerator
    // leaves this word, which scripts match, as it was.
    std::string_view name;
    // Chosen row by row, since the name does not settle it: changed_by_another is a refusal,
    // error_stop is told.
    NoteKind kind;
};

// In the order of the enum.
constexpr NoteRow note_table[] = {
    {NoteId::usage, "usage", NoteKind::refusal},
    {NoteId::no_fill_chosen, "no_fill_chosen", NoteKind::refusal},
    {NoteId::ignored_arguments, "ignored_arguments", NoteKind::told},
    {NoteId::not_found, "not_found", NoteKind::refusal},
    {NoteId::name_in_other_case, "name_in_other_case", NoteKind::told},
    {NoteId::several_matches, "several_matches", NoteKind::told},
    {NoteId::strict_refusal, "strict_refusal", NoteKind::refusal},
    {NoteId::lock_held_elsewhere, "lock_held_elsewhere", NoteKind::refusal},
    {NoteId::input_is_copy, "input_is_copy", NoteKind::refusal},
    {NoteId::backup_is_an_input, "backup_is_an_input", NoteKind::refusal},
    {NoteId::not_a_file, "not_a_file", NoteKind::refusal},
    {NoteId::standard_stream, "standard_stream", NoteKind::refusal},
    {NoteId::no_free_backup_name, "no_free_backup_name", NoteKind::refusal},
    {NoteId::no_locks, "no_locks", NoteKind::told},
    {NoteId::written_in_place, "written_in_place", NoteKind::told},
    {NoteId::image_long, "image_long", NoteKind::told},
    {NoteId::wrong_checksums, "wrong_checksums", NoteKind::told},
    {NoteId::contradictions, "contradictions", NoteKind::told},
    {NoteId::image_shifted, "image_shifted", NoteKind::told},
    {NoteId::image_of_another_file, "image_of_another_file", NoteKind::told},
    {NoteId::lost_edits, "lost_edits", NoteKind::told},
    {NoteId::image_unchanged, "image_unchanged", NoteKind::told},
    {NoteId::no_data, "no_data", NoteKind::told},
    {NoteId::rejected_record, "rejected_record", NoteKind::told},
    {NoteId::window_hint, "window_hint", NoteKind::told},
    {NoteId::text_first_line, "text_first_line", NoteKind::told},
    {NoteId::incomplete, "incomplete", NoteKind::told},
    {NoteId::incomplete_in_place, "incomplete_in_place", NoteKind::told},
    {NoteId::left_as_it_was, "left_as_it_was", NoteKind::told},
    {NoteId::changed_by_another, "changed_by_another", NoteKind::refusal},
    {NoteId::earlier_result_exists, "earlier_result_exists", NoteKind::told},
    {NoteId::backup_kept, "backup_kept", NoteKind::told},
    {NoteId::backup_kept_as_it_was, "backup_kept_as_it_was", NoteKind::told},
    {NoteId::backup_replaced_link, "backup_replaced_link", NoteKind::told},
    {NoteId::set_not_held, "set_not_held", NoteKind::refusal},
    {NoteId::changed, "changed", NoteKind::told},
    {NoteId::written, "written", NoteKind::told},
    {NoteId::error_stop, "error_stop", NoteKind::told},
    {NoteId::image_named_to_first_dot, "image_named_to_first_dot", NoteKind::told},
    {NoteId::read_only, "read_only", NoteKind::told},
};

// The id's number is used as the index with no bounds check, so `id` must be one of the
// enumerators and each must have its row. The reference is to the constant table itself, so it
// stays valid for the whole run.
constexpr const NoteRow &note_row(NoteId id) { return note_table[static_cast<std::size_t>(id)]; }

} // namespace program
