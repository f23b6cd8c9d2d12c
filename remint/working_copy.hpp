#pragma once
#include "format/text_records.hpp"
#include "program/breaks.hpp"
#include "program/copy_name.hpp"
#include "program/file_system.hpp"
#include "program/name_case.hpp"
#include "replacement/replacement.hpp"

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace remint {

constexpr const char *working_copy_name = REMINT_COPY_NAME;

// The extensions a record file's name may hold, each all in lower or all
// in upper case: the binary form's first, then the text forms'.
constexpr const char *record_extensions[] = {".sb7", ".s19", ".s28", ".s37", ".srec", ".mot", ".hex"};

// Of record_extensions, the one that `argument` holds nearest its end, as
// the host's `rule` reads its case, given in lower case; null when it
// holds none.
const char *record_extension_in(std::string_view argument, program::NameCase rule = program::NameCase::told_apart);

// The copy's name when -o gives none: "updated.sb7" for a binary record
// file, and for a text one "updated" followed by the extension its
// argument holds, in lower case.
std::string working_copy_name_for(std::string_view record_argument, format::RecordForm form,
                                  program::NameCase rule = program::NameCase::told_apart);

enum class CopyRefusal {
    none,
    input_is_working_copy,
    working_copy_in_use,
    not_a_file,
    standard_stream,
    backup_is_an_input,
};

struct WorkingCopy {
    CopyRefusal refusal = CopyRefusal::none;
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
    CopyRefusal refusal = CopyRefusal::none;
    std::optional<std::string> kept_as; // where a dry run would keep the earlier copy
    program::Placed placed;             // what a real run left at the names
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
