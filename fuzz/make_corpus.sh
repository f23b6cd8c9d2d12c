#!/usr/bin/env bash
# Writes the seed corpus of the fuzz targets from our own record generator:
#   fuzz/make_corpus.sh [path/to/gen_records]    (default build/gen_records)
# Each seed is the target's leading parameter bytes, then a record file.
set -euo pipefail
gen=$(realpath "${1:-$(dirname "$0")/../build/gen_records}")
cd "$(dirname "$0")"

# name, extraction parameters (pattern seed, block size), patch parameters
# (image seed, image mode, block size), remint run parameters (arguments
# and folder, image seed, image mode), unmint run parameters (arguments,
# folder, --strict and keys), records
seed() {
  printf "$2" >"corpus/extract_records_fuzz/$1"
  printf "$3" >"corpus/patch_records_fuzz/$1"
  printf "$4" >"corpus/remint_flow_fuzz/$1"
  printf "$5" >"corpus/unmint_flow_fuzz/$1"
  cat >>"corpus/extract_records_fuzz/$1"
  for target in patch_records_fuzz remint_flow_fuzz unmint_flow_fuzz; do
    tail -c +4 "corpus/extract_records_fuzz/$1" >>"corpus/$target/$1"
  done
}

# A seed of unmint's run alone: name, run parameters, records.
unmint_seed() {
  { printf "$2"; cat; } >"corpus/unmint_flow_fuzz/$1"
}

rm -rf corpus
mkdir -p corpus/extract_records_fuzz corpus/patch_records_fuzz corpus/remint_flow_fuzz corpus/unmint_flow_fuzz
"$gen" sample | seed sample '\x01\x00\x00' '\x00\x00\x00\x01\x00\x00\x00' '\x00\x00\x00\x00\x01\x01' '\x02'
"$gen" random 5 6 0 | seed random '\x02\x00\x07' '\x00\x00\x00\x02\x07\x00\x07' '\x01\x00\x00\x00\x02\x00' '\x00'
"$gen" random 11 6 1 | seed overlapping '\x03\x01\x01' '\x00\x00\x00\x03\x05\x01\x01' '\x10\x00\x00\x00\x03\x01' '\x40'
"$gen" sparse 3 | seed sparse '\x04\x00\x40' '\x00\x00\x00\x04\x01\x00\x40' '\x45\x00\x00\x00\x04\x01' '\x14'
"$gen" sample | head -c 100 | seed cut '\x05\x00\x10' '\x00\x00\x00\x05\x03\x00\x10' '\x00\x00\x00\x00\x05\x00' '\x03'
"$gen" sample | head -c -9 | seed no_checksum '\x06\x00\x02' '\x00\x00\x00\x06\x01\x00\x02' '\x40\x00\x00\x00\x06\x01' '\x2d'
"$gen" sample | seed named_copy '\x01\x00\x00' '\x00\x00\x00\x01\x00\x00\x00' '\x42\x00\x00\x00\x01\x01' '\x09'
{ "$gen" random 2 3 0 | head -c -8; printf 'SX'; } | seed rejected '\x07\x00\x20' '\x00\x00\x00\x07\x00\x00\x20' '\x28\x00\x00\x00\x07\x00' '\x25'

# Text forms: S3 lines as sb7_to_srec writes them; the same in lower case
# with CR LF; S2 lines with a header, a count and an S8 end; Intel HEX with
# a linear page, a segment (after a page of 0) and a start address; a line
# that is no record; blank lines before the first line, and a segment line
# after a page that is not 0.
to_text=$(dirname "$gen")/sb7_to_srec
"$gen" random 7 5 0 | "$to_text" | seed text_s3 '\x02\x00\x07' '\x00\x00\x00\x02\x07\x00\x07' '\x01\x00\x00\x00\x02\x00' '\x00'
"$gen" random 9 5 1 | "$to_text" | tr 'A-F' 'a-f' | sed 's/$/\r/' |
  seed text_lower_crlf '\x03\x01\x01' '\x00\x00\x00\x03\x05\x01\x01' '\x10\x00\x00\x00\x03\x01' '\x40'
printf 'S00A00004D594657207631EB\r\nS214000100000102030405060708090A0B0C0D0E0F72\r\nS5030001FB\r\nS8040080007B\r\n' |
  seed text_s28 '\x04\x00\x40' '\x00\x00\x00\x04\x01\x00\x40' '\x00\x00\x00\x00\x04\x01' '\x14'
printf ':020000040001f9\n:10010000000102030405060708090a0b0c0d0e0f77\n:020000040000fa\n:020000021000ec\n:02001000aabb89\n:040000050000800077\n:00000001ff\n' |
  seed text_intel_hex '\x01\x00\x00' '\x00\x00\x00\x01\x00\x00\x00' '\x41\x00\x00\x00\x01\x01' '\x02'
printf 'S1050100AABB94\nS1050102CCDD4E\nS1050104EEFF\nS9030000FC\n' |
  seed text_rejected '\x07\x00\x20' '\x00\x00\x00\x07\x00\x00\x20' '\x28\x00\x00\x00\x07\x00' '\x25'
printf '\r\n\nS1050100AABB94\n\r\nS1050102CCDD4E\nS9030000FC\n' |
  seed text_blank_first '\x02\x00\x07' '\x00\x00\x00\x02\x07\x00\x07' '\x01\x00\x00\x00\x02\x00' '\x00'
printf ':020000040001F9\n:0200100041426B\n:020000021000EC\n:0200100041426B\n:00000001FF\n' |
  seed text_mixed_bases '\x03\x01\x01' '\x00\x00\x00\x03\x05\x01\x01' '\x10\x00\x00\x00\x03\x01' '\x40'

# unmint alone: a wrong checksum under --strict, a missing record file, an
# image named by -o that is the record file, Q and the end of input at the
# prompt, the usage line, the help, a name without a dot and one in a
# folder, a text S-record file, blank lines before a first line that is
# no record.
{ "$gen" sample | head -c 9; printf '\x00'; "$gen" sample | tail -c +11; } | unmint_seed wrong_checksum_strict '\x22'
"$gen" sample | unmint_seed missing '\x08'
"$gen" sample | unmint_seed image_is_record_file '\x1a'
"$gen" sample | unmint_seed quit '\x80'
"$gen" sample | unmint_seed no_key '\xc0'
"$gen" sample | unmint_seed bad_fill '\x06'
"$gen" sample | unmint_seed help '\x0f'
"$gen" sparse 1 | unmint_seed no_dot '\x4b'
"$gen" sample | unmint_seed in_a_folder '\x1c'
"$gen" sample | unmint_seed in_a_folder_strict '\x2c'
printf 'S00600004844521B' | unmint_seed text_form '\x01'
printf '\r\n\nS1050100AA050102CCDD4E\nS9030000FC\n' | unmint_seed blank_lines_then_no_record '\x00'
# Firmware that lies elsewhere, refused with where its data lie (binary,
# and text past a line with data); a lower-case "s" and a byte-order mark
# before the first line, each told.
"$gen" window 0x08000000 1000 | unmint_seed outside_the_image '\x00'
printf 'S1050100AABB94\nS3060803FFFF7779\n' | unmint_seed text_outside_the_image '\x00'
printf 's1050100aabb94\ns9030000fc\n' | unmint_seed lower_case_s '\x00'
printf '\xef\xbb\xbf:020000040800F2\n:00000001FF\n' | unmint_seed byte_order_mark '\x00'
printf '\r\n\n\xef\xbb\xbfS1050100AABB94\n' | unmint_seed blank_lines_then_byte_order_mark '\x00'
printf 'SB\x92\x92\x00\x00\x5d' | unmint_seed outside_the_image_without_data '\x14'
# remint's run only: a working copy that names a device, and a short image
# over an earlier copy, which must survive.
{ printf '\x80\x00\x00\x00\x00\x01'; "$gen" sample; } >corpus/remint_flow_fuzz/device_copy
{ printf '\x48\x00\x00\x00\x00\x01'; "$gen" sample; } >corpus/remint_flow_fuzz/short_image_over_earlier_copy
# The working copy's lock fails, over an earlier copy; no locks at all.
{ printf '\x40\x00\x00\x00\x00\x03'; "$gen" sample; } >corpus/remint_flow_fuzz/lock_fails_over_earlier_copy
{ printf '\x00\x00\x00\x00\x00\x05'; "$gen" sample; } >corpus/remint_flow_fuzz/no_locks
