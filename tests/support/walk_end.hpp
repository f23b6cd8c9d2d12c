#pragma once
// How the record walks end, by name, for the tests' messages.
#include "format/record_format.hpp"

#include <ostream>

namespace test_support {

inline const char *name_of(format::WalkEnd end) {
    switch (end) {
    case format::WalkEnd::need_more: return "need_more";
    case format::WalkEnd::end_of_file: return "end_of_file";
    case format::WalkEnd::end_record: return "end_record";
    case format::WalkEnd::rejected: return "rejected";
    case format::WalkEnd::cut: return "cut";
    }
    return "?";
}

} // namespace test_support

namespace format {

// Google Test's printer for a WalkEnd.
inline void PrintTo(WalkEnd end, std::ostream *out) { *out << test_support::name_of(end); }

} // namespace format
