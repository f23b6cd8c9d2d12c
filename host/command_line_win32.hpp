#pragma once
#include <string>
#include <string_view>
#include <vector>

namespace host {

// The arguments after the program's name in a whole command line, split
// as the C runtime splits them for main: blanks outside quotes separate,
// quotes group and are dropped, "" inside quotes is one quote, and
// backslashes are only special before a quote (2n and a quote give n and
// a grouping quote, 2n+1 give n and a literal quote). The program's name
// itself ends at the first blank outside quotes and knows no backslashes.
std::vector<std::wstring> split_command_line(std::wstring_view line);

} // namespace host
