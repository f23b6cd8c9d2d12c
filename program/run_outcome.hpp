#pragma once
// How a run ended, as facts: what the run's last lines, the --json object
// and the page are made from. report/ words them; nothing that reads a
// run matches its words.
#include "format/text_records.hpp"
#include "program/error_stop.hpp"
#include "program/file_system.hpp"
#include "program/options.hpp"

#include <optional>
#include <string>
#include <utility>

namespace program {

// Why remint's arguments name no record file and image, as facts:
// report/ words them.
struct ArgumentMistake {
    enum class Kind {
        none,
        option, // `option` says which
        no_record_file,
        no_image_file,
        swapped,            // `name`, given first, names an image; `other`, given second, a record file
        record_file_name,   // `name` holds no record file's extension
        image_name,         // `name` holds no image's extension
        set_takes_no_image, // `name` names an image beside --set
    };
    Kind kind = Kind::none;
    OptionMistake option;
    std::string name, other;
};

// Why a run wrote nothing, or stopped short of its end without an error
// stop.
enum class Refusal {
    none,
    usage,                // unmint's options or names leave it nothing to do
    arguments,            // remint's arguments: RunOutcome::arguments says why
    no_fill_chosen,       // the input ended before the prompt had its answer
    not_found,            // a file the arguments name is not there
    image_is_record_file, // unmint's image would take the record file's place
    standard_stream,      // the file to write is where standard output or standard error goes
    set_not_held,         // --set names an address no record holds
    strict,               // --strict, for what the walk found
    copy_is_an_input,
    backup_is_an_input,
    not_a_file,          // the copy's name stands for a device, a pipe or a folder
    lock_held_elsewhere, // another run writes the name
    no_free_backup_name,
    changed_by_another, // another program changed the name during the run
};

// The file a run put in place, and what its name and its backup's then
// hold (replacement/).
struct Written {
    std::string name;
    Placed placed;
};

struct RunOutcome {
    int exit_code = 0;
    Refusal refusal = Refusal::none;
    // The name the refusal is about, where it is about one.
    std::string refused_name;
    ArgumentMistake arguments;
    // How the walk over the record file for the run's result ended, once it
    // did; its findings went to the views (program::ViewSink).
    std::optional<format::FileWalk> walk;
    std::optional<Written> written;
    // The error stop that ended the run: told in its --json object where it
    // made one (`stop_told`), otherwise left for its caller to tell, as a
    // main does.
    std::optional<ErrorStop> stop;
    bool stop_told = false;

    // Ends the run refused, for `why`, about `name`: the exit code of a
    // refusal.
    int refuse(Refusal why, std::string name = {}) {
        refusal = why;
        refused_name = std::move(name);
        return 1;
    }
};

} // namespace program
