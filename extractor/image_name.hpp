#pragma once
#include <string>
#include <string_view>

namespace extractor {

// The record file's path up to the first "." of its file name, then "bin";
// a file name without "." gets ".bin". Folder and letter case stay, so the
// image lands beside the record file.
std::string image_name_for(std::string_view record_name);

} // namespace extractor
