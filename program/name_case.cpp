#include "program/name_case.hpp"

namespace program {

namespace {

char upper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

bool spelled_at(std::string_view name, std::size_t at, std::string_view extension, NameCase rule) {
    bool lower_case = true, upper_case = true, any_case = true;
    for (std::size_t i = 0; i < extension.size(); ++i) {
        const char c = name[at + i];
        lower_case = lower_case && c == extension[i];
        upper_case = upper_case && c == upper(extension[i]);
        any_case = any_case && upper(c) == upper(extension[i]);
        if (!any_case) return false;
    }
    return rule == NameCase::ignored ? any_case : lower_case || upper_case;
}

} // namespace

std::size_t extension_end(std::string_view name, std::string_view extension, NameCase rule) {
    if (extension.empty() || extension.size() > name.size()) return 0;
    for (std::size_t at = name.size() - extension.size() + 1; at-- > 0;)
        if (spelled_at(name, at, extension, rule)) return at + extension.size();
    return 0;
}

bool same_spelling(std::string_view one, std::string_view other, NameCase rule) {
    if (rule == NameCase::told_apart || one.size() != other.size()) return one == other;
    for (std::size_t i = 0; i < one.size(); ++i)
        if (upper(one[i]) != upper(other[i])) return false;
    return true;
}

} // namespace program
