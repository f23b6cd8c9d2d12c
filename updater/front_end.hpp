#pragma once
#include "common/byte_file.hpp"

#include <string>
#include <string_view>

namespace updater {

constexpr const char *working_copy_name = "updated.sb7";

void print_banner();

// The record file's argument holds ".sb7" or ".SB7" and the image's ".bin"
// or ".BIN", anywhere and in exactly that case.
bool arguments_pass(std::string_view record_argument, std::string_view image_argument);

[[noreturn]] void abort_update();

void print_listing(const std::string &record_name, const std::string &image_name);

// "updated.sb7" in the current folder as a byte copy of `original`,
// refused when it is one of the inputs itself.
common::ByteFile make_working_copy(common::ByteFile &original, const std::string &image_path);

} // namespace updater
