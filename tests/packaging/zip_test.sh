#!/usr/bin/env bash
# The Windows zip of a Windows build, made as a user makes it (`cpack` in
# the build folder, where it stays): what it holds, the CR LF of its text
# files, each program's version as Explorer's Properties show it, read
# back under Wine from the programs unpacked from the zip, the checksums
# of every other file as a user checks them, and the manual pages' links
# to each other.
#   zip_test.sh BUILD_FOLDER VERSION WINE_RUN
set -euo pipefail
build=$1 version=$2 wine_run=$3

zip=$build/unmint-remint-$version-windows-x64.zip
rm -f "$build"/unmint-remint-*.zip
(cd "$build" && cpack >/dev/null)
echo "$zip"
unzip -l "$zip"
expected="LICENSE.txt README.txt SHA256SUMS.txt remint.exe remint.html sb7_to_srec.exe sb7_to_srec.html srec_to_sb7.exe srec_to_sb7.html unmint.exe unmint.html"
held=$(unzip -Z1 "$zip" | LC_ALL=C sort | tr '\n' ' ')
if [ "$held" != "$expected " ]; then
  echo "the zip holds $held, not $expected" >&2
  exit 1
fi
# Wine, run by root, runs as nobody (scripts/wine-run), who must reach
# the unpacked programs.
unpacked=$(mktemp -d)
trap 'rm -rf "$unpacked"' EXIT
chmod 755 "$unpacked"
unzip -q "$zip" -d "$unpacked"
for text in README.txt LICENSE.txt SHA256SUMS.txt; do
  bare=$(grep -c -v $'\r$' "$unpacked/$text" || true)
  if [ "$bare" != 0 ] || [ "$(tail -c 2 "$unpacked/$text" | od -An -tx1)" != " 0d 0a" ]; then
    echo "$text: $bare lines without CR LF, or no line end at its end" >&2
    exit 1
  fi
  echo "$text: $(wc -l <"$unpacked/$text") lines, every one ending in CR LF"
done
properties=$("$wine_run" "$build/tests/show_file_properties.exe" \
  "$unpacked/unmint.exe" "$unpacked/remint.exe" "$unpacked/sb7_to_srec.exe" "$unpacked/srec_to_sb7.exe" | tr -d '\r')
echo "$properties"
for field in "File version       $version.0" "Product version    $version" "Icon               16, 32, 48, 256 pixels"; do
  if [ "$(grep -c -x -F -- "  $field" <<<"$properties")" != 4 ]; then
    echo "not every program of the zip shows $field" >&2
    exit 1
  fi
done
(cd "$unpacked" && sha256sum -c --strict SHA256SUMS.txt)
listed=$(cut -c67- "$unpacked/SHA256SUMS.txt" | tr -d '\r' | LC_ALL=C sort | tr '\n' ' ')
if [ "$listed" != "${expected/SHA256SUMS.txt /} " ]; then
  echo "SHA256SUMS.txt lists $listed, not every other file of the zip" >&2
  exit 1
fi
for page in unmint remint sb7_to_srec srec_to_sb7; do
  for other in unmint remint sb7_to_srec srec_to_sb7; do
    [ "$page" = "$other" ] && continue
    named=$(grep -o "<b>$other</b>(1)" "$unpacked/$page.html" | wc -l)
    linked=$(grep -o "<a href=\"$other.html\"><b>$other</b>(1)</a>" "$unpacked/$page.html" | wc -l)
    if [ "$named" = 0 ] || [ "$named" != "$linked" ]; then
      echo "$page.html names $other(1) $named times, links it $linked times" >&2
      exit 1
    fi
  done
done
echo "SHA256SUMS.txt checks every other file; the manual pages link each other"
