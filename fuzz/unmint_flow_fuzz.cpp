// Fuzzes unmint's whole run, arguments through exit code, over the host in
// memory. Input: one byte choosing the arguments (bits 0-3), an image left
// from an earlier run (bit 4), --strict (bit 5) and the keys pressed at the
// prompt (bits 6-7), then the record bytes.
#include "fuzz/fuzz_support.hpp"
#include "host/memory_host.hpp"
#include "program/options.hpp"
#include "tests/support/record_model.hpp"
#include "tests/support/scripted_source.hpp"
#include "tests/support/text_model.hpp"
#include "unmint/run_unmint.hpp"
#include "unmint/screen_texts.hpp"

#include <algorithm>
#include <cstdio>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace {

using format::WalkEnd;
using fuzz::Bytes;

enum class Reach {
    help,  // the help text and nothing else
    usage, // the usage line after the banner
    run,   // as far as the records allow
};

// One way of calling unmint, and what it must make of it.
struct Call {
    std::vector<std::string> arguments;
    Reach reach;
    std::string record_file;          // where the records lie in the folder
    std::optional<std::uint8_t> fill; // from --fill; none: the prompt asks
    std::string image_file;           // where the image must go
    std::string mistake = "";         // what the one note before the usage line holds, if there is one
    // What standard error says of the names before the records are read.
    std::vector<std::string> naming_notes = {};
};

const Call calls[16] = {
    {{"rom.sb7"}, Reach::run, "rom.sb7", std::nullopt, "rom.bin"},
    {{"--fill", "00", "rom.sb7"}, Reach::run, "rom.sb7", 0x00, "rom.bin"},
    {{"--fill", "FF", "rom.sb7"}, Reach::run, "rom.sb7", 0xFF, "rom.bin"},
    {{"--fill", "0xff", "rom.sb7"}, Reach::run, "rom.sb7", 0xFF, "rom.bin"},
    {{"--fill", "0X00", "-o", "out.bin", "rom.sb7"}, Reach::run, "rom.sb7", 0x00, "out.bin"},
    {{"-o", "out.bin", "rom.sb7"}, Reach::run, "rom.sb7", std::nullopt, "out.bin"},
    {{"--fill", "7F", "rom.sb7"}, Reach::usage, "rom.sb7", std::nullopt, "", "--fill takes 00 or FF, not 7F"},
    {{"rom.sb7", "other.sb7"}, Reach::usage, "rom.sb7", std::nullopt, "", "got 2 names, but takes one record file"},
    // The record file is missing: the folder holds only rom.sb7.
    {{"none.sb7"}, Reach::run, "rom.sb7", std::nullopt, "none.bin"},
    // A record file named like its image, by its own name or by -o.
    {{"--fill", "FF", "rom.bin"},
     Reach::run,
     "rom.bin",
     0xFF,
     "rom.bin",
     "",
     {"rom.bin: unmint would write its image over this file; to write an edited image back, drop it together with "
      "its record file on remint"}},
    {{"--fill", "00", "-o", "rom.sb7", "rom.sb7"}, Reach::run, "rom.sb7", 0x00, "rom.sb7"},
    {{"ROM"}, Reach::run, "ROM", std::nullopt, "ROM.bin"},
    {{"--fill", "ff", "sub/rom.x.sb7"},
     Reach::run,
     "sub/rom.x.sb7",
     0xFF,
     "sub/rom.bin",
     "",
     {"sub/rom.x.sb7: the image is rom.bin, named up to the first \".\""}},
    {{"--", "-rom.sb7"}, Reach::run, "-rom.sb7", std::nullopt, "-rom.bin"},
    {{"--fill"}, Reach::usage, "rom.sb7", std::nullopt, "", "--fill"},
    {{"--help"}, Reach::help, "rom.sb7", std::nullopt, ""},
};

// The keys pressed at the prompt, and the fill byte they choose; none for
// Q (quit) and for the end of input.
struct Keys {
    const char *keys;
    std::optional<std::uint8_t> fill;
    bool quit;
};

const Keys key_scripts[4] = {
    {"2", 0xFF, false}, {"x1", 0x00, false}, {"aQ", std::nullopt, true}, {"", std::nullopt, false}};

template <std::size_t n> std::string lines_of(const std::string_view (&lines)[n]) {
    std::string out;
    for (const std::string_view line : lines) out += std::string(line) + host::line_end;
    return out;
}

std::string line(std::string_view text) { return std::string(text) + host::line_end; }

bool ends_with(const std::string &text, const std::string &end) {
    return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

std::string hex_byte(std::uint8_t value) {
    char text[8];
    std::snprintf(text, sizeof text, "0x%02X", value);
    return text;
}

// "0x00002C": a byte's offset in the record file, as the notes name it.
std::string hex_offset(std::size_t offset) {
    char text[24];
    std::snprintf(text, sizeof text, "0x%06zX", offset);
    return text;
}

// The standard-error notes of a run that reads the records, from the
// reference model, up to the point where an image is written or not.
std::vector<std::string> source_notes(const test_support::ModelFindings &found, const std::string &record_file) {
    if (found.wrong_checksums == 0) return {};
    const std::size_t n = found.wrong_checksums;
    // The offsets of the next records, up to eight listed in all.
    std::string later;
    for (std::size_t i = 1; i < n && i < 8; ++i)
        later += (i == 1 ? (n == 2 ? ", then at offset " : ", then at offsets ") : ", ") +
                 hex_offset(found.wrong_offsets[i]);
    if (n > 8) later += " and " + std::to_string(n - 8) + " more";
    return {record_file + ": " + std::to_string(n) + (n == 1 ? " data record has" : " data records have") +
            " a wrong checksum, the first at offset " + hex_offset(found.first_wrong_offset) + " (found " +
            hex_byte(found.first_wrong_found) + ", expected " + hex_byte(found.first_wrong_expected) + ")" + later +
            "; the image holds the record's bytes as they stand"};
}

// The same for a text file, whose findings name lines.
std::vector<std::string> text_source_notes(const test_support::TextModel &model, const std::string &record_file) {
    std::vector<const test_support::TextModelLine *> wrong;
    for (const test_support::TextModelLine &line : model.data_lines)
        if (line.checksum != line.expected) wrong.push_back(&line);
    if (wrong.empty()) return {};
    const std::size_t n = wrong.size();
    std::string later;
    for (std::size_t i = 1; i < n && i < 8; ++i)
        later +=
            (i == 1 ? (n == 2 ? ", then at line " : ", then at lines ") : ", ") + std::to_string(wrong[i]->number);
    if (n > 8) later += " and " + std::to_string(n - 8) + " more";
    return {record_file + ": " + std::to_string(n) + (n == 1 ? " data record has" : " data records have") +
            " a wrong checksum, the first at line " + std::to_string(wrong[0]->number) + " (found " +
            hex_byte(wrong[0]->checksum) + ", expected " + hex_byte(wrong[0]->expected) + ")" + later +
            "; the image holds the record's bytes as they stand"};
}

// The notes as the model has them, where one that ends "its line N is"
// stands for that line with the reason after it.
bool notes_match(const std::vector<std::string> &notes, const std::vector<std::string> &model) {
    if (notes.size() != model.size()) return false;
    for (std::size_t i = 0; i < notes.size(); ++i)
        if (notes[i] != model[i] &&
            !(ends_with(model[i], " is") && model[i].find(" file does, but its line ") != std::string::npos &&
              notes[i].rfind(model[i] + " ", 0) == 0) &&
            !(ends_with(model[i], ": its data ") && notes[i].rfind(model[i], 0) == 0))
            return false;
    return true;
}

// Whether the walk stopped at a data record with data past the image,
// and if so whether data lie among the 32-bit addresses (the records
// before it, or the bytes of its own that the file holds): then the run
// says where.
std::optional<bool> outside_with_data(const Bytes &records, const test_support::ModelWalk &walk) {
    const std::size_t at = walk.stop;
    if (walk.end != WalkEnd::rejected || records.size() < at + 7 || records[at] != 'S' || records[at + 1] != 'B' ||
        records[at + 2] <= 5)
        return std::nullopt;
    const std::uint64_t address = std::uint64_t{records[at + 3]} << 24 | std::uint64_t{records[at + 4]} << 16 |
                                  std::uint64_t{records[at + 5]} << 8 | records[at + 6];
    const std::uint64_t end = address + records[at + 2] - 5u;
    if (end <= test_support::image_bytes) return std::nullopt;
    return (end <= std::uint64_t{1} << 32 && records.size() > at + 7) ||
           std::any_of(walk.records.begin(), walk.records.end(),
                       [](const test_support::ModelRecord &record) { return record.data_present > 0; });
}

// What the walk's end adds to the notes once the image is written.
void add_end_notes(std::vector<std::string> &notes, const Bytes &records, const test_support::ModelWalk &walk,
                   const Call &call, std::uint8_t fill) {
    const std::string stop = hex_offset(walk.stop);
    const bool ends_well = format::walked_all(walk.end);
    if (walk.records.empty() && ends_well)
        notes.push_back(call.record_file + ": holds no data record; the image is fill only");
    // A lone last byte is no record; a lone mark is a record cut after it.
    const bool last_byte = walk.stop + 1 == records.size();
    if (walk.end == WalkEnd::rejected) {
        notes.push_back(call.record_file +
                        (last_byte ? ": the file ends with a byte at offset " + stop + " that starts no record"
                                   : ": no valid record at offset " + stop));
        // A binary file that starts as a text line does, past any blank
        // lines: why that line is none.
        std::size_t first = 0, number = 1;
        for (;; ++number) {
            if (first < records.size() && records[first] == '\n')
                first += 1;
            else if (first + 1 < records.size() && records[first] == '\r' && records[first + 1] == '\n')
                first += 2;
            else
                break;
        }
        const auto starts_as_text = [](const std::uint8_t *line, std::size_t rest, char mark) {
            return (rest >= 2 && line[0] == mark && line[1] >= '0' && line[1] <= '9') ||
                   (mark == 'S' && rest > 0 && line[0] == ':');
        };
        const auto as_text = [&](const std::uint8_t *line, const std::string &opening, std::size_t at_line) {
            const bool hex = line[0] == ':';
            notes.push_back(
                call.record_file + ": starts with " + opening + "\"" +
                (hex ? std::string(":")
                     : std::string(1, static_cast<char>(line[0])) + std::string(1, static_cast<char>(line[1]))) +
                "\" as a text " + (hex ? "Intel HEX" : "S-record") + " file does, but its line " +
                std::to_string(at_line) + " is");
        };
        const std::size_t rest = records.size() - first;
        const std::uint8_t *line = records.data() + first;
        // A UTF-8 byte-order mark at the first line's start, and a
        // lower-case "s", are told too.
        const bool byte_order_mark = rest >= 3 && line[0] == 0xEF && line[1] == 0xBB && line[2] == 0xBF &&
                                     starts_as_text(line + 3, rest - 3, 'S');
        if (walk.stop == 0 && byte_order_mark)
            as_text(line + 3, "a UTF-8 byte-order mark, then ", number);
        else if (walk.stop == 0 && (starts_as_text(line, rest, 'S') || starts_as_text(line, rest, 's')))
            as_text(line, "", number);
        // A data record outside the image: where the file's data lie,
        // checked by its start, where any do among the 32-bit addresses.
        if (const std::optional<bool> some_data = outside_with_data(records, walk))
            if (*some_data) notes.push_back(call.record_file + ": its data ");
        notes.push_back(call.image_file + ": holds only the records before offset " + stop);
    }
    if (walk.end == WalkEnd::cut)
        notes.push_back(call.image_file + (last_byte ? ": holds only the records before offset " + stop
                                                     : ": holds the records before offset " + stop +
                                                           " and the data of the one there up to the cut"));
    if (ends_well)
        notes.push_back(call.image_file + ": written: the data of " + std::to_string(walk.records.size()) +
                        (walk.records.size() == 1 ? " data record, " : " data records, ") + hex_byte(fill) +
                        " wherever none reaches");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    fuzz::InputReader input(data, size);
    const unsigned choice = input.take(1);
    const Bytes records = input.rest();
    const Call &call = calls[choice & 15];
    const bool old_image = (choice & 0x10) != 0 && call.image_file != call.record_file && !call.image_file.empty();
    const bool strict = (choice & 0x20) != 0;
    const Keys &keys = key_scripts[choice >> 6 & 3];

    std::vector<std::string> arguments = call.arguments;
    if (strict) arguments.insert(arguments.begin(), "--strict");
    host::MemoryFileSystem folder;
    folder.put(call.record_file, records);
    const Bytes old = {'o', 'l', 'd'};
    if (old_image) folder.put(call.image_file, old);
    std::map<std::string, Bytes> folder_before;
    for (const auto &[name, bytes] : folder.files) folder_before[name] = *bytes;

    host::MemoryScreen screen;
    host::MemoryBreaks breaks;
    const program::RunOutcome outcome = unmint::run_unmint(
        arguments, folder, screen, breaks, [&] { return std::make_unique<test_support::ScriptedKeys>(keys.keys); });
    const int code = outcome.exit_code;
    const std::optional<program::ErrorStop> &stop = outcome.stop;
    // The record file is never written, whatever happens.
    FUZZ_REQUIRE(*folder.find(call.record_file) == records);
    // Nothing but the image may appear or change, and the backup of an
    // earlier image, which holds what the user made of it.
    const std::string backup = call.image_file + "~";
    const auto unchanged_but_the_image = [&] {
        for (const auto &[name, bytes] : folder.files)
            if (name != call.image_file && (folder_before.count(name) == 0 || folder_before.at(name) != *bytes) &&
                !(old_image && name == backup && *bytes == old))
                return false;
        return folder.files.size() <= folder_before.size() + 2;
    };
    FUZZ_REQUIRE(unchanged_but_the_image());
    const auto image_as_before = [&] {
        const Bytes *image = folder.find(call.image_file);
        if (folder.find(backup) != nullptr) return false;
        return old_image ? image && *image == old : image == nullptr || call.image_file == call.record_file;
    };

    if (call.reach == Reach::help) {
        FUZZ_REQUIRE(!stop && code == 0);
        std::string help = lines_of(unmint::text::help_head);
        for (const std::string &option : program::option_help_lines(program::Program::unmint)) help += line(option);
        FUZZ_REQUIRE(screen.output == help + lines_of(unmint::text::help_tail));
        FUZZ_REQUIRE(screen.notes.empty() && folder.files.size() == folder_before.size());
        return 0;
    }
    std::string output = lines_of(unmint::text::banner);
    if (call.reach == Reach::usage) {
        FUZZ_REQUIRE(!stop && code == 1);
        FUZZ_REQUIRE(screen.output == output + line(unmint::text::usage));
        FUZZ_REQUIRE(call.mistake.empty()
                         ? screen.notes.empty()
                         : screen.notes.size() == 1 && screen.notes[0].find(call.mistake) != std::string::npos);
        FUZZ_REQUIRE(image_as_before());
        return 0;
    }

    // Refused before the fill is asked: nothing could be written.
    if (call.image_file == call.record_file) {
        FUZZ_REQUIRE(!stop && code == 1);
        FUZZ_REQUIRE(screen.output ==
                     output + line(std::string(unmint::text::image_is_record_file[0]) + call.image_file +
                                   std::string(unmint::text::image_is_record_file[1])));
        FUZZ_REQUIRE(screen.notes == call.naming_notes && folder.files.size() == folder_before.size());
        return 0;
    }

    std::optional<std::uint8_t> fill = call.fill;
    if (!fill) {
        output += lines_of(unmint::text::fill_prompt);
        if (!keys.fill) {
            FUZZ_REQUIRE(!stop && code == (keys.quit ? 0 : 1));
            FUZZ_REQUIRE(screen.output == output);
            FUZZ_REQUIRE(screen.notes == (keys.quit ? std::vector<std::string>{}
                                                    : std::vector<std::string>{"no fill byte chosen before the end "
                                                                               "of input"}));
            FUZZ_REQUIRE(image_as_before());
            return 0;
        }
        fill = keys.fill;
    }
    output += line(unmint::text::please_wait);

    if (!folder_before.count(call.arguments.back())) {
        FUZZ_REQUIRE(stop && stop->code == program::code::file_not_found &&
                     stop->role == program::Role::record_file);
        FUZZ_REQUIRE(screen.output == output && screen.notes.empty());
        FUZZ_REQUIRE(image_as_before());
        return 0;
    }
    // --strict refuses a record file with warnings: they, its refusal, and
    // nothing written.
    const auto refused_as_strict = [&](std::vector<std::string> notes) {
        notes.push_back("nothing written, as --strict asks");
        FUZZ_REQUIRE(!stop && code == 1);
        FUZZ_REQUIRE(screen.output == output && screen.notes == notes);
        FUZZ_REQUIRE(image_as_before());
        return 0;
    };

    // A text file, by the text model: the image, the notes (a rejected
    // line's reason only by its start) and the end.
    if (const test_support::TextModel text = test_support::model_text(records); text.text) {
        const std::vector<std::string> warnings = text_source_notes(text, call.record_file);
        std::vector<std::string> notes = call.naming_notes;
        notes.insert(notes.end(), warnings.begin(), warnings.end());
        if (strict && !warnings.empty()) return refused_as_strict(notes);
        Bytes image(test_support::image_bytes, *fill);
        test_support::put_text_data(text, image.data());
        const Bytes *written = folder.find(call.image_file);
        FUZZ_REQUIRE(written && *written == image);
        if (old_image)
            notes.push_back(call.image_file + ": holds bytes that " + call.record_file +
                            " gives with neither fill, so it is kept as " + backup);
        const bool rejected = text.end == test_support::TextModel::End::rejected;
        if (text.data_lines.empty() && !rejected)
            notes.push_back(call.record_file + ": holds no data record; the image is fill only");
        const std::string reason_start =
            call.record_file + ": no valid record at line " + std::to_string(text.stop_line) + ": ";
        if (rejected) {
            FUZZ_REQUIRE(screen.notes.size() >= notes.size() + 2);
            FUZZ_REQUIRE(screen.notes[notes.size()].rfind(reason_start, 0) == 0);
            const std::string reason = screen.notes[notes.size()];
            notes.push_back(reason);
            // Data past the image: where the file's data lie follows, by
            // its start; sure where lines before it hold data.
            const bool past = reason.find(" reach past 0x1FFFF, the image's last address") != std::string::npos;
            const bool hinted = screen.notes.size() == notes.size() + 2;
            const bool data_before =
                std::any_of(text.data_lines.begin(), text.data_lines.end(),
                            [](const test_support::TextModelLine &l) { return !l.data.empty(); });
            FUZZ_REQUIRE(hinted ? past : !(past && data_before));
            if (hinted) {
                FUZZ_REQUIRE(screen.notes[notes.size()].rfind(call.record_file + ": its data ", 0) == 0);
                notes.push_back(screen.notes[notes.size()]);
            }
            notes.push_back(call.image_file + ": holds only the records before line " +
                            std::to_string(text.stop_line));
        } else {
            notes.push_back(call.image_file + ": written: the data of " + std::to_string(text.data_lines.size()) +
                            (text.data_lines.size() == 1 ? " data record, " : " data records, ") + hex_byte(*fill) +
                            " wherever none reaches");
        }
        FUZZ_REQUIRE(screen.notes == notes);
        FUZZ_REQUIRE(!stop && code == (rejected ? 1 : 0));
        FUZZ_REQUIRE(screen.output == output + (rejected ? line(unmint::text::source_error) : ""));
        return 0;
    }

    const test_support::ModelWalk walk = test_support::model_walk(records, test_support::WalkRules::unmint);
    const test_support::ModelFindings found =
        test_support::model_findings(records, test_support::WalkRules::unmint);
    const std::vector<std::string> warnings = source_notes(found, call.record_file);
    std::vector<std::string> notes = call.naming_notes;
    notes.insert(notes.end(), warnings.begin(), warnings.end());
    if (strict && !warnings.empty()) return refused_as_strict(notes);

    // The image, byte for byte, whatever the walk met.
    Bytes image(test_support::image_bytes, *fill);
    test_support::put_data(records, walk, image.data());
    const Bytes *written = folder.find(call.image_file);
    FUZZ_REQUIRE(written && *written == image);
    // The earlier image is no extraction of the records with either fill.
    const Bytes *kept = folder.find(backup);
    FUZZ_REQUIRE(old_image ? kept && *kept == old : kept == nullptr);
    if (old_image)
        notes.push_back(call.image_file + ": holds bytes that " + call.record_file +
                        " gives with neither fill, so it is kept as " + backup);

    add_end_notes(notes, records, walk, call, *fill);
    FUZZ_REQUIRE(notes_match(screen.notes, notes));
    switch (walk.end) {
    case WalkEnd::rejected:
        FUZZ_REQUIRE(!stop && code == 1);
        FUZZ_REQUIRE(screen.output == output + line(unmint::text::source_error));
        break;
    case WalkEnd::cut:
        FUZZ_REQUIRE(stop && stop->code == program::code::short_read && stop->role == program::Role::record_file);
        FUZZ_REQUIRE(screen.output == output);
        break;
    default:
        FUZZ_REQUIRE(!stop && code == 0);
        FUZZ_REQUIRE(screen.output == output);
        break;
    }
    return 0;
}
