#!/usr/bin/env bash
# Writes the seed corpus of the fuzz targets from our own record generator:
#   fuzz/make_corpus.sh [path/to/gen_records]    (default build/gen_records)
# Each seed is the target's leading parameter bytes, then a record file.
set -euo pipefail
gen=$(realpath "${1:-$(dirname "$0")/../build/gen_records}")
cd "$(dirname "$0")"

# name, extraction parameters (pattern seed, block size), patch parameters
# (image seed, image mode, block size), remint run parameters (arguments
# and folder, image seed, image mode), records
seed() {
  printf "$2" >"corpus/extract_records_fuzz/$1"
  printf "$3" >"corpus/patch_records_fuzz/$1"
  printf "$4" >"corpus/remint_flow_fuzz/$1"
  cat >>"corpus/extract_records_fuzz/$1"
  tail -c +4 "corpus/extract_records_fuzz/$1" >>"corpus/patch_records_fuzz/$1"
  tail -c +4 "corpus/extract_records_fuzz/$1" >>"corpus/remint_flow_fuzz/$1"
}

rm -rf corpus
mkdir -p corpus/extract_records_fuzz corpus/patch_records_fuzz corpus/remint_flow_fuzz
"$gen" sample | seed sample '\x01\x00\x00' '\x00\x00\x00\x01\x00\x00\x00' '\x00\x00\x00\x00\x01\x01'
"$gen" random 5 6 0 | seed random '\x02\x00\x07' '\x00\x00\x00\x02\x07\x00\x07' '\x01\x00\x00\x00\x02\x00'
"$gen" random 11 6 1 | seed overlapping '\x03\x01\x01' '\x00\x00\x00\x03\x05\x01\x01' '\x10\x00\x00\x00\x03\x01'
"$gen" sparse 3 | seed sparse '\x04\x00\x40' '\x00\x00\x00\x04\x01\x00\x40' '\x45\x00\x00\x00\x04\x01'
"$gen" sample | head -c 100 | seed cut '\x05\x00\x10' '\x00\x00\x00\x05\x03\x00\x10' '\x00\x00\x00\x00\x05\x00'
"$gen" sample | head -c -9 | seed no_checksum '\x06\x00\x02' '\x00\x00\x00\x06\x01\x00\x02' '\x40\x00\x00\x00\x06\x01'
"$gen" sample | seed named_copy '\x01\x00\x00' '\x00\x00\x00\x01\x00\x00\x00' '\x42\x00\x00\x00\x01\x01'
{ "$gen" random 2 3 0 | head -c -8; printf 'SX'; } | seed rejected '\x07\x00\x20' '\x00\x00\x00\x07\x00\x00\x20' '\x28\x00\x00\x00\x07\x00'
# remint's run only: a working copy that names a device, and a short image
# over an earlier copy, which must survive.
{ printf '\x80\x00\x00\x00\x00\x01'; "$gen" sample; } >corpus/remint_flow_fuzz/device_copy
{ printf '\x48\x00\x00\x00\x00\x01'; "$gen" sample; } >corpus/remint_flow_fuzz/short_image_over_earlier_copy
# The working copy's lock fails, over an earlier copy; no locks at all.
{ printf '\x40\x00\x00\x00\x00\x03'; "$gen" sample; } >corpus/remint_flow_fuzz/lock_fails_over_earlier_copy
{ printf '\x00\x00\x00\x00\x00\x05'; "$gen" sample; } >corpus/remint_flow_fuzz/no_locks
