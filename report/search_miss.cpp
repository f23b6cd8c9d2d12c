/*
 * Turns the result of a failed file search into a phrase for the user, filled in with the folder,
 * the system's reason or a similar name where the kind of miss calls for one.
 */
#include "report/search_miss.hpp"

#include "program/names.hpp"
#include "report/stop_report.hpp"

namespace report {

std::string did_you_mean(const std::string &name) { return "did you mean " + program::shown_name(name) + "?"; }

std::string why_not_found(const program::SearchMiss &miss) {
    using Kind = program::SearchMiss::Kind;
    // An empty folder means the search ran in the current one, so the text reads "nothing matches
    // in the current folder".
    const std::string where =
        miss.folder.empty() ? "the current folder" : "the folder " + program::shown_name(miss.folder);
    switch (miss.kind) {
    case Kind::no_name: return "no name given";
    case Kind::folder_not_file: return "names a folder, not a file";
    case Kind::not_ordinary_file: return "names a folder or a device, not an ordinary file";
    case Kind::reserved_for_device: return reserved_for_device(miss.reason);
    case Kind::lookup_failed: return "cannot be looked up: " + miss.reason;
    case Kind::nothing_of_that_name:
        if (!miss.differs_in_case.empty())
            return "nothing of that name in " + where + "; " + did_you_mean(miss.differs_in_case);
        return "nothing of that name in " + where;
    case Kind::folder_unsearchable: return where + " cannot be searched: " + miss.reason;
    case Kind::only_folders_match: return "only folders or devices match";
    case Kind::only_unlisted_match: return "only folders, devices, hidden or system files match";
    case Kind::nothing_matches: return "nothing matches in " + where;
    }
    // Reached only with a value outside the cases above, which gives an empty text.
    return "";
}

} // namespace report
