/*
 * Converts text between UTF-8 and UTF-16, calling Windows twice each way: once without a buffer to
 * learn the length, then again to fill a string of that length.
 */
#pragma once
// Names and text are UTF-8 inside the programs; the host's calls take and
// give UTF-16.
#include <string>
#include <string_view>
#include <windows.h>

namespace host {

inline std::wstring wide_from_utf8(std::string_view text) {
    // The call rejects a length of zero, so empty text is answered first.
    if (text.empty()) return {};
    const int size = static_cast<int>(text.size());
    // With the size given, the text needs no closing zero and the length counts none.
    const int length = ::MultiByteToWideChar(CP_UTF8, 0, text.data(), size, nullptr, 0);
    std::wstring wide(static_cast<std::size_t>(length), L'\0');
    ::MultiByteToWideChar(CP_UTF8, 0, text.data(), size, wide.data(), length);
    return wide;
}

inline std::string utf8_from_wide(std::wstring_view text) {
    if (text.empty()) return {};
    const int size = static_cast<int>(text.size());
    const int length = ::WideCharToMultiByte(CP_UTF8, 0, text.data(), size, nullptr, 0, nullptr, nullptr);
    std::string narrow(static_cast<std::size_t>(length), '\0');
    ::WideCharToMultiByte(CP_UTF8, 0, text.data(), size, narrow.data(), length, nullptr, nullptr);
    return narrow;
}

} // namespace host
