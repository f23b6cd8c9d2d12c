#!/usr/bin/env bash
# scripts/wine-run, called by root, runs Wine as nobody: a program or a
# current folder that nobody cannot reach must stop it with a message that
# names the folder in the way, not Wine's bare c0000135. The folders here
# are made by mktemp -d, which lets only their owner in, as a clone made
# inside one has them.
#   wine_run_test.sh WINE_RUN UNMINT_EXE
set -euo pipefail
wine_run=$1 unmint_exe=$2
if [ "$(id -u)" -ne 0 ]; then
  echo "skipped: only root's runs go through nobody"
  exit 77
fi
closed=$(mktemp -d)
trap 'rm -rf "$closed"' EXIT
clone=$closed/clone
mkdir -p "$clone/build-windows"
cp "$unmint_exe" "$clone/build-windows/unmint.exe"
cp /bin/true "$clone/build-windows/harness"
failures=0

# expect NAME FOLDER WANTED_CODE WANTED_OUTPUT COMMAND...: runs COMMAND
# in FOLDER; WANTED_OUTPUT is a pattern the joined output must match.
expect() {
  local name=$1 folder=$2 wanted_code=$3 wanted_output=$4 code=0 output
  shift 4
  output=$(cd "$folder" && "$@" 2>&1) || code=$?
  if [ "$code" -ne "$wanted_code" ] || [[ $output != $wanted_output ]] || [[ $output = *c0000135* ]]; then
    echo "FAIL $name: exit code $code (wanted $wanted_code), output: $output"
    failures=$((failures + 1))
  else
    echo "ok   $name: $output"
  fi
}

blocked="wine-run: Wine runs as nobody when root starts it, and nobody cannot reach *: $closed is drwx------, owned by root;*"
# The program, given from inside the clone and by its full path, and a
# host program (--host); then the current folder alone.
expect program_in_closed_folder "$clone" 125 "$blocked" "$wine_run" build-windows/unmint.exe --version
expect program_by_full_path /tmp 125 "$blocked" "$wine_run" "$clone/build-windows/unmint.exe" --version
expect host_program_in_closed_folder "$clone" 125 "$blocked" "$wine_run" --host build-windows/harness
expect current_folder_closed "$clone" 125 "$blocked" "$wine_run" "$unmint_exe" --version
# The same runs once the folder lets others in.
chmod 755 "$closed"
expect program_in_open_folder "$clone" 0 "unmint *" "$wine_run" build-windows/unmint.exe --version
expect host_program_in_open_folder "$clone" 0 "" "$wine_run" --host build-windows/harness
expect current_folder_open "$clone" 0 "unmint *" "$wine_run" "$unmint_exe" --version
exit $((failures > 0))
