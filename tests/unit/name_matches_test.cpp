// host::name_matches, the folder search's rule for `*` and `?`: a table of
// the cases users meet, then every short pattern against every short name
// over a small alphabet, judged by a plain recursive reading of the rules.
#include "host/search_rules.hpp"
#include "tests/support/case_name.hpp"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

namespace {

struct MatchCase {
    const char *name;
    std::string pattern;
    std::string file_name;
    bool matches;
};

void PrintTo(const MatchCase &c, std::ostream *out) { *out << c.name; }

// The last two rows guard against comparing bytes before looking for a star: in "*" against
// "*rom.sb7" the two first bytes are equal, yet the star must still take the whole name.
const MatchCase match_cases[] = {
    {"exact_name", "rom.sb7", "rom.sb7", true},
    {"other_letter_case_is_another_name", "rom.sb7", "ROM.SB7", false},
    {"pattern_longer_than_the_name", "rom.sb77", "rom.sb7", false},
    {"name_longer_than_the_pattern", "rom.sb7", "rom.sb77", false},
    {"star_takes_any_run", "*.sb7", "my rom.sb7", true},
    {"star_takes_an_empty_run", "rom*.sb7", "rom.sb7", true},
    {"star_alone_takes_any_visible_name", "*", "x", true},
    {"trailing_stars_take_nothing", "rom.sb7**", "rom.sb7", true},
    {"star_does_not_excuse_a_later_mismatch", "*.sb7", "rom.sb7.bak", false},
    {"star_retries_after_a_false_start", "*a*b", "xaxaxb", true},
    {"star_retries_on_a_repeated_tail", "*sb7*sb7", "sb7sb7", true},
    {"stars_keep_the_order_of_their_parts", "a*b*c", "acb", false},
    {"several_stars_in_a_row", "r**m", "rom", true},
    {"question_mark_takes_one_byte", "r?m.sb7", "rom.sb7", true},
    {"question_mark_needs_a_byte", "r?m.sb7", "rm.sb7", false},
    {"question_mark_takes_only_one", "r?m.sb7", "room.sb7", false},
    {"question_mark_takes_one_byte_of_a_two_byte_letter", "?", "\xc3\xa9", false},
    {"bytes_beyond_ascii_stand_for_themselves", "\xc3*", "\xc3\xa9.sb7", true},
    {"star_takes_a_dot_inside_the_name", "rom*", "rom.x.sb7", true},
    {"star_does_not_take_a_leading_dot", "*", ".hidden", false},
    {"star_then_extension_does_not_take_a_hidden_file", "*.sb7", ".sb7", false},
    {"question_mark_does_not_take_a_leading_dot", "?hidden", ".hidden", false},
    {"written_dot_takes_a_hidden_file", ".*", ".hidden", true},
    {"hidden_file_by_its_whole_name", ".sb7", ".sb7", true},
    {"star_and_question_mark_in_a_name_stand_for_themselves_too", "a*", "a*?", true},
    {"star_stays_a_star_where_the_name_holds_one", "*", "*rom.sb7", true},
    {"star_before_the_extension_where_the_name_starts_with_one", "*.sb7", "*.rom.sb7", true},
};

class NameMatches : public testing::TestWithParam<MatchCase> {};

TEST_P(NameMatches, AsTheRulesSay) {
    const MatchCase &c = GetParam();
    EXPECT_EQ(host::name_matches(c.pattern, c.file_name), c.matches);
}

INSTANTIATE_TEST_SUITE_P(Names, NameMatches, testing::ValuesIn(match_cases), test_support::CaseName());

// `*` any run, `?` any one byte, all else itself, tried every way.
bool matches_by_rules(std::string_view pattern, std::string_view name) {
    // Has to come first, since the lines below read pattern[0]. A used-up pattern matches only a
    // used-up name.
    if (pattern.empty()) return name.empty();
    // Either the star takes nothing and is dropped, or it takes one byte and stays for more. Each
    // call shortens the pattern or the name, so the recursion ends; "*" against "" succeeds by the
    // first way.
    if (pattern[0] == '*')
        return matches_by_rules(pattern.substr(1), name) ||
               (!name.empty() && matches_by_rules(pattern, name.substr(1)));
    // The check for an empty name guards name[0] and also makes `?` fail where no byte is left, as
    // in "r?m" against "rm" once the m is taken.
    return !name.empty() && (pattern[0] == '?' || pattern[0] == name[0]) &&
           matches_by_rules(pattern.substr(1), name.substr(1));
}

// Adds the rule for hidden names to the plain matching: a leading dot must be written in the
// pattern. "*a" against ".a" would match by the recursion alone, but is refused here.
bool visible_and_matching(std::string_view pattern, std::string_view name) {
    const bool hidden = !name.empty() && name[0] == '.';
    if (hidden && (pattern.empty() || pattern[0] != '.')) return false;
    return matches_by_rules(pattern, name);
}

// Every string of up to `longest` characters of `alphabet`.
std::vector<std::string> all_strings(const std::string &alphabet, std::size_t longest) {
    // The empty string is both the first result and the seed from which the longer ones grow.
    std::vector<std::string> strings = {""};
    // The vector grows while it is walked, so it is read by index and its size is asked for anew
    // each round. For "ab" and 2 the order is "", a, b, aa, ab, ba, bb; strings of full length are
    // kept but not extended.
    for (std::size_t from = 0; from < strings.size(); ++from)
        if (strings[from].size() < longest)
            for (const char c : alphabet) strings.push_back(strings[from] + c);
    return strings;
}

TEST(NameMatchesEveryShortPattern, AgreesWithThePlainReadingOfTheRules) {
    // 1 + 5 + 25 + 125 + 625 + 3125 = 3906 patterns meet 1 + 4 + 16 + 64 + 256 = 341 names,
    // 1331946 pairs. The names have no `?` but do hold `*`, which must count there as an ordinary
    // byte.
    const std::vector<std::string> patterns = all_strings("ab.*?", 5);
    const std::vector<std::string> names = all_strings("ab.*", 4);
    std::size_t disagreements = 0;
    for (const std::string &pattern : patterns)
        for (const std::string &name : names) {
            const bool expected = visible_and_matching(pattern, name);
            if (host::name_matches(pattern, name) == expected) continue;
            // Only the first ten disagreements are printed, but all are counted, so a broken rule
            // does not flood the output and the check after the loops still gives the full number.
            if (++disagreements <= 10)
                ADD_FAILURE() << "\"" << pattern << "\" against \"" << name << "\": expected " << expected;
        }
    EXPECT_EQ(disagreements, 0u) << "of " << patterns.size() * names.size() << " pairs";
}

// The names a miss offers as the one meant: the same letters in another
// case, nothing else; bytes beyond ASCII are not folded.
TEST(DiffersOnlyInCase, OnlyTheCaseOfAsciiLettersMayDiffer) {
    struct Pair {
        std::string_view one, other;
        bool differs_only_in_case;
    };
    // Equal names give false, since nothing differs. In the row with \xa9 and \x89 the two bytes
    // also lie 32 apart, so folding by that distance alone would wrongly accept it.
    const Pair pairs[] = {
        {"rom.sb7", "ROM.sb7", true},  {"ROM.SB7", "rom.sb7", true},   {"rom.sb7", "rom.sb7", false},
        {"rom.sb7", "ROM.sb8", false}, {"rom.sb7", "ROM.sb7x", false}, {"\xc3\xa9.sb7", "\xc3\x89.sb7", false},
        {"r@m.sb7", "r`m.sb7", false}, // '@' and '`' lie 32 apart as 'A' and 'a' do
    };
    for (const Pair &pair : pairs)
        EXPECT_EQ(host::differs_only_in_case(pair.one, pair.other), pair.differs_only_in_case)
            << pair.one << " " << pair.other;
}

} // namespace
