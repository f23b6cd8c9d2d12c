// gen_records: writes a record file of our own making to standard output.
//
//   gen_records sample
//   gen_records full [seed]
//   gen_records sparse [seed]
//   gen_records big MiB [seed]    the full pattern repeated to at least MiB
//   gen_records window BASE SIZE [seed]   the full pattern over SIZE bytes from BASE
//   gen_records random [seed] [count] [overlaps]
#include "tools/record_generator.hpp"

#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

bool put(const generator::Bytes &bytes) {
    return std::fwrite(bytes.data(), 1, bytes.size(), stdout) == bytes.size();
}

unsigned long number(int argc, char **argv, int index, unsigned long otherwise) {
    return index < argc ? std::strtoul(argv[index], nullptr, 0) : otherwise;
}

} // namespace

int main(int argc, char **argv) {
    const std::string kind = argc > 1 ? argv[1] : "";
    bool written = false;
    if (kind == "sample") {
        written = put(generator::sample_records());
    } else if (kind == "full") {
        written = put(generator::full_records(static_cast<std::uint32_t>(number(argc, argv, 2, 1))));
    } else if (kind == "window" && argc > 3) {
        const format::ImageWindow window{static_cast<std::uint32_t>(number(argc, argv, 2, 0)),
                                         number(argc, argv, 3, 0)};
        written = put(generator::full_records(static_cast<std::uint32_t>(number(argc, argv, 4, 1)), window));
    } else if (kind == "sparse") {
        written = put(generator::sparse_records(static_cast<std::uint32_t>(number(argc, argv, 2, 1)), 40));
    } else if (kind == "random") {
        written = put(generator::random_records(static_cast<std::uint32_t>(number(argc, argv, 2, 1)),
                                                number(argc, argv, 3, 200), number(argc, argv, 4, 0) != 0));
    } else if (kind == "big" && argc > 2) {
        const unsigned long long wanted = number(argc, argv, 2, 0) << 20;
        generator::Bytes pattern = generator::full_records(static_cast<std::uint32_t>(number(argc, argv, 3, 1)));
        pattern.resize(pattern.size() - 8); // repeat the data, not the end record
        unsigned long long size = 0;
        written = true;
        while (written && size < wanted) {
            written = put(pattern);
            size += pattern.size();
        }
        generator::Bytes end;
        generator::append_end_record(end);
        written = written && put(end);
    } else {
        std::fputs("usage: gen_records sample | full [seed] | sparse [seed] | big MiB [seed] | "
                   "window BASE SIZE [seed] | random [seed] [count] [overlaps]\n",
                   stderr);
        return 2;
    }
    if (!written || std::fflush(stdout) != 0) {
        std::perror("gen_records");
        return 1;
    }
    return 0;
}
