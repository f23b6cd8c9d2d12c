// Names from outside, as an archive someone else made may hold them: ESC
// sequences that recolour a terminal, set its title or write its
// clipboard, line ends that forge a line, DEL, C1 characters and bytes
// that are not UTF-8, beside a plain and a non-ASCII name. Through unmint,
// remint, --changes, --map, --json and the converters, on every host: no
// stream carries a raw control byte, each name is shown where it is named
// in the form written out below by hand, and the plain names byte for
// byte as ever. Windows names hold no byte below 0x20, and its programs'
// arguments only UTF-8: those names reach a Windows program only as names
// of no file.
#include "tests/support/case_name.hpp"
#include "tests/support/host_rules.hpp"
#include "tests/support/records.hpp"
#include "tests/support/report_lines.hpp"
#include "tests/support/run_program.hpp"
#include "tests/support/screen_text.hpp"
#include "tools/record_generator.hpp"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

namespace {

using namespace test_support;

struct ShownCase {
    const char *name;
    // The record file is `stem` and ".sb7", its image `stem` and ".bin".
    std::string stem;
    // How the programs show a name of `stem` and an extension: this, the
    // extension and "'"; empty where they show it as it is.
    std::string quoted;
    // `stem` in a JSON string, its control characters escaped, U+FFFD for
    // each byte that is not UTF-8.
    std::string json;
};

void PrintTo(const ShownCase &c, std::ostream *out) { *out << c.name; }

const std::string fffd = "\xEF\xBF\xBD";

const ShownCase shown_cases[] = {
    {"plain", "rom", "", "rom"},
    {"non_ascii", "Gr\xC3\xB6\xC3\x9F\xC3\xA9 \xE2\x82\xAC", "", "Gr\xC3\xB6\xC3\x9F\xC3\xA9 \xE2\x82\xAC"},
    {"escape_sequences", "a\x1B[31mRED\x1B[0m", "$'a\\x1B[31mRED\\x1B[0m", "a\\u001b[31mRED\\u001b[0m"},
    {"clipboard_write", "\x1B]52;c;b3duZWQ=\x07x", "$'\\x1B]52;c;b3duZWQ=\\x07x", "\\u001b]52;c;b3duZWQ=\\u0007x"},
    {"forged_lines", "a\nUpdate process complete!\nb", "$'a\\nUpdate process complete!\\nb",
     "a\\u000aUpdate process complete!\\u000ab"},
    {"carriage_return", "ok\rforged", "$'ok\\rforged", "ok\\u000dforged"},
    {"tab", "a\tb", "$'a\\tb", "a\\u0009b"},
    {"delete",
     "a\x7F"
     "b",
     "$'a\\x7Fb", "a\\u007fb"},
    {"c1_csi",
     "a\xC2\x9B"
     "31mRED",
     "$'a\\xC2\\x9B31mRED", "a\\u009b31mRED"},
    {"not_utf8", "r\xE9sum\xE9", "$'r\\xE9sum\\xE9", "r" + fffd + "sum" + fffd},
    {"quote_and_backslash_beside_escape", "it's\\\x1B", "$'it\\'s\\\\\\x1B", "it's\\\\\\u001b"},
};

// The name of `stem` and `extension` as the programs show it.
std::string shown(const ShownCase &c, const std::string &extension) {
    return c.quoted.empty() ? c.stem + extension : c.quoted + extension + "'";
}

// The same for the full name Explorer hands over, inside `folder`: inside
// the quotes a backslash is doubled.
std::string shown_dropped(const ShownCase &c, const TempFolder &folder, const std::string &extension) {
    const std::string path = as_dropped(folder / (c.stem + extension));
    if (c.quoted.empty()) return path;
    std::string doubled;
    for (const char ch : path.substr(0, path.size() - c.stem.size() - extension.size()))
        doubled += ch == '\\' ? std::string("\\\\") : std::string(1, ch);
    return "$'" + doubled + c.quoted.substr(2) + extension + "'";
}

bool valid_utf8(const ShownCase &c) { return c.json.find(fffd) == std::string::npos; }

bool nameable_here(const ShownCase &c) {
    return !config::windows_programs || why_windows_cannot_name(c.stem).empty();
}

// Where `stream` holds a byte that a terminal takes as a command or that
// starts a line of its own, other than the programs' line ends, or bytes
// that are not UTF-8: what and where; empty when it holds none.
std::string raw_control_in(const std::string &stream) {
    const std::string line_end = config::program_line_end;
    const auto at = [&](std::size_t i) { return static_cast<unsigned char>(stream[i]); };
    for (std::size_t i = 0; i < stream.size();) {
        if (stream.compare(i, line_end.size(), line_end) == 0) {
            i += line_end.size();
            continue;
        }
        const unsigned byte = at(i);
        if (byte < 0x20 || byte == 0x7F) return "control byte " + std::to_string(byte) + " at " + std::to_string(i);
        // The lead byte's sequence length and its second byte's range.
        std::size_t length = 1;
        unsigned low = 0x80, high = 0xBF;
        if (byte >= 0xC2 && byte <= 0xDF) length = 2, low = byte == 0xC2 ? 0xA0 : 0x80; // C1 is U+0080 to U+009F
        if (byte >= 0xE0 && byte <= 0xEF)
            length = 3, low = byte == 0xE0 ? 0xA0 : 0x80, high = byte == 0xED ? 0x9F : 0xBF;
        if (byte >= 0xF0 && byte <= 0xF4)
            length = 4, low = byte == 0xF0 ? 0x90 : 0x80, high = byte == 0xF4 ? 0x8F : 0xBF;
        const bool lead_ok = byte < 0x80 || length > 1;
        bool valid = lead_ok && i + length <= stream.size();
        for (std::size_t k = 1; valid && k < length; ++k)
            valid = k == 1 ? at(i + k) >= low && at(i + k) <= high : at(i + k) >= 0x80 && at(i + k) <= 0xBF;
        if (!valid) return "a C1 character or no UTF-8 at " + std::to_string(i);
        i += length;
    }
    return "";
}

void expect_clean(const Outcome &outcome) {
    EXPECT_EQ(raw_control_in(outcome.output), "") << outcome.output;
    EXPECT_EQ(raw_control_in(outcome.errors), "") << outcome.errors;
}

std::string hex_of(const std::string &bytes) {
    std::string hex;
    char pair[3];
    for (const char c : bytes) {
        std::snprintf(pair, sizeof pair, "%02x", static_cast<unsigned char>(c));
        hex += pair;
    }
    return hex;
}

// `"key": "..."` as the object holds the name of `stem` and `extension`,
// with the key of its bytes after it where they are not UTF-8.
std::string json_name(const ShownCase &c, const std::string &key, const std::string &extension) {
    std::string fields = "\"" + key + "\": \"" + c.json + extension + "\"";
    if (!valid_utf8(c)) fields += ", \"" + key + "_hex\": \"" + hex_of(c.stem + extension) + "\"";
    return fields;
}

const Bytes records = generator::sample_records();

std::size_t data_records_of(const Bytes &file) {
    std::size_t count = 0;
    for_each_data_record(file, [&](std::size_t, std::uint8_t, std::uint32_t) { ++count; });
    return count;
}

// The image with one byte changed where a record holds it.
Bytes edited_image() {
    Bytes image = image_of(records, 0xFF);
    image[0x100] ^= 0x5A;
    return image;
}

class ShownNames : public testing::TestWithParam<ShownCase> {};

TEST_P(ShownNames, UnmintWithMapAndJson) {
    const ShownCase &c = GetParam();
    if (!nameable_here(c)) GTEST_SKIP() << why_windows_cannot_name(c.stem);
    TempFolder folder;
    write_file(folder / (c.stem + ".sb7"), records);

    const Outcome map = run_program(unmint_path(), {"--fill", "FF", "--map", c.stem + ".sb7"}, folder.path());
    EXPECT_EQ(map.exit_code, 0) << map.errors;
    EXPECT_EQ(
        map.output.rfind(unmint_banner + unmint_wait + line("covered 0x00000-0x0002E: 47 bytes, 1 record"), 0), 0u)
        << map.output;
    EXPECT_EQ(map.errors, unmint_written(shown(c, ".bin"), data_records_of(records), 0xFF));
    EXPECT_EQ(read_file(folder / (c.stem + ".bin")), image_of(records, 0xFF));
    expect_clean(map);

    const Outcome json =
        run_program(unmint_path(), {"--json", "-n", "--fill", "FF", c.stem + ".sb7"}, folder.path());
    EXPECT_EQ(json.exit_code, 0) << json.errors;
    EXPECT_NE(json.output.find(json_name(c, "record_file", ".sb7") + ", " + json_name(c, "image", ".bin") + ","),
              std::string::npos)
        << json.output;
    EXPECT_EQ(json.errors, complaint("unmint", shown(c, ".bin") +
                                                   ": exists and is left as it was; it is not this run's result"));
    expect_clean(json);
}

TEST_P(ShownNames, RemintWithChangesMapDryRunAndJson) {
    const ShownCase &c = GetParam();
    if (!nameable_here(c)) GTEST_SKIP() << why_windows_cannot_name(c.stem);
    TempFolder folder;
    write_file(folder / (c.stem + ".sb7"), records);
    const Bytes image = edited_image();
    write_file(folder / (c.stem + ".bin"), image);
    const std::vector<std::string> names = {"-o", c.stem + ".new.sb7", c.stem + ".sb7", c.stem + ".bin"};
    const std::vector<std::string> views = {"--changes", "--map"};

    std::vector<std::string> arguments = views;
    arguments.insert(arguments.end(), names.begin(), names.end());
    const Outcome real = run_program(remint_path(), arguments, folder.path());
    EXPECT_EQ(real.exit_code, 0) << real.errors;
    const std::string listed =
        text(remint_banner + remint_listing(shown(c, ".sb7"), shown(c, ".bin")) + remint_complete);
    EXPECT_EQ(real.output.rfind(listed + line("0x000037 0x00100-0x00107 1 0x00100:12>48 ck:B9>83"), 0), 0u)
        << real.output;
    EXPECT_EQ(real.errors, complaint("remint", shown(c, ".new.sb7") +
                                                   ": 1 data byte in 1 record changed, 0 checksums corrected"));
    EXPECT_EQ(read_file(folder / (c.stem + ".new.sb7")), patched_records(records, image));
    expect_clean(real);

    arguments = {"-n"};
    arguments.insert(arguments.end(), names.begin(), names.end());
    const std::string dry_errors =
        complaint("remint", shown(c, ".new.sb7") + ": a real run would keep the earlier copy, which differs from " +
                                shown(c, ".sb7") + ", as " + shown(c, ".new.sb7~")) +
        complaint("remint", shown(c, ".new.sb7") +
                                ": a real run would change 1 data byte in 1 record and correct 0 "
                                "checksums") +
        complaint("remint", shown(c, ".new.sb7") + ": exists and is left as it was; it is not this run's result");
    const Outcome dry = run_program(remint_path(), arguments, folder.path());
    EXPECT_EQ(dry.exit_code, 0) << dry.errors;
    EXPECT_TRUE(ends_with(dry.output, text({"", "Dry run: nothing was written; a real run would write " +
                                                    shown(c, ".new.sb7") + "."})))
        << dry.output;
    EXPECT_EQ(dry.errors, dry_errors);
    expect_clean(dry);

    arguments.insert(arguments.begin(), "--json");
    const Outcome json = run_program(remint_path(), arguments, folder.path());
    EXPECT_EQ(json.exit_code, 0) << json.errors;
    EXPECT_NE(json.output.find(json_name(c, "record_file", ".sb7") + ", " + json_name(c, "image", ".bin") + ","),
              std::string::npos)
        << json.output;
    EXPECT_NE(json.output.find("\"found\": {" + json_name(c, "record_file", ".sb7") + ", " +
                               json_name(c, "image", ".bin") + "},"),
              std::string::npos)
        << json.output;
    EXPECT_EQ(json.errors, dry_errors);
    expect_clean(json);
}

TEST_P(ShownNames, Converters) {
    const ShownCase &c = GetParam();
    if (!nameable_here(c)) GTEST_SKIP() << why_windows_cannot_name(c.stem);
    TempFolder folder;
    write_file(folder / (c.stem + ".bin"), image_of(records, 0xFF));
    const std::string text_file = "S00600004844521B\nS30700000100AABB92\nS70500000000FA\n";
    write_file(folder / (c.stem + ".s19"), Bytes(text_file.begin(), text_file.end()));

    const Outcome refused = run_program(sb7_to_srec_path(), {c.stem + ".bin"}, folder.path());
    EXPECT_EQ(refused.exit_code, 1);
    EXPECT_EQ(refused.output, "");
    EXPECT_EQ(refused.errors,
              complaint("sb7_to_srec", shown(c, ".bin") + ": not a binary record file: no record at offset 0"));
    expect_clean(refused);

    const Outcome converted = run_program(srec_to_sb7_path(), {c.stem + ".s19"}, folder.path());
    EXPECT_EQ(converted.exit_code, 0) << converted.errors;
    EXPECT_EQ(converted.errors,
              complaint("srec_to_sb7", shown(c, ".s19") + ": leaves out what the binary form has no place for: the "
                                                          "header \"HDR\" (line 1)"));
    EXPECT_EQ(raw_control_in(converted.errors), "");

    // Dropped on a Windows program, which writes beside the file and says so.
    if (!config::windows_programs) return;
    RunOptions options;
    options.terminal_input = true;
    options.hang_up_after = "press any key to close this window";
    const Outcome dropped =
        run_program(srec_to_sb7_path(), {as_dropped(folder / (c.stem + ".s19"))}, folder.path(), options);
    EXPECT_EQ(dropped.exit_code, 0) << dropped.errors;
    EXPECT_EQ(dropped.errors,
              complaint("srec_to_sb7", shown_dropped(c, folder, ".s19") +
                                           ": leaves out what the binary form has no place for: the header \"HDR\" "
                                           "(line 1)") +
                  complaint("srec_to_sb7", shown_dropped(c, folder, ".sb7") + ": written: the binary form of " +
                                               shown_dropped(c, folder, ".s19")) +
                  complaint("srec_to_sb7", options.hang_up_after));
    expect_clean(dropped);
}

// Names of no file reach every host: Windows refuses a control byte in a
// name as it refuses a missing file, with its own reason.
TEST_P(ShownNames, MissingFiles) {
    const ShownCase &c = GetParam();
    if (config::windows_programs && !valid_utf8(c)) GTEST_SKIP() << why_windows_cannot_name(c.stem);
    TempFolder folder;
    const bool refused_name = !nameable_here(c);

    const Outcome unmint = run_program(unmint_path(), {"--fill", "FF", c.stem + ".sb7"}, folder.path());
    const std::string code = refused_name ? "003" : "002";
    EXPECT_EQ(unmint.exit_code, std::stoi(code));
    EXPECT_EQ(unmint.output, unmint_banner + unmint_wait + runtime_error(code, "0001:0001"));
    const std::string expected =
        complaint("unmint", shown(c, ".sb7") + ": " + host_reason("No such file or directory"));
    EXPECT_EQ(unmint.errors, with_host_reasons(expected, unmint.errors));
    expect_clean(unmint);

    const Outcome remint = run_program(remint_path(), {c.stem + ".sb7", c.stem + ".bin"}, folder.path());
    EXPECT_EQ(remint.exit_code, 1);
    EXPECT_TRUE(ends_with(remint.output, text(remint_abort))) << remint.output;
    EXPECT_EQ(report_mismatch(remint.errors,
                              {"remint: " + shown(c, ".sb7") + ": ", "remint: " + shown(c, ".bin") + ": "}),
              "");
    expect_clean(remint);
}

// A name's folder, in the words on a name that finds no file there.
TEST_P(ShownNames, FolderOfAMissingFile) {
    const ShownCase &c = GetParam();
    if (!nameable_here(c)) GTEST_SKIP() << why_windows_cannot_name(c.stem);
    TempFolder folder;
    std::filesystem::create_directory(folder / c.stem);
    const Outcome remint = run_program(remint_path(), {c.stem + "/rom.sb7", c.stem + "/rom.bin"}, folder.path());
    EXPECT_EQ(remint.exit_code, 1);
    // Windows looks a name up as a pattern, which a name without * or ? is too.
    const std::string miss =
        config::windows_programs ? ": nothing matches in the folder " : ": nothing of that name in the folder ";
    EXPECT_EQ(remint.errors, complaint("remint", shown(c, "/rom.sb7") + miss + shown(c, "/")) +
                                 complaint("remint", shown(c, "/rom.bin") + miss + shown(c, "/")));
    expect_clean(remint);
}

// The forms above are what bash reads back as the names: a quoted name
// pasted into a shell gives the file.
TEST_P(ShownNames, QuotedFormIsTheNameToTheShell) {
    const ShownCase &c = GetParam();
    if (c.quoted.empty()) GTEST_SKIP() << "shown as it is";
    const std::string bash = find_on_path("bash");
    if (bash.empty()) GTEST_SKIP() << "no bash on the search path";
    TempFolder folder;
    const Outcome read_back = run_program(bash, {"-c", "printf %s " + shown(c, ".sb7")}, folder.path());
    EXPECT_EQ(read_back.exit_code, 0) << read_back.errors;
    EXPECT_EQ(read_back.output, c.stem + ".sb7");
}

INSTANTIATE_TEST_SUITE_P(Names, ShownNames, testing::ValuesIn(shown_cases), CaseName());

} // namespace
