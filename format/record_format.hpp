#pragma once
// The record file: binary S-records with 32-bit addresses.
//
//   offset  0      1      2        3..6            7 .. 7+n-1   7+n
//         +------+------+--------+---------------+------------+----------+
//         | 'S'  | kind | count  | load address  |  data (n)  | checksum |
//         | 0x53 | 'B'  | 5..255 | big-endian u32|            |          |
//         +------+------+--------+---------------+------------+----------+
//                        count = 4 + n + 1, so a record is count + 3 bytes
//
// The end record is 'S' '7'; nothing after its kind is ever read.
// No separators: the next record starts right after the checksum byte.

#include "format/byte_runs.hpp"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>

namespace format {

constexpr std::uint8_t record_mark = 0x53;       // 'S'
constexpr std::uint8_t data_record_kind = 0x42;  // 'B'
constexpr std::uint8_t end_record_kind = 0x37;   // '7'
constexpr std::size_t record_count_overhead = 5; // load address + checksum
constexpr std::size_t largest_data_length = 250;
constexpr std::size_t header_length = 7; // mark, kind, count, address
constexpr std::size_t bank_size = 0x8000;
constexpr std::size_t bank_count = 4;
constexpr std::size_t image_size = bank_size * bank_count;
constexpr std::size_t longest_record = header_length + largest_data_length + 1;

constexpr std::uint32_t decode_load_address(const std::uint8_t *bytes) {
    return std::uint32_t{bytes[0]} << 24 | std::uint32_t{bytes[1]} << 16 | std::uint32_t{bytes[2]} << 8 |
           std::uint32_t{bytes[3]};
}

// Callers must reject counts below the overhead first.
constexpr std::size_t data_length(std::uint8_t record_count) {
    return std::size_t{record_count} - record_count_overhead;
}

// Where the image lies among the 32-bit addresses: its byte N holds
// address base + N. Unless told otherwise, the programs take the 128 KiB
// from address 0; base + size may reach 2^32, never pass it.
struct ImageWindow {
    std::uint32_t base = 0;
    std::uint64_t size = image_size;

    // Whether the `length` addresses from `address` on all lie inside. An
    // address below the base wraps to a place of at least 2^32 - base,
    // which is no less than the size: one comparison tells both ends.
    constexpr bool holds(std::uint32_t address, std::size_t length) const {
        return std::uint64_t{static_cast<std::uint32_t>(address - base)} + length <= size;
    }
    constexpr std::uint32_t last() const { return static_cast<std::uint32_t>(base + size - 1); }
    constexpr bool operator==(const ImageWindow &other) const { return base == other.base && size == other.size; }
};

// The largest image the programs make: its bytes are held in memory.
constexpr std::uint64_t largest_image_size = std::uint64_t{64} << 20;
// Every 32-bit address, as the converters take them: they make no image.
constexpr ImageWindow every_address{0, std::uint64_t{1} << 32};

// The flat image of a window: byte N (its place N) holds address
// window.base + N. Its bytes start unset.
class Image {
  public:
    explicit Image(ImageWindow window = {})
        : window_(window), bytes_(new std::uint8_t[static_cast<std::size_t>(window.size)]) {}
    Image(const Image &other) : Image(other.window_) { std::copy(other.begin(), other.end(), begin()); }
    Image &operator=(const Image &other) {
        if (this != &other) *this = Image(other);
        return *this;
    }
    Image(Image &&) = default;
    Image &operator=(Image &&) = default;

    const ImageWindow &window() const { return window_; }
    std::size_t size() const { return static_cast<std::size_t>(window_.size); }
    std::uint8_t *data() { return bytes_.get(); }
    const std::uint8_t *data() const { return bytes_.get(); }
    std::uint8_t *begin() { return data(); }
    std::uint8_t *end() { return data() + size(); }
    const std::uint8_t *begin() const { return data(); }
    const std::uint8_t *end() const { return data() + size(); }
    std::uint8_t &operator[](std::size_t place) { return bytes_[place]; }
    std::uint8_t operator[](std::size_t place) const { return bytes_[place]; }
    void fill(std::uint8_t value) { std::fill(begin(), end(), value); }
    bool operator==(const Image &other) const {
        return window_ == other.window_ && std::equal(begin(), end(), other.begin());
    }
    bool operator!=(const Image &other) const { return !(*this == other); }

  private:
    ImageWindow window_;
    std::unique_ptr<std::uint8_t[]> bytes_;
};

// The sum of a record's data, modulo 256, and the same while copying them
// to `to`. Most record files are made of records of the longest length:
// for them the length is a constant, and the compiler unrolls the loops
// into straight code.
inline std::uint8_t data_sum(const std::uint8_t *data, std::size_t length) {
    return length == largest_data_length ? byte_sum(data, largest_data_length) : byte_sum(data, length);
}
inline std::uint8_t copy_data(std::uint8_t *to, const std::uint8_t *data, std::size_t length) {
    return length == largest_data_length ? copy_and_sum(to, data, largest_data_length)
                                         : copy_and_sum(to, data, length);
}

// A record's checksum: the one's complement of the low byte of the sum of
// its count, address and data. Only the sum's low byte counts, so a
// byte-wide sum is exact, and it lets many data bytes be added per
// instruction; inline, since every record of a walk asks for it. A walk
// that has summed the data already, as it copied them, gives `data_sum`.
inline std::uint8_t record_checksum_of_sum(std::uint8_t record_count, const std::uint8_t *load_address_bytes,
                                           std::uint8_t data_sum) {
    std::uint8_t sum = static_cast<std::uint8_t>(record_count + data_sum);
    for (std::size_t i = 0; i < 4; ++i) sum = static_cast<std::uint8_t>(sum + load_address_bytes[i]);
    return static_cast<std::uint8_t>(0xFF - sum);
}

inline std::uint8_t record_checksum(std::uint8_t record_count, const std::uint8_t *load_address_bytes,
                                    const std::uint8_t *data, std::size_t length) {
    return record_checksum_of_sum(record_count, load_address_bytes, data_sum(data, length));
}

// What lies at the start of a stretch of record bytes. A record is only
// accepted whole: a short count or a byte outside the image's window
// rejects it before any of its data is used.
enum class RecordStatus {
    data_record, // complete, with its checksum byte
    end_record,
    not_a_record,     // wrong mark or kind
    short_count,      // record count below the overhead
    outside_image,    // a data byte would lie outside the window
    missing_checksum, // all data present, the stretch ends before the checksum
    cut,              // the stretch ends inside the header or the data
};

// Where a record stands in its file, as the findings name it: a binary
// file's byte offset, or a text file's line number.
using RecordPosition = std::uint64_t;

struct RecordScan {
    RecordStatus status;
    std::uint8_t record_count = 0;
    std::uint32_t load_address = 0;
    const std::uint8_t *data = nullptr;
    std::size_t data_present = 0; // data bytes inside the stretch
    std::size_t length = 0;       // whole record, for a data record
    // Where the first data byte lies in the image: load_address less the
    // window's base. Only a record with data has one.
    std::uint32_t place = 0;
};

// `available` must be at least 1. Inline: a walk asks it of every record.
inline RecordScan scan_record(const std::uint8_t *at, std::size_t available, const ImageWindow &window = {}) {
    if (at[0] != record_mark) return {RecordStatus::not_a_record};
    if (available < 2) return {RecordStatus::cut};
    if (at[1] == end_record_kind) return {RecordStatus::end_record};
    if (at[1] != data_record_kind) return {RecordStatus::not_a_record};
    if (available < header_length) return {RecordStatus::cut};

    RecordScan scan{RecordStatus::data_record};
    scan.record_count = at[2];
    scan.load_address = decode_load_address(at + 3);
    if (scan.record_count < record_count_overhead) {
        scan.status = RecordStatus::short_count;
        return scan;
    }
    const std::size_t length = data_length(scan.record_count);
    if (length > 0 && !window.holds(scan.load_address, length)) {
        scan.status = RecordStatus::outside_image;
        return scan;
    }
    scan.place = scan.load_address - window.base;
    scan.data = at + header_length;
    scan.data_present = std::min(length, available - header_length);
    scan.length = header_length + length + 1;
    if (available < scan.length)
        scan.status = scan.data_present < length ? RecordStatus::cut : RecordStatus::missing_checksum;
    return scan;
}

// How a walk over a stretch of record bytes stopped. `consumed` counts the
// bytes of the records it finished; at a stop it is where the offending
// record starts.
enum class WalkEnd {
    need_more,   // the stretch ended inside a record and more bytes follow
    end_of_file, // the file ended at a record's start (or only lacked a checksum)
    end_record,
    rejected, // not a record, a short count or data outside the window
    cut,      // the file ended inside a record
};

struct WalkStep {
    std::size_t consumed;
    WalkEnd end;
};

// Whether a walk read every record the file holds: up to its end record,
// or to the file's end at a record's start.
constexpr bool walked_all(WalkEnd end) { return end == WalkEnd::end_record || end == WalkEnd::end_of_file; }

} // namespace format
