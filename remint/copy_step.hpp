#pragma once
#include "remint/working_copy.hpp"

namespace remint {

// The working copy a run writes, or, for a dry run, only the refusal a
// real run would meet first: a copy name that is one of the inputs. A dry
// run opens nothing for writing and takes no lock. A failure on the copy
// itself ends with a reason that points to -o.
WorkingCopy take_working_copy(program::FileSystem &files, program::File &original, const std::string &image_path,
                              const std::string &name, bool dry_run);

} // namespace remint
