// The converters' run over the host in memory, with the console it was
// started on given: a file dropped on a program with a console of its own
// is written beside it, whole, an earlier file there with other bytes kept
// first; the same arguments from a prompt go to standard output; without a
// file, the keyboard as standard input is refused, a pipe read. The
// conversion here is a stand-in, so that what is judged is the run alone.
#include "host/memory_host.hpp"
#include "tests/support/case_name.hpp"
#include "tools/converter.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<std::uint8_t>;

Bytes bytes_of(const std::string &text) { return Bytes(text.begin(), text.end()); }

// Puts the input between angle brackets, so "<records>" in an expected file or output shows that
// the bytes went through the conversion exactly once. The input "bad" takes the refusal path,
// where the row expects just the note and no "<bad>" anywhere. The third parameter stays unnamed
// because this conversion has nothing to tell.
std::string converted(const std::string &input, const std::string &name, std::string &) {
    if (input == "bad") converter::refuse(name, "is no record file");
    return "<" + input + ">";
}

// The expected results in the rows repeat these strings: ".s37" ends the name of the file written
// beside the input, "the text form" appears in the note about it, and the last string is the first
// thing said when no file is given at the keyboard. Changing one here means changing the rows too.
const converter::Converter stand_in{"sb7_to_srec",   "usage: sb7_to_srec FILE",
                                    converted,       ".s37",
                                    "the text form", "no file given: drop one on the program"};

// Stands in for the process's standard streams and records what the run sends to them, so the test
// can compare it afterwards.
class Streams final : public converter::Streams {
  public:
    explicit Streams(std::string input) : input_(std::move(input)) {}
    std::string read_input() override { return input_; }
    void write_output(std::string_view bytes) override { output.append(bytes); }
    // Goes into the same string as write_output, so a stray line on standard output would spoil
    // the exact comparison in the test.
    void line(std::string_view text) override { output.append(std::string(text) + "\n"); }
    // Joins the two parts the way the rows spell them: subject "rom.sb7" and text "is no record
    // file" become "rom.sb7: is no record file". An empty subject leaves the text alone, without a
    // colon.
    void note(std::string_view subject, std::string_view text) override {
        notes.push_back(subject.empty() ? std::string(text) : std::string(subject) + ": " + std::string(text));
    }
    std::string output;
    std::vector<std::string> notes;

  private:
    std::string input_;
};

// The rows show what the two flags decide. With both set, a single file is written beside itself;
// with only the second, it goes to standard output, and a run without a file is refused; with
// neither, a run without a file reads its input.
const converter::StartedOn dropped{true, true};
const converter::StartedOn at_a_prompt{false, true};
const converter::StartedOn from_a_pipe{false, false};

// One start of the program: how it was started, the folder before, and all that may be seen after
// it. The last two fields have defaults because few rows need them.
struct RunCase {
    const char *name;
    converter::StartedOn started;
    std::vector<std::string> arguments;
    std::map<std::string, std::string> before; // the folder
    int exit_code;
    std::string output;
    std::vector<std::string> notes;
    // The whole folder, unchanged files included, so an extra or lost file fails the row as surely
    // as wrong bytes do.
    std::map<std::string, std::string> after;
    // Changes the folder in ways its contents cannot express, such as a file locked by another
    // run; null when there is nothing to do.
    std::function<void(host::MemoryFileSystem &)> prepare = nullptr;
    std::string input = "piped";
};

void PrintTo(const RunCase &c, std::ostream *out) { *out << c.name; }

class ConverterRun : public testing::TestWithParam<RunCase> {};

// Fills a folder in memory, runs the converter over it once and compares the exit code, standard
// output, notes in their order and the final folder. No real file or console takes part.
TEST_P(ConverterRun, WritesWhereTheStartSays) {
    const RunCase &c = GetParam();
    host::MemoryFileSystem folder;
    for (const auto &[name, text] : c.before) folder.put(name, bytes_of(text));
    // Runs once the files are in place and before the converter starts, so it can act on names the
    // row has put there.
    if (c.prepare) c.prepare(folder);
    Streams streams(c.input);
    host::MemoryBreaks breaks;
    const int exit_code =
        converter::run_converter(c.arguments, folder, streams, breaks, {}, c.started, nullptr, stand_in);
    EXPECT_EQ(exit_code, c.exit_code);
    EXPECT_EQ(streams.output, c.output);
    EXPECT_EQ(streams.notes, c.notes);
    std::map<std::string, std::string> after;
    // The folder keeps each file's bytes behind a pointer, so they are copied out as text;
    // comparing the entries themselves would compare pointers, and text is readable when a row
    // fails.
    for (const auto &[name, bytes] : folder.files) after[name] = std::string(bytes->begin(), bytes->end());
    EXPECT_EQ(after, c.after);
}

INSTANTIATE_TEST_SUITE_P(
    Starts, ConverterRun,
    testing::Values(RunCase{"dropped_file_is_written_beside_it",
                            dropped,
                            {"fw/v1.2/Rom.v2.SB7"},
                            {{"fw/v1.2/Rom.v2.SB7", "records"}},
                            0,
                            "",
                            {"fw/v1.2/Rom.v2.s37: written: the text form of fw/v1.2/Rom.v2.SB7"},
                            {{"fw/v1.2/Rom.v2.SB7", "records"}, {"fw/v1.2/Rom.v2.s37", "<records>"}}},
                    RunCase{"name_without_a_dot_in_a_folder_with_one",
                            dropped,
                            {"fw.old/rom"},
                            {{"fw.old/rom", "records"}},
                            0,
                            "",
                            {"fw.old/rom.s37: written: the text form of fw.old/rom"},
                            {{"fw.old/rom", "records"}, {"fw.old/rom.s37", "<records>"}}},
                    // An earlier file with other bytes is kept, at the first name free
                    // or holding them already; one with these bytes is just replaced.
                    RunCase{"earlier_file_kept_at_the_next_free_name",
                            dropped,
                            {"rom.sb7"},
                            {{"rom.sb7", "records"}, {"rom.s37", "edited"}, {"rom.s37~", "edited before"}},
                            0,
                            "",
                            {"rom.s37: the earlier file, which holds other bytes, is kept as rom.s37.~1~",
                             "rom.s37: written: the text form of rom.sb7"},
                            {{"rom.sb7", "records"},
                             {"rom.s37", "<records>"},
                             {"rom.s37~", "edited before"},
                             {"rom.s37.~1~", "edited"}}},
                    RunCase{"earlier_file_of_the_same_bytes_replaced",
                            dropped,
                            {"rom.sb7"},
                            {{"rom.sb7", "records"}, {"rom.s37", "<records>"}},
                            0,
                            "",
                            {"rom.s37: written: the text form of rom.sb7"},
                            {{"rom.sb7", "records"}, {"rom.s37", "<records>"}}},
                    RunCase{"another_run_writing_it_leaves_it",
                            dropped,
                            {"rom.sb7"},
                            {{"rom.sb7", "records"}, {"rom.s37", "edited"}},
                            1,
                            "",
                            {"rom.s37: another run is writing it; nothing written"},
                            {{"rom.sb7", "records"}, {"rom.s37", "edited"}},
                            [](host::MemoryFileSystem &folder) { folder.locked_elsewhere.insert("rom.s37"); }},
                    RunCase{"refused_file_writes_nothing",
                            dropped,
                            {"rom.sb7"},
                            {{"rom.sb7", "bad"}},
                            1,
                            "",
                            {"rom.sb7: is no record file"},
                            {{"rom.sb7", "bad"}}},
                    // Anything more than the one file is a run as from a prompt.
                    RunCase{"dropped_with_an_option_writes_where_it_says",
                            dropped,
                            {"-o", "out.s37", "rom.sb7"},
                            {{"rom.sb7", "records"}},
                            0,
                            "",
                            {},
                            {{"rom.sb7", "records"}, {"out.s37", "<records>"}}},
                    RunCase{"file_named_at_a_prompt_goes_to_standard_output",
                            at_a_prompt,
                            {"rom.sb7"},
                            {{"rom.sb7", "records"}},
                            0,
                            "<records>",
                            {},
                            {{"rom.sb7", "records"}}},
                    RunCase{"no_file_at_the_keyboard_is_refused",
                            at_a_prompt,
                            {},
                            {},
                            1,
                            "",
                            {"no file given: drop one on the program", "usage: sb7_to_srec FILE"},
                            {}},
                    RunCase{"no_file_from_a_pipe_reads_it", from_a_pipe, {}, {}, 0, "<piped>", {}, {}}),
    test_support::CaseName());

} // namespace
