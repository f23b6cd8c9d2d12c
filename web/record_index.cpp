#include "web/record_index.hpp"

#include "format/byte_runs.hpp"
#include "format/record_walk.hpp"

#include <algorithm>
#include <cstring>

namespace web {

// Hears each data record of the walk, as the patch walk would, and keeps
// it: a binary record's data stay in the file's bytes, a text line's are
// kept decoded.
class RecordIndex::Reader {
  public:
    Reader(RecordIndex &index, const std::uint8_t *bytes) : index_(index), bytes_(bytes) {}

    void data_record(std::size_t at, const format::RecordScan &record) {
        const std::uint8_t *checksum = record.data + record.data_present;
        keep(at, 0, record, at + format::header_length, checksum, true);
        index_.findings_.note_data_record(at, record, checksum);
    }
    // As the patch: a record cut inside its header has no data to keep,
    // and only one that lacks just its checksum gets one.
    void cut_record(std::size_t at, const format::RecordScan &record) {
        if (!record.data) return;
        keep(at, 0, record, at + format::header_length, nullptr,
             record.status == format::RecordStatus::missing_checksum);
        index_.findings_.note_data_record(at, record, nullptr);
    }
    void data_line(const format::TextDataLine &line) {
        const format::RecordScan &record = line.record;
        const std::size_t at = index_.data_.size();
        index_.data_.insert(index_.data_.end(), record.data, record.data + record.data_present);
        keep(line.offset, line.number, record, at, &line.checksum, true, line.expected);
        index_.findings_.note_data_line(line.number, record, line.checksum, line.expected);
    }
    void other_line(const format::TextRecord &, std::uint64_t) {}

  private:
    void keep(std::uint64_t offset, std::uint64_t line, const format::RecordScan &record, std::uint64_t data,
              const std::uint8_t *checksum, bool gets_checksum, std::optional<std::uint8_t> expected = {}) {
        const std::size_t length = record.data_present;
        const std::uint8_t sum = format::byte_sum(record.data, length);
        if (!expected) expected = format::record_checksum_of_sum(record.record_count, bytes_ + offset + 3, sum);
        Record kept{
            offset, line,      data,         record.load_address, record.place, static_cast<std::uint32_t>(length),
            sum,    *expected, std::nullopt, gets_checksum};
        if (checksum) kept.checksum = *checksum;
        index_.records_.push_back(kept);
    }

    RecordIndex &index_;
    const std::uint8_t *bytes_;
};

RecordIndex::RecordIndex(std::vector<std::uint8_t> records, const format::ImageWindow &window)
    : walk_(), findings_(format::RecordFindings::Watch::everything, window), image_(new format::Image(window)) {
    walk_.form = format::form_of(records.data(), records.size());
    Reader reader(*this, records.data());
    if (walk_.form == format::RecordForm::binary) {
        static_cast<format::WalkStep &>(walk_) = format::walk_records<format::LeadRead::mark_read_with_kind>(
            records.data(), records.size(), true, reader, window);
        data_ = std::move(records);
    } else {
        format::TextWalk text(walk_.form, window);
        static_cast<format::WalkStep &>(walk_) = text.walk(records.data(), records.size(), 0, true, reader);
        walk_.line = text.line();
        walk_.fault = text.fault();
    }
    // By their first place, those that start at the same one in file
    // order; a sort of the records, not a count over every place, since a
    // window may be far larger than the file.
    for (std::uint32_t i = 0; i < records_.size(); ++i)
        if (records_[i].length > 0) {
            by_start_.push_back(i);
            longest_ = std::max<std::size_t>(longest_, records_[i].length);
        }
    std::stable_sort(by_start_.begin(), by_start_.end(),
                     [&](std::uint32_t a, std::uint32_t b) { return records_[a].place < records_[b].place; });
    changed_bytes_.assign(records_.size(), 0);
    image_sums_.assign(records_.size(), 0);
    changed_holders_.reset(new std::uint32_t[image_->size()]());
}

template <class Visit> void RecordIndex::for_each_holder(std::uint32_t place, Visit &&visit) {
    // No record holds more than `longest_` bytes, so none that starts
    // further below can reach the place.
    const std::uint32_t lowest = place >= longest_ ? place - static_cast<std::uint32_t>(longest_) + 1 : 0;
    auto at =
        std::lower_bound(by_start_.begin(), by_start_.end(), lowest,
                         [&](std::uint32_t record, std::uint32_t start) { return records_[record].place < start; });
    for (; at != by_start_.end() && records_[*at].place <= place; ++at)
        if (records_[*at].place + records_[*at].length > place) visit(*at);
}

// The checksum's sum falls by what the data's rises, in every form.
std::uint8_t RecordIndex::new_checksum(std::size_t record) const {
    const Record &r = records_[record];
    return static_cast<std::uint8_t>(r.expected - (image_sums_[record] - r.data_sum));
}

bool RecordIndex::is_change(std::size_t record) const {
    const Record &r = records_[record];
    return changed_bytes_[record] > 0 || (r.gets_checksum && (!r.checksum || *r.checksum != new_checksum(record)));
}

void RecordIndex::count_change(std::size_t record, bool was_change) {
    const bool now = is_change(record);
    changed_entries_ += now;
    changed_entries_ -= was_change;
}

void RecordIndex::set_image(const std::uint8_t *bytes, std::size_t size) {
    std::memcpy(image_->data(), bytes, std::min(size, image_->size()));
    std::fill(changed_holders_.get(), changed_holders_.get() + image_->size(), 0);
    findings_.changed_data_bytes = 0;
    findings_.changed_records = 0;
    changed_entries_ = 0;
    for (std::size_t i = 0; i < records_.size(); ++i) {
        const Record &r = records_[i];
        const std::uint8_t *data = data_.data() + r.data, *wanted = image_->data() + r.place;
        std::uint32_t changed = 0;
        if (r.length > 0 && std::memcmp(data, wanted, r.length) != 0)
            for (std::uint32_t at = 0; at < r.length; ++at)
                if (data[at] != wanted[at]) {
                    ++changed;
                    ++changed_holders_[r.place + at];
                }
        changed_bytes_[i] = changed;
        image_sums_[i] = r.length ? format::byte_sum(wanted, r.length) : 0;
        findings_.changed_data_bytes += changed;
        findings_.changed_records += changed > 0;
        changed_entries_ += is_change(i);
    }
}

void RecordIndex::set_byte(std::uint32_t place, std::uint8_t value) {
    const std::uint8_t old = (*image_)[place];
    if (old == value) return;
    (*image_)[place] = value;
    for_each_holder(place, [&](std::uint32_t record) {
        const bool was_change = is_change(record);
        const std::uint8_t held = data_[records_[record].data + (place - records_[record].place)];
        const int moved = (held != value) - (held != old);
        const std::uint32_t before = changed_bytes_[record];
        changed_bytes_[record] += moved;
        changed_holders_[place] += moved;
        findings_.changed_data_bytes += moved;
        findings_.changed_records += (changed_bytes_[record] > 0) - (before > 0);
        image_sums_[record] = static_cast<std::uint8_t>(image_sums_[record] + value - old);
        count_change(record, was_change);
    });
}

std::vector<format::RecordChange> RecordIndex::changes() const {
    std::vector<format::RecordChange> changes;
    for (std::size_t i = 0; i < records_.size(); ++i) {
        if (!is_change(i)) continue;
        const Record &r = records_[i];
        format::RecordChange change;
        change.record_offset = r.offset;
        change.line = r.line;
        change.load_address = r.address;
        change.data_length = r.length;
        change.changed_bytes = changed_bytes_[i];
        const std::uint8_t *data = data_.data() + r.data, *wanted = image_->data() + r.place;
        for (std::size_t at = 0, listed = 0; at < r.length && listed < format::RecordChange::bytes_listed; ++at)
            if (data[at] != wanted[at])
                change.first[listed++] = {r.address + static_cast<std::uint32_t>(at), data[at], wanted[at]};
        change.old_checksum = r.checksum;
        if (r.gets_checksum) change.new_checksum = new_checksum(i);
        changes.push_back(change);
    }
    return changes;
}

} // namespace web
