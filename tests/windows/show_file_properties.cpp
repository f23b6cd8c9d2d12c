// show_file_properties FILE...: each program's Details as Explorer's
// Properties show them, read back from the file; exit code 1 when a file
// holds no version resource. scripts/test runs it on the zip's programs.
#include "tests/windows/file_properties.hpp"

#include <cstdio>
#include <string>

int main(int argc, char **argv) {
    int status = 0;
    for (int i = 1; i < argc; ++i) {
        const std::optional<windows_test::FileProperties> found = windows_test::read_file_properties(argv[i]);
        if (!found) {
            std::printf("%s: no version resource\n", argv[i]);
            status = 1;
            continue;
        }
        const windows_test::FileProperties &p = *found;
        std::printf("%s\n", argv[i]);
        std::printf("  File description   %s\n", p.file_description.c_str());
        std::printf("  File version       %s\n", p.file_version.c_str());
        std::printf("  Product name       %s\n", p.product_name.c_str());
        std::printf("  Product version    %s\n", p.product_version.c_str());
        std::printf("  Copyright          %s\n", p.copyright.c_str());
        std::printf("  Language           %s\n", p.language.c_str());
        std::printf("  Original filename  %s\n", p.original_filename.c_str());
        std::printf("  Manifest           %zu bytes\n", p.manifest.size());
        std::string sizes;
        for (const windows_test::IconImage &image : p.icon)
            sizes +=
                (sizes.empty() ? "" : ", ") + std::to_string(image.width) + (image.loads ? "" : " (unreadable)");
        std::printf("  Icon               %s\n", sizes.empty() ? "none" : (sizes + " pixels").c_str());
    }
    return status;
}
