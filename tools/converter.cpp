/*
 * Carries one conversion from arguments to exit code. run answers help and version, has request_of
 * sort the other arguments, converts the whole input in memory and only then picks the way out:
 * write_beside for a dropped file, write_file for -o, otherwise standard output. Refusals are
 * thrown from wherever they arise and end in run_converter, which turns them into lines on
 * standard error and exit code 1. Both file writers go through a replacement, whose lock result
 * must be looked at before it is used.
 */
#include "tools/converter.hpp"

#include "program/backup.hpp"
#include "program/names.hpp"
#include "program/version.hpp"
#include "replacement/replacement.hpp"
#include "report/refusals.hpp"
#include "report/run_notes.hpp"
#include "report/stop_report.hpp"

#include <memory>
#include <new>
#include <optional>
#include <string_view>

namespace converter {

namespace {

using program::Role;

// Reads blocks of up to 65536 bytes until a read gives 0, so an empty file comes back as an empty
// string and is left to the conversion to judge.
std::string read_file(program::FileSystem &files, const std::string &name) {
    const std::unique_ptr<program::File> file = files.open_existing(name, Role::record_file);
    std::string bytes;
    const std::unique_ptr<std::uint8_t[]> block(new std::uint8_t[1 << 16]);
    while (const std::size_t got = file->read_some(block.get(), 1 << 16))
        bytes.append(reinterpret_cast<const char *>(block.get()), got);
    return bytes;
}

// Whole or not at all: a stop while it is written leaves whatever stood at
// the name as it was.
void write_file(program::FileSystem &files, program::Breaks &breaks, const std::string &name,
                const std::string &bytes) {
    const replacement::Started start = replacement::start(files, breaks, name, Role::working_copy);
    if (start.lock == program::LockResult::held_elsewhere)
        refuse(name, "another run is writing it; nothing written");
    start.replacement->writer().write_all(reinterpret_cast<const std::uint8_t *>(bytes.data()), bytes.size());
    // The callback is empty because a successful -o run reports nothing; only a name that another
    // changed meanwhile is refused.
    if (start.replacement->put_in_place([](const program::Placed &) {}).name ==
        program::NameHolds::changed_by_another)
        refuse(name, report::name_holds(program::NameHolds::changed_by_another));
}

// A dropped file's output, beside it and whole or not at all. An earlier
// file of that name that holds other bytes (an edit, or the input itself)
// is kept first, as NAME~ or the next free NAME.~N~, as unmint keeps an
// edited image; it is judged under the lock.
void write_beside(program::FileSystem &files, program::Breaks &breaks, Streams &streams, const std::string &name,
                  const std::string &bytes, const std::string &input, const Converter &converter) {
    const replacement::Started start = replacement::start(files, breaks, name, Role::working_copy);
    if (start.lock == program::LockResult::held_elsewhere)
        refuse(name, "another run is writing it; nothing written");
    replacement::Replacement &writing = *start.replacement;
    const auto *data = reinterpret_cast<const std::uint8_t *>(bytes.data());
    // An earlier file with the same bytes gets no backup, yet it is still written anew and put in
    // place below.
    if (program::File *earlier = writing.earlier();
        earlier && !program::holds_exactly(*earlier, data, bytes.size())) {
        const std::optional<std::string> backup =
            program::free_backup_name(files, *earlier, name, Role::working_copy);
        // Refused before the first byte is written, so the earlier file stays under its name when
        // no backup name is free.
        if (!backup)
            refuse(name, report::no_free_backup_name(program::backup_name(name), program::numbered_backups));
        writing.keep_earlier_as(*backup);
    }
    writing.writer().write_all(data, bytes.size());
    // The callback only reports. For a name changed by another it stays silent, since the refusal
    // after the call tells of it and a "written" line would be untrue.
    const program::Placed placed = writing.put_in_place([&](const program::Placed &now) {
        if (now.name == program::NameHolds::changed_by_another) return;
        if (now.backup.kind == program::BackupHolds::Kind::earlier)
            streams.note(name, "the earlier file, which holds other bytes, is kept as " +
                                   program::shown_name(now.backup.name));
        streams.note(name, std::string("written: ") + converter.output_form + " of " + program::shown_name(input));
    });
    if (placed.name == program::NameHolds::changed_by_another)
        refuse(name, report::name_holds(program::NameHolds::changed_by_another));
}

// The host's spelling may be empty; without that check an empty argument would count as a request
// for help.
bool asks_for_help(const std::string &argument, program::HostSpellings host) {
    return argument == "-h" || argument == "--help" || (!host.help.empty() && argument == host.help);
}

struct Request {
    std::optional<std::string> output_file;
    std::vector<std::string> inputs;
};

// Sorts arguments without judging how many inputs there are, which run does. "-o out.srec in.sb7"
// gives one output and one input; a repeated -o keeps the last name. An unknown option such as
// "-x" is taken as an input name, as is everything after the first "--", even "-o".
Request request_of(const std::vector<std::string> &arguments) {
    Request request;
    bool options_ended = false;
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        if (!options_ended && arguments[i] == "--") {
            options_ended = true;
        } else if (!options_ended && arguments[i] == "-o") {
            // The next argument is taken as it stands, so "-o --" names a file "--" and does not
            // end the options.
            if (i + 1 == arguments.size() || arguments[i + 1].empty()) refuse("", "-o needs a file name");
            request.output_file = arguments[++i];
        } else {
            request.inputs.push_back(arguments[i]);
        }
    }
    return request;
}

int run(const std::vector<std::string> &arguments, program::FileSystem &files, Streams &streams,
        program::Breaks &breaks, program::HostSpellings host, const StartedOn &started,
        const Converter &converter) {
    // Help and version count only as the first argument; further on, "--help" is an input name.
    if (!arguments.empty() && asks_for_help(arguments[0], host)) {
        streams.line(converter.usage);
        return 0;
    }
    if (!arguments.empty() && (arguments[0] == "-V" || arguments[0] == "--version")) {
        streams.line(std::string(converter.program) + " " UNMINT_REMINT_VERSION);
        return 0;
    }
    const Request request = request_of(arguments);
    if (request.inputs.size() > 1) refuse("", std::string("takes one file; ") + converter.usage);
    // Nothing typed is a record file: a double click, or a prompt without
    // a file or a pipe.
    if (request.inputs.empty() && started.input_is_console) {
        streams.note("", converter.takes_a_file);
        refuse("", converter.usage);
    }
    // A single argument is required as well as a single input: "-- in.sb7" has two arguments, so
    // its output goes to standard output even on a console of its own.
    const bool dropped = started.console_of_its_own && arguments.size() == 1 && request.inputs.size() == 1;
    const std::string name = request.inputs.empty() ? "standard input" : request.inputs[0];
    std::string output, note;
    try {
        // Memory running out here is caught close by so that the refusal can name the input;
        // elsewhere it reaches run_converter, which has no name to give.
        output =
            converter.convert(request.inputs.empty() ? streams.read_input() : read_file(files, name), name, note);
    } catch (const std::bad_alloc &) {
        refuse(name, "too large to convert in memory");
    }
    // Told before the output is written, so it appears even when the writing then fails.
    if (!note.empty()) streams.note(name, note);
    if (dropped)
        write_beside(files, breaks, streams,
                     program::output_name_beside(name, files.file_name_start(name), converter.output_extension),
                     output, name, converter);
    else if (request.output_file)
        write_file(files, breaks, *request.output_file, output);
    else
        streams.write_output(output);
    return 0;
}

} // namespace

void refuse(const std::string &subject, const std::string &reason) { throw Refusal{subject, reason}; }

int run_converter(const std::vector<std::string> &arguments, program::FileSystem &files, Streams &streams,
                  program::Breaks &breaks, program::HostSpellings host, const StartedOn &started,
                  program::WriteRefusal (*refusal_of)(const program::ErrorStop &), const Converter &converter) {
    try {
        return run(arguments, files, streams, breaks, host, started, converter);
    } catch (const Refusal &refusal) {
        streams.note(refusal.subject, refusal.reason);
    } catch (const program::ErrorStop &stop) {
        streams.note(stop.subject, stop.reason);
        // A null refusal_of counts as no known write refusal, and empty advice adds no second
        // line.
        if (const std::string advice =
                report::write_refusal_advice(refusal_of ? refusal_of(stop) : program::WriteRefusal::none);
            !advice.empty())
            streams.note(stop.subject, advice);
    } catch (const std::bad_alloc &) {
        streams.note("", "out of memory");
    }
    return 1;
}

} // namespace converter
