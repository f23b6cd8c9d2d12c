#pragma once
#include "program/breaks.hpp"
#include "program/file_system.hpp"
#include "program/run_outcome.hpp"
#include "replacement/replacement.hpp"

#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace remint {

struct WorkingCopy {
    // copy_is_an_input, lock_held_elsewhere, not_a_file, standard_stream
    // or backup_is_an_input, with nothing written; none otherwise.
    program::Refusal refusal = program::Refusal::none;
    // Where the copy is written; none for a dry run or a refusal.
    std::unique_ptr<replacement::Replacement> replacement;
    // What the checks found, for a dry run too.
    replacement::Plan plan;
    bool unguarded = false; // the file system gave no lock
    // The earlier copy, read beside the record file so that the end can
    // tell whether it holds other bytes and must be kept: the one that
    // stands at the name under the lock, or a dry run's look at it.
    program::File *earlier = nullptr;
    std::unique_ptr<program::File> looked_at;
};

// `name` as a copy of the record file, not yet written: refused, with
// nothing written, when it is one of the inputs, when another run holds
// it, or when it is no file that a copy can be written into; a name the
// host cannot write is an error stop whose reason points to -o. For a dry
// run, only the checks: nothing is opened for writing and no lock taken.
// Written in place, an earlier copy that differs from the record file is
// kept as NAME~ before the file is cut.
WorkingCopy start_working_copy(program::FileSystem &files, program::Breaks &breaks, program::File &original,
                               const std::string &image_path, const std::string &name, bool dry_run);

struct FinishedCopy {
    program::Refusal refusal = program::Refusal::none; // backup_is_an_input, or none
    std::optional<std::string> kept_as;                // where a dry run would keep the earlier copy
    program::Placed placed;                            // what a real run left at the names
};

// What becomes of the earlier copy once the new one is whole: kept as
// NAME~ when it holds other bytes than the record file's as the walk read
// them (`earlier_differs`). A backup name that is an input refuses the
// copy. For a real run the copy then takes its name, and `tell` hears what
// the names hold.
FinishedCopy finish_working_copy(program::FileSystem &files, WorkingCopy &copy, program::File &original,
                                 const std::string &image_path, const std::string &name, bool earlier_differs,
                                 const std::function<void(const program::Placed &)> &tell);

} // namespace remint
