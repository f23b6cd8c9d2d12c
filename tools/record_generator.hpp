#pragma once
// Record files made by our own rules, for the shipped sample, the tests and
// the benchmark. Every record carries its right checksum.
#include "format/record_format.hpp"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace generator {

using Bytes = std::vector<std::uint8_t>;

void append_data_record(Bytes &out, std::uint32_t load_address, const std::uint8_t *data, std::size_t length);
void append_data_record(Bytes &out, std::uint32_t load_address, const Bytes &data);
// 'S' '7', count 5, start address 0, checksum.
void append_end_record(Bytes &out);
Bytes data_record(std::uint32_t load_address, const Bytes &data);
Bytes end_record();

// The small file the project ships: a few records, one across a bank border
// and one ending on the last address.
Bytes sample_records();

// 250-byte records, one after another, over the whole image (of `window`),
// then an end record.
Bytes full_records(std::uint32_t seed, const format::ImageWindow &window = {});

// `count` short records spread over the image, in address order, then an end record.
Bytes sparse_records(std::uint32_t seed, std::size_t count);

// Random well-formed records: lengths 0 to 250, any order; overlapping only
// when `overlaps` is set. Ends with an end record.
Bytes random_records(std::uint32_t seed, std::size_t count, bool overlaps);

} // namespace generator
