/*
 * Makes the working copy, or for a dry run only checks its name against the inputs.
 */
#include "remint/copy_step.hpp"

#include "report/run_notes.hpp"

namespace remint {

WorkingCopy take_working_copy(program::FileSystem &files, program::File &original, const std::string &image_path,
                              const std::string &name, bool dry_run) {
    if (!dry_run) {
        try {
            return make_working_copy(files, original, image_path, name);
        } catch (program::ErrorStop &stop) {
            // Only a failure to open or create the copy gains the hint; other stops pass
            // unchanged.
            if (stop.role == program::Role::working_copy &&
                (stop.operation == program::Operation::open || stop.operation == program::Operation::create))
                stop.reason += report::write_elsewhere_with_o();
            // Rethrows the caught object itself, so the added reason survives.
            throw;
        }
    }
    WorkingCopy none;
    if (names_an_input(files, original, image_path, name)) none.refusal = CopyRefusal::input_is_working_copy;
    return none;
}

} // namespace remint
