/*
 * Tells the user of an error stop and gives the exit code that goes with it. A stop arrives in one
 * of two ways: thrown, where report_early_end sorts it by type, or carried in a run's outcome,
 * where end_of_run looks for it. Both pass it to the same helper, which writes the runtime error
 * line, then the note with its reason, then advice on a refused write if there is some. The other
 * functions only compose texts and write nothing to the screen.
 */
#include "report/stop_report.hpp"

#include "program/names.hpp"
#include "report/findings_report.hpp"
#include "report/run_notes.hpp"

#include <cstdio>
#include <new>

namespace report {

using program::code::out_of_memory;

namespace {

int report(const program::ErrorStop &stop, program::Screen &screen,
           program::WriteRefusal (*refusal_of)(const program::ErrorStop &)) {
    char line[64];
    // The longest values, an int of 11 characters and two numbers of eight hex digits, make 47
    // characters, so the 64 bytes hold the line uncut and length stays within them.
    const int length = std::snprintf(line, sizeof line, "Runtime error %03d at %04X:%04X.", stop.code,
                                     static_cast<unsigned>(stop.role), static_cast<unsigned>(stop.operation));
    // Written from a buffer of its own: a stop for want of memory is told too.
    screen.stop_line(std::string_view(line, static_cast<std::size_t>(length)));
    screen.note(program::NoteId::error_stop, stop.subject, stop.reason);
    // refusal_of may be null, and then no advice is sought; an empty advice, as for
    // WriteRefusal::none, adds no note.
    if (refusal_of)
        if (const std::string advice = write_refusal_advice(refusal_of(stop)); !advice.empty())
            screen.note(program::NoteId::read_only, stop.subject, advice);
    return stop.code;
}

} // namespace

std::string reserved_for_device(const std::string &device) {
    return "Windows keeps this name for the device " + program::shown_name(device) +
           ", so it names no file; rename the file";
}

std::string write_refusal_advice(program::WriteRefusal refusal) {
    switch (refusal) {
    case program::WriteRefusal::none: return "";
    case program::WriteRefusal::read_only_file:
        return "read-only; clear Read-only in its Properties, or copy the files into a folder of your own, then "
               "drop them again";
    case program::WriteRefusal::read_only_folder:
        return "its folder may not be written; copy the files into a folder of your own, then drop them again";
    }
    return "";
}

std::string error_stop_at(const program::ErrorStop &stop) {
    char at[16];
    std::snprintf(at, sizeof at, "%04X:%04X", static_cast<unsigned>(stop.role),
                  static_cast<unsigned>(stop.operation));
    return at;
}

std::string error_stop_line(const program::ErrorStop &stop) {
    char code[8];
    std::snprintf(code, sizeof code, "%03d", stop.code);
    return "Runtime error " + std::string(code) + " at " + error_stop_at(stop) + ".";
}

std::string holds_fewer_bytes(std::uint64_t size, std::size_t wanted) {
    // wanted must be larger than size, or the unsigned subtraction wraps. With 65000 of 65536
    // bytes the text says "536 fewer than 65536".
    return "holds only " + std::to_string(size) + " bytes, " + std::to_string(wanted - size) + " fewer than " +
           std::to_string(wanted);
}

std::string holds_fewer_bytes_deleted(std::uint64_t size, std::size_t wanted, const std::string &record_path,
                                      std::uint32_t earliest, std::uint32_t from,
                                      const format::ImageWindow &window) {
    const std::uint64_t lacking = wanted - size;
    return holds_fewer_bytes(size, wanted) + ", and from " + hex_address(from, window) + " on the bytes of " +
           program::shown_name(record_path) + " moved down by " + counted(lacking, "place", "places") + "; were " +
           counted(lacking, "byte", "bytes") + " deleted " + where_moved(earliest, from, window) + "?";
}

int report_early_end(std::exception_ptr end, program::Screen &screen, int (*end_by_break)(int signal_number),
                     program::WriteRefusal (*refusal_of)(const program::ErrorStop &stop)) {
    // Rethrowing brings back the exception's type for the handlers. end must not be null, and an
    // exception of a type not caught here leaves this function.
    try {
        std::rethrow_exception(end);
    } catch (const program::ErrorStop &stop) {
        return report(stop, screen, refusal_of);
    } catch (const std::bad_alloc &) {
        // Memory ran out, so no write was refused: nullptr leaves the advice out.
        return report({out_of_memory, program::Role::memory, program::Operation::allocate, "", "Out of memory"},
                      screen, nullptr);
    } catch (const program::BreakRequest &request) {
        return end_by_break(request.signal_number);
    }
}

int end_of_run(const program::RunOutcome &outcome, program::Screen &screen,
               program::WriteRefusal (*refusal_of)(const program::ErrorStop &stop)) {
    // A stop already told is not told again; the run's own exit code is returned.
    if (outcome.stop && !outcome.stop_told) return report(*outcome.stop, screen, refusal_of);
    return outcome.exit_code;
}

} // namespace report
