// Runs a fuzz target without libFuzzer: each file named on the command
// line, or found in a folder named there, goes once to the target's
// LLVMFuzzerTestOneInput. A finding aborts as it does under the fuzzer.
// Used by ctest to replay the committed corpus with any compiler.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size);

int main(int argc, char **argv) {
    namespace fs = std::filesystem;
    std::vector<fs::path> inputs;
    for (int i = 1; i < argc; ++i) {
        const fs::path given = argv[i];
        if (fs::is_directory(given)) {
            std::vector<fs::path> found;
            for (const fs::directory_entry &entry : fs::directory_iterator(given))
                if (entry.is_regular_file()) found.push_back(entry.path());
            std::sort(found.begin(), found.end());
            inputs.insert(inputs.end(), found.begin(), found.end());
        } else {
            inputs.push_back(given);
        }
    }
    if (inputs.empty()) {
        std::fprintf(stderr, "usage: %s CORPUS_FOLDER_OR_FILE...; no input found\n", argv[0]);
        return 2;
    }
    for (const fs::path &input : inputs) {
        std::ifstream file(input, std::ios::binary);
        if (!file) {
            std::fprintf(stderr, "cannot read %s\n", input.string().c_str());
            return 2;
        }
        const std::vector<char> bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
        // A heap block of the input's own size, as libFuzzer passes it, so
        // that reading past its end is a sanitizer finding; never null, as
        // under libFuzzer, even for an empty input.
        const std::vector<std::uint8_t> data(bytes.begin(), bytes.end());
        static const std::uint8_t no_byte = 0;
        std::printf("%s: %zu bytes\n", input.string().c_str(), data.size());
        std::fflush(stdout);
        LLVMFuzzerTestOneInput(data.empty() ? &no_byte : data.data(), data.size());
    }
    std::printf("%zu inputs, no finding\n", inputs.size());
    return 0;
}
