#pragma once
#include "program/file_system.hpp"

#include <string>

namespace report {

// Why a name found no file, in words for the user.
std::string why_not_found(const program::SearchMiss &miss);
// The name of a file that differs from the one given only in case.
std::string did_you_mean(const std::string &name);

} // namespace report
