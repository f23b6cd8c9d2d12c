#include "remint/working_copy.hpp"

#include "program/names.hpp"
#include "report/run_notes.hpp"

namespace remint {

using program::NameKind;
using program::Role;

namespace {

bool names_an_input(program::FileSystem &files, const program::File &original, const std::string &image_path,
                    const std::string &name) {
    return files.same_file(name, original.name()) || files.same_file(name, image_path);
}

// The checks a dry run makes as a real one does, before anything is opened
// for writing. A name that cannot be looked up is left for the host's own
// checks to explain.
program::Refusal refusal_of_name(program::FileSystem &files, const program::File &original,
                                 const std::string &image_path, const std::string &name) {
    if (names_an_input(files, original, image_path, name)) return program::Refusal::copy_is_an_input;
    if (files.kind_of(name) == NameKind::other) return program::Refusal::not_a_file;
    if (files.is_standard_stream(name)) return program::Refusal::standard_stream;
    return program::Refusal::none;
}

// A failure on the copy's name gets the hint that -o names another.
template <class Step> auto pointing_to_o(Step &&step) {
    try {
        return step();
    } catch (program::ErrorStop &stop) {
        if (stop.role == Role::working_copy &&
            (stop.operation == program::Operation::open || stop.operation == program::Operation::create ||
             stop.operation == program::Operation::put_in_place))
            stop.reason += report::write_elsewhere_with_o();
        throw;
    }
}

WorkingCopy refused(program::Refusal refusal) {
    WorkingCopy copy;
    copy.refusal = refusal;
    return copy;
}

} // namespace

WorkingCopy start_working_copy(program::FileSystem &files, program::Breaks &breaks, program::File &original,
                               const std::string &image_path, const std::string &name, bool dry_run) {
    if (const program::Refusal refusal = refusal_of_name(files, original, image_path, name);
        refusal != program::Refusal::none)
        return refused(refusal);
    WorkingCopy copy;
    if (dry_run) {
        copy.plan = pointing_to_o(
            [&] { return replacement::plan(files, name, Role::working_copy, program::Replaced::file); });
        if (files.kind_of(name) == NameKind::regular_file)
            copy.looked_at = files.open_existing(name, Role::working_copy);
        copy.earlier = copy.looked_at.get();
        return copy;
    }
    replacement::Started start =
        pointing_to_o([&] { return replacement::start(files, breaks, name, Role::working_copy); });
    switch (start.lock) {
    case program::LockResult::held_elsewhere: return refused(program::Refusal::lock_held_elsewhere);
    case program::LockResult::not_supported: copy.unguarded = true; break;
    case program::LockResult::held: break;
    }
    copy.replacement = std::move(start.replacement);
    copy.plan = copy.replacement->planned();
    program::File *earlier = copy.replacement->earlier();
    if (copy.plan.placement == program::Placement::beside) {
        copy.earlier = earlier;
        return copy;
    }
    // Written over in place, the earlier copy is judged and kept first.
    if (earlier && earlier->size() > 0 && !program::same_contents(*earlier, original)) {
        const std::string backup = program::backup_name(name);
        if (names_an_input(files, original, image_path, backup))
            return refused(program::Refusal::backup_is_an_input);
        pointing_to_o([&] { copy.replacement->keep_earlier_as(backup); });
    }
    copy.replacement->writer();
    return copy;
}

FinishedCopy finish_working_copy(program::FileSystem &files, WorkingCopy &copy, program::File &original,
                                 const std::string &image_path, const std::string &name, bool earlier_differs,
                                 const std::function<void(const program::Placed &)> &tell) {
    FinishedCopy finished;
    // One generation: an earlier copy with other bytes than the record
    // file, most likely an earlier result, goes to NAME~; an empty one
    // holds nothing to keep.
    if (copy.earlier && copy.earlier->size() > 0 && earlier_differs) {
        const std::string backup = program::backup_name(name);
        if (names_an_input(files, original, image_path, backup)) {
            finished.refusal = program::Refusal::backup_is_an_input;
            return finished;
        }
        // Where the backup cannot go, the run stops as it would have before
        // writing, a dry run as well.
        if (copy.replacement) {
            pointing_to_o([&] { copy.replacement->keep_earlier_as(backup); });
        } else {
            pointing_to_o([&] { replacement::plan(files, backup, Role::working_copy, program::Replaced::backup); });
            finished.kept_as = backup;
        }
    }
    copy.earlier = nullptr;
    copy.looked_at.reset();
    if (copy.replacement) finished.placed = pointing_to_o([&] { return copy.replacement->put_in_place(tell); });
    return finished;
}

} // namespace remint
