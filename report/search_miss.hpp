#pragma once
#include "program/file_system.hpp"

#include <string>

namespace report {

// Why a name found no file, in words for the user.
std::string why_not_found(const program::SearchMiss &miss);

} // namespace report
