// sb7_to_srec.exe and srec_to_sb7.exe as a Windows user runs them: by
// redirection in cmd, through pipes and with -o, over a record file whose
// every byte is one that a text mode would change (LF, CR and the 0x1A that
// ends a text file), and with names outside any one code page. The text
// form is built here from the records, as every host must write it.
#include "host/wide_text_win32.hpp"
#include "tests/support/records.hpp"
#include "tests/windows/run_windows.hpp"
#include "tools/record_generator.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using namespace windows_test;

// Data lengths 5, 8 and 21 give counts 0x0A, 0x0D and 0x1A; the addresses
// and data are made of those bytes too.
Bytes text_mode_bytes() {
    const std::uint8_t awkward[] = {0x0A, 0x0D, 0x1A};
    const std::size_t lengths[] = {5, 8, 21};
    Bytes records;
    for (std::uint32_t i = 0; i < 300; ++i) {
        const std::uint32_t address = 0x00000A0Du + i * 0x1A0u;
        Bytes data(lengths[i % 3]);
        for (std::size_t j = 0; j < data.size(); ++j) data[j] = awkward[(i + j) % 3];
        const Bytes record = test_support::data_record(address, data);
        records.insert(records.end(), record.begin(), record.end());
    }
    const Bytes end = generator::end_record();
    records.insert(records.end(), end.begin(), end.end());
    return records;
}

// The S3/S7 text of records that end with the programs' own end record:
// each record's bytes after its kind as hex, with LF line ends.
std::string text_form_of(const Bytes &records) {
    static const char digits[] = "0123456789ABCDEF";
    std::string text = "S0030000FC\n";
    for (std::size_t at = 0; records[at + 1] != '7'; at += 3u + records[at + 2]) {
        text += "S3";
        for (std::size_t i = at + 2; i < at + 3u + records[at + 2]; ++i) {
            text += digits[records[i] >> 4];
            text += digits[records[i] & 0xF];
        }
        text += '\n';
    }
    return text + "S70500000000FA\n";
}

const Bytes records = text_mode_bytes();
const std::string text = text_form_of(records);

std::string text_of(const Bytes &bytes) { return std::string(bytes.begin(), bytes.end()); }

TEST(Converters, RoundTripByRedirectionInCmdKeepsEveryByte) {
    ASSERT_NE(text_of(records).find('\x1A'), std::string::npos);
    TempFolder folder;
    write_file(folder / "full.sb7", records);
    // A batch file, as a user's script would be; cmd itself opens the
    // files for < and >.
    const std::string script = "@echo off\r\n\"" + sb7_to_srec_path() + "\" < full.sb7 > full.s3\r\n" +
                               "if errorlevel 1 exit /b 1\r\n\"" + srec_to_sb7_path() + "\" full.s3 > back.sb7\r\n";
    write_file(folder / "round.bat", Bytes(script.begin(), script.end()));
    wchar_t system[MAX_PATH];
    ASSERT_NE(::GetSystemDirectoryW(system, MAX_PATH), 0u);
    const Outcome outcome = run(host::utf8_from_wide(system) + "\\cmd.exe", {"/c", "round.bat"}, folder.path());
    EXPECT_EQ(outcome.exit_code, 0u) << outcome.output << outcome.errors;
    EXPECT_EQ(outcome.errors, "");
    EXPECT_EQ(text_of(read_file(folder / "full.s3")), text);
    EXPECT_EQ(read_file(folder / "back.sb7"), records);
}

TEST(Converters, RoundTripThroughPipesAndWithOutputFilesKeepsEveryByte) {
    TempFolder folder;
    const Outcome piped = run(sb7_to_srec_path(), {}, folder.path(), text_of(records));
    EXPECT_EQ(piped.exit_code, 0u) << piped.errors;
    EXPECT_EQ(piped.output, text);
    const Outcome back = run(srec_to_sb7_path(), {}, folder.path(), piped.output);
    EXPECT_EQ(back.exit_code, 0u) << back.errors;
    EXPECT_EQ(back.output, text_of(records));

    write_file(folder / "full.sb7", records);
    const Outcome to_text = run(sb7_to_srec_path(), {"-o", "full.s3", "full.sb7"}, folder.path());
    EXPECT_EQ(to_text.exit_code, 0u) << to_text.errors;
    EXPECT_EQ(to_text.output + to_text.errors, "");
    EXPECT_EQ(text_of(read_file(folder / "full.s3")), text);
    const Outcome to_binary = run(srec_to_sb7_path(), {"-o", "back.sb7", "full.s3"}, folder.path());
    EXPECT_EQ(to_binary.exit_code, 0u) << to_binary.errors;
    EXPECT_EQ(to_binary.output + to_binary.errors, "");
    EXPECT_EQ(read_file(folder / "back.sb7"), records);
}

// Cyrillic and Japanese, which no one ANSI code page holds both of.
TEST(Converters, TakeNamesInAnyScript) {
    const std::string cyrillic = "\xD0\x91\xD0\xBB\xD0\xBE\xD0\xBA.sb7";                // Блок.sb7
    const std::string japanese = "\xE3\x83\x96\xE3\x83\xAD\xE3\x83\x83\xE3\x82\xAF.s3"; // ブロック.s3
    TempFolder folder;
    write_file(folder / cyrillic, records);
    const Outcome to_text = run(sb7_to_srec_path(), {"-o", japanese, cyrillic}, folder.path());
    EXPECT_EQ(to_text.exit_code, 0u) << to_text.errors;
    EXPECT_EQ(text_of(read_file(folder / japanese)), text);
    const Outcome to_binary = run(srec_to_sb7_path(), {japanese}, folder.path());
    EXPECT_EQ(to_binary.exit_code, 0u) << to_binary.errors;
    EXPECT_EQ(to_binary.output, text_of(records));
    const Outcome missing = run(srec_to_sb7_path(), {"\xD0\xBD\xD0\xB5\xD1\x82.s19"}, folder.path()); // нет.s19
    EXPECT_EQ(missing.exit_code, 1u);
    EXPECT_EQ(missing.errors.rfind("srec_to_sb7: \xD0\xBD\xD0\xB5\xD1\x82.s19: ", 0), 0u) << missing.errors;
    EXPECT_EQ(missing.output, "");
}

} // namespace
