#!/usr/bin/env bash
# The Debian package of a release build, made as a user makes it
# (`cpack -G DEB` in the build folder, where it stays): what it holds,
# lintian's findings (all printed; only an error fails), the punctuation
# of its description, and each program run from the unpacked package.
#   deb_test.sh BUILD_FOLDER SOURCE_FOLDER
# Exits 77 (skipped) where lintian is not installed.
set -euo pipefail
build=$1 source=$2
command -v lintian >/dev/null || { echo "lintian is not installed (scripts/setup --all installs it)"; exit 77; }

rm -f "$build"/unmint-remint_*.deb
(cd "$build" && cpack -G DEB >/dev/null)
debs=("$build"/unmint-remint_*.deb)
deb=${debs[0]}
[ -f "$deb" ] || { echo "cpack made no unmint-remint_*.deb in $build" >&2; exit 1; }
echo "$deb"
dpkg-deb --contents "$deb"
# lintian warns on stderr when it runs as root, as CI does.
findings=$(lintian --pedantic --show-overrides "$deb" 2>&1 | grep -v '^running with root privileges' || true)
echo "lintian's findings, overridden ones too:"
echo "${findings:-(none)}"
if grep -q '^E:' <<<"$findings"; then
  echo "lintian reports errors" >&2
  exit 1
fi
# The long description keeps the punctuation it is written with. (Read
# whole first: grep -q, done at the first match, could end dpkg-deb by
# SIGPIPE, which pipefail takes for a failure.)
description=$(dpkg-deb -f "$deb" Description)
grep -q 'read only that; srec_to_sb7 turns' <<<"$description" ||
  { echo "the package's description lost a \";\"" >&2; exit 1; }

unpacked=$(mktemp -d)
trap 'rm -rf "$unpacked"' EXIT
dpkg-deb -x "$deb" "$unpacked"
version=$(dpkg-deb -f "$deb" Version)
for program in unmint remint sb7_to_srec srec_to_sb7; do
  said=$("$unpacked/usr/bin/$program" --version)
  [ "$said" = "$program $version" ] || { echo "$program --version says \"$said\", not \"$program $version\"" >&2; exit 1; }
  echo "$said"
done
sample=$source/samples/sample.sb7
echo "sb7_to_srec: $("$unpacked/usr/bin/sb7_to_srec" "$sample" | wc -l) text records from samples/sample.sb7"
"$unpacked/usr/bin/sb7_to_srec" "$sample" | "$unpacked/usr/bin/srec_to_sb7" | cmp - "$sample"
echo "srec_to_sb7: the text form back into samples/sample.sb7, byte for byte"
