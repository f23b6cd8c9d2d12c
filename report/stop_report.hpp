#pragma once
// How a run that ended early says so: the error stop's two lines, and the
// reasons of the stops that come from a check of the programs' or the
// host's own rather than from a failed system call (whose reason is the
// system's text).
#include "format/record_format.hpp"
#include "program/error_stop.hpp"
#include "program/run_outcome.hpp"
#include "program/screen.hpp"

#include <cstddef>
#include <cstdint>
#include <exception>
#include <string>

namespace report {

// A name that opens but is no file to read or write: a folder, or a FIFO,
// socket or pipe.
constexpr const char *is_a_directory = "Is a directory";
constexpr const char *not_a_regular_file = "Not a regular file";
// A symbolic link whose target is not there: writing through it would
// make a file wherever it points.
constexpr const char *link_leads_nowhere = "is a link that leads to no file";
// After the system's reason where another program holds the file open,
// as an editor holds the image it shows: Windows lets no file that is
// open elsewhere be replaced.
constexpr const char *close_the_holder = "; close the program that holds it open, then run again";
// A name the host keeps for its device `device`, whatever the folder or
// the extension: no file can be opened by it.
std::string reserved_for_device(const std::string &device);
// What to do about a write the host refused, for someone who drops files
// on the programs; empty when there is nothing to say.
std::string write_refusal_advice(program::WriteRefusal refusal);
// A write that the system took without writing a byte.
constexpr const char *nothing_could_be_written = "Nothing could be written";
// An image file shorter than the image, and one whose bytes are the
// record file's moved down, from `from` on, by the bytes it lacks, which
// went out at an address from `earliest` to `from`.
std::string holds_fewer_bytes(std::uint64_t size, std::size_t wanted);
std::string holds_fewer_bytes_deleted(std::uint64_t size, std::size_t wanted, const std::string &record_path,
                                      std::uint32_t earliest, std::uint32_t from,
                                      const format::ImageWindow &window = {});

// The error stop's line on standard output, "Runtime error 002 at
// 0001:0001.", and its location alone, "0001:0001".
std::string error_stop_line(const program::ErrorStop &stop);
std::string error_stop_at(const program::ErrorStop &stop);

// What main does with whatever ended the program with no outcome of a
// run: a break, or a stop met outside the run. The error stop's two lines
// on `screen`, with the advice for what `refusal_of` (the host's) tells of
// a refused write after them; 203 for memory that could not be had; and
// for a break whatever `end_by_break` makes of its signal. Returns the
// exit code.
int report_early_end(std::exception_ptr end, program::Screen &screen, int (*end_by_break)(int signal_number),
                     program::WriteRefusal (*refusal_of)(const program::ErrorStop &stop) = nullptr);

// The exit code of a run that ended in `outcome`, once the error stop it
// left to its caller, if any, is told on `screen` as report_early_end
// tells it.
int end_of_run(const program::RunOutcome &outcome, program::Screen &screen,
               program::WriteRefusal (*refusal_of)(const program::ErrorStop &stop) = nullptr);

} // namespace report
