/*
 * Reads a program file's version block, manifest and icon images into one FileProperties, going by
 * the file's resources and without running it. The numeric version comes from the fixed part of
 * the block, while the texts come from a string table whose name is built from the first
 * translation entry. The manifest and the icon come last, each through its own mapping of the
 * file, which the helper opens and closes itself. Version texts are converted to UTF-8; manifest
 * and icon bytes are copied as they are.
 */
#include "tests/windows/file_properties.hpp"

#include "host/wide_text_win32.hpp"

#include <cstdio>
#include <vector>

namespace windows_test {

using host::utf8_from_wide;
using host::wide_from_utf8;

namespace {

std::string four_parts(DWORD high, DWORD low) {
    return std::to_string(HIWORD(high)) + "." + std::to_string(LOWORD(high)) + "." + std::to_string(HIWORD(low)) +
           "." + std::to_string(LOWORD(low));
}

// One value of the string table `table` ("040904B0"), empty when absent.
std::string string_value(const std::vector<std::uint8_t> &block, const std::wstring &table, const wchar_t *key) {
    const std::wstring query = L"\\StringFileInfo\\" + table + L"\\" + key;
    void *value = nullptr;
    UINT length = 0;
    if (!::VerQueryValueW(block.data(), query.c_str(), &value, &length) || length == 0) return {};
    // The view points into the block and its length counts the terminating null. The loop strips
    // such nulls, which would otherwise become part of the returned string and break comparisons.
    std::wstring_view text(static_cast<const wchar_t *>(value), length);
    while (!text.empty() && text.back() == L'\0') text.remove_suffix(1);
    return utf8_from_wide(text);
}

std::string manifest_of(const std::wstring &path) {
    // Mapped this way the file gives access to its resources only: no entry point runs and no
    // imports are loaded.
    const HMODULE module =
        ::LoadLibraryExW(path.c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_AS_IMAGE_RESOURCE);
    if (!module) return {};
    std::string text;
    if (const HRSRC found = ::FindResourceW(module, MAKEINTRESOURCEW(1), MAKEINTRESOURCEW(24))) {
        const HGLOBAL loaded = ::LoadResource(module, found);
        const char *bytes = loaded ? static_cast<const char *>(::LockResource(loaded)) : nullptr;
        // The resource has no terminating null, so its size must be passed. The copy has to be
        // made before FreeLibrary, which ends the life of the pointer.
        if (bytes) text.assign(bytes, ::SizeofResource(module, found));
    }
    ::FreeLibrary(module);
    return text;
}

// The icon group with the lowest number is the one Explorer shows; the
// resources name it 1. Its directory lists each image's size and number.
std::vector<IconImage> icon_of(const std::wstring &path) {
    const HMODULE module =
        ::LoadLibraryExW(path.c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_AS_IMAGE_RESOURCE);
    if (!module) return {};
    // Returns a copy of one resource, or an empty string when it is missing, so a missing icon
    // group simply yields no images.
    const auto resource = [&](LPCWSTR name, LPCWSTR type) {
        std::string bytes;
        if (const HRSRC found = ::FindResourceW(module, name, type)) {
            const HGLOBAL loaded = ::LoadResource(module, found);
            const char *data = loaded ? static_cast<const char *>(::LockResource(loaded)) : nullptr;
            if (data) bytes.assign(data, ::SizeofResource(module, found));
        }
        return bytes;
    };
    std::vector<IconImage> images;
    const std::string group = resource(MAKEINTRESOURCEW(1), MAKEINTRESOURCEW(14)); // RT_GROUP_ICON
    // Reads a little-endian number: bytes 0x10 0x01 give 0x0110. The caller must make sure that at
    // + 1 lies inside the group, as nothing is checked here.
    const auto u16 = [&](std::size_t at) {
        return static_cast<unsigned>(static_cast<unsigned char>(group[at]) |
                                     static_cast<unsigned char>(group[at + 1]) << 8);
    };
    const std::size_t count = group.size() >= 6 ? u16(4) : 0;
    // A 6-byte header is followed by 14-byte entries. The size test stops at the last whole entry
    // whatever the header claims: a count of 3 in 34 bytes yields two images.
    for (std::size_t i = 0; i < count && 6 + 14 * (i + 1) <= group.size(); ++i) {
        const std::size_t entry = 6 + 14 * i;
        IconImage image;
        // A size of 256 is written 0.
        image.width = static_cast<unsigned char>(group[entry]);
        image.height = static_cast<unsigned char>(group[entry + 1]);
        if (image.width == 0) image.width = 256;
        if (image.height == 0) image.height = 256;
        // The last two bytes of an entry number the image's own resource; for the second entry,
        // which starts at 20, they are at 32.
        image.bytes = resource(MAKEINTRESOURCEW(u16(entry + 12)), MAKEINTRESOURCEW(3)); // RT_ICON
        // The icon is made only to learn whether Windows accepts the bytes, then destroyed. An
        // image that fails is still listed, with loads left false.
        if (const HICON icon = ::CreateIconFromResourceEx(
                reinterpret_cast<PBYTE>(image.bytes.data()), static_cast<DWORD>(image.bytes.size()), TRUE,
                0x00030000, static_cast<int>(image.width), static_cast<int>(image.height), LR_DEFAULTCOLOR)) {
            image.loads = true;
            ::DestroyIcon(icon);
        }
        images.push_back(std::move(image));
    }
    ::FreeLibrary(module);
    return images;
}

} // namespace

std::optional<FileProperties> read_file_properties(const std::string &path) {
    const std::wstring wide = wide_from_utf8(path);
    DWORD ignored = 0;
    const DWORD size = ::GetFileVersionInfoSizeW(wide.c_str(), &ignored);
    if (size == 0) return std::nullopt;
    // Every pointer VerQueryValueW hands out below points into this buffer, so it must stay alive
    // and unchanged until the last string is read.
    std::vector<std::uint8_t> block(size);
    if (!::GetFileVersionInfoW(wide.c_str(), 0, size, block.data())) return std::nullopt;

    FileProperties properties;
    void *value = nullptr;
    UINT length = 0;
    if (::VerQueryValueW(block.data(), L"\\", &value, &length) && length >= sizeof(VS_FIXEDFILEINFO)) {
        const auto *fixed = static_cast<const VS_FIXEDFILEINFO *>(value);
        if (fixed->dwSignature == VS_FFI_SIGNATURE)
            properties.file_version = four_parts(fixed->dwFileVersionMS, fixed->dwFileVersionLS);
    }
    // Explorer shows the strings of the first language the file lists.
    struct Translation {
        WORD language, code_page;
    };
    if (!::VerQueryValueW(block.data(), L"\\VarFileInfo\\Translation", &value, &length) ||
        length < sizeof(Translation))
        return properties;
    const Translation first = *static_cast<const Translation *>(value);
    // Eight hex digits and the null: language 0x0409 with code page 1200 gives "040904B0".
    wchar_t table[9];
    std::swprintf(table, 9, L"%04X%04X", first.language, first.code_page);
    // Starting empty leaves a terminated text to convert even if the call writes nothing.
    wchar_t language[128] = L"";
    ::VerLanguageNameW(first.language, language, 128);
    properties.language = utf8_from_wide(language);
    properties.language_id = first.language;
    properties.code_page = first.code_page;
    properties.file_description = string_value(block, table, L"FileDescription");
    properties.file_version_text = string_value(block, table, L"FileVersion");
    properties.product_name = string_value(block, table, L"ProductName");
    properties.product_version = string_value(block, table, L"ProductVersion");
    properties.copyright = string_value(block, table, L"LegalCopyright");
    properties.original_filename = string_value(block, table, L"OriginalFilename");
    properties.manifest = manifest_of(wide);
    properties.icon = icon_of(wide);
    return properties;
}

} // namespace windows_test
