#pragma once
// What the programs print, built from their line end, so that a build whose
// programs end lines otherwise (CR LF for Windows) expects the same lines.
#include "tests/support/test_config.hpp"

#include <string>
#include <vector>

namespace test_support {

using Lines = std::vector<std::string>;

inline Lines operator+(Lines first, const Lines &then) {
    first.insert(first.end(), then.begin(), then.end());
    return first;
}

// One line as the programs write it.
inline std::string line(const std::string &text) { return text + config::program_line_end; }

// Lines as the programs write them.
inline std::string text(const Lines &lines) {
    std::string out;
    for (const auto &each : lines) out += line(each);
    return out;
}

// The line a program writes to standard error: "unmint: what".
inline std::string complaint(const std::string &program, const std::string &what) {
    return line(program + ": " + what);
}

// "Runtime error 002 at 0001:0001." and its line end.
inline std::string runtime_error(const std::string &code, const std::string &where) {
    return line("Runtime error " + code + " at " + where + ".");
}

// The host's own words for why a call failed, where they end a complaint:
// strerror's from POSIX programs. Windows programs give FormatMessage's,
// worded differently by each Windows version, language and Wine, so for
// them this mark stands in and with_host_reasons takes any words there.
const std::string host_reason_mark = "<the host's reason>";

inline std::string host_reason(const std::string &posix_text) {
    return config::windows_programs ? host_reason_mark : posix_text;
}

// `expected` with each host_reason_mark replaced by the words `found` has
// there, up to the end of their line; `expected` as it is when `found`
// differs elsewhere, so that a comparison still fails and shows the mark.
inline std::string with_host_reasons(const std::string &expected, const std::string &found) {
    std::string result;
    std::size_t from = 0;
    for (;;) {
        const std::size_t mark = expected.find(host_reason_mark, from);
        const std::string piece = expected.substr(from, mark == std::string::npos ? mark : mark - from);
        if (found.compare(result.size(), piece.size(), piece) != 0) return expected;
        result += piece;
        if (mark == std::string::npos) return result;
        const std::size_t reason_end = found.find_first_of("\r\n", result.size());
        if (reason_end == std::string::npos || reason_end == result.size()) return expected;
        result += found.substr(result.size(), reason_end - result.size());
        from = mark + host_reason_mark.size();
    }
}

// ---------------------------------------------------------------- unmint

const std::string unmint_banner =
    text({"unmint - record file to image extractor", "The Best Convertional Program *.sb7 to *.bin"});
const std::string unmint_usage = unmint_banner + line("Usage: unmint.exe <*.sb7 file>");
const std::string unmint_prompt = unmint_banner + text({"Input : 1 - 00", "        2 - FF", "        Q - Quit"});
// After the prompt, once a fill byte is chosen.
const std::string unmint_wait = line("Please wait !!! ");
const std::string unmint_rejected = line("Error in sourse file");

// unmint's closing note once it has written `image_name`.
inline std::string unmint_written(const std::string &image_name, std::size_t data_records, unsigned fill) {
    const char *digits = "0123456789ABCDEF";
    return complaint("unmint", image_name + ": written: the data of " + std::to_string(data_records) +
                                   (data_records == 1 ? " data record, 0x" : " data records, 0x") +
                                   digits[fill >> 4] + digits[fill & 0xF] + " wherever none reaches");
}

// unmint's note that the image it replaced, which held edits, is `backup`.
inline std::string unmint_kept(const std::string &image_name, const std::string &record_name,
                               const std::string &backup) {
    return complaint("unmint", image_name + ": holds bytes that " + record_name +
                                   " gives with neither fill, so it is kept as " + backup);
}

inline std::string unmint_same_file(const std::string &image_name) {
    return line("The image name " + image_name + " is the record file itself! Nothing written.");
}

// ---------------------------------------------------------------- remint

const Lines remint_banner = {"This program is remint updater.",
                             "",
                             "Writes an edited 128 KiB image back into a copy of its record file,",
                             "updated.sb7, changing only data bytes and checksums.",
                             "See remint --help for the options, such as -n to try a run first.",
                             "Teamwork... zizadi! ;-)"};

// remint's note that the copy it replaced is `backup`.
inline std::string remint_kept(const std::string &copy_name, const std::string &record_name,
                               const std::string &backup) {
    return complaint("remint", copy_name + ": the earlier copy, which differs from " + record_name +
                                   ", is kept as " + backup);
}

const Lines remint_abort = {"", "Update process aborted!", "", "File not found or sintax error! ",
                            "Use cmd like: remint.exe original.sb7 modified.bin"};

// The listing of the files found, up to the start of the update.
inline Lines remint_listing(const std::string &record_name, const std::string &image_name) {
    return {"All files found:", " " + record_name, " " + image_name, "", "Update process initiated ...... wait"};
}

const Lines remint_complete = {"", "Update process complete!"};
const Lines remint_internal_error = {"", "Internal error! Decode process aborted!"};
const Lines remint_same_file = {"updated.sb7 is one of the input files! Nothing written."};

} // namespace test_support
