#pragma once
#include "format/record_findings.hpp"
#include "format/record_format.hpp"
#include "format/text_records.hpp"

namespace remint {

// Receives the bytes that change in the working copy: one run per record,
// from its first changed data byte through its checksum byte.
class PatchSink {
  public:
    virtual void write(std::uint64_t offset, const std::uint8_t *bytes, std::size_t length) = 0;

  protected:
    ~PatchSink() = default;
};

// Patches the records in `bytes`, which start at `offset` in the record
// file, against `image`: every data byte takes the image's byte at its
// place in the image's window and every data record gets the checksum of
// its patched bytes.
// Runs that would change nothing are not sent. With `final` false the
// bytes are one stretch of a longer file (see extract_records); with
// `final` true a record missing only its checksum gets one appended, and a
// cut record has the data before the cut patched. `findings`, when given,
// hears of every data record as the source holds it and of what changed;
// findings made with a reference image must have `image` as it.
format::WalkStep patch_records(const std::uint8_t *bytes, std::size_t size, std::uint64_t offset, bool final,
                               const format::Image &image, PatchSink &sink,
                               format::RecordFindings *findings = nullptr);

// The same over a stretch of a text record file's lines: each data byte
// the image changes gets its two digits written anew in the line's letter
// case, and a line whose checksum then differs from the one it holds gets
// its checksum digits; every other byte stays. `walk`, of the image's
// window, carries from one stretch to the next what the lines before
// leave it.
format::WalkStep patch_text_records(format::TextWalk &walk, const std::uint8_t *bytes, std::size_t size,
                                    std::uint64_t offset, bool final, const format::Image &image, PatchSink &sink,
                                    format::RecordFindings *findings = nullptr);

} // namespace remint
