# The bash completion of unmint, remint, sb7_to_srec and srec_to_sb7, driven as bash
# drives it: the function that `complete -p` names for the command, called
# with COMP_WORDS and COMP_CWORD set, in a folder of known files, with the
# built programs first on PATH so that the options come from their help.
#
#   bash --norc --noprofile bash_completion_test.bash COMPLETION PROGRAM_FOLDER
set -u
completion=$(realpath "$1")
export PATH="$(realpath "$2"):$PATH"
folder=$(mktemp -d)
trap 'rm -rf "$folder"' EXIT
cd "$folder" || exit 1
mkdir fw
touch -- rom.sb7 ROM2.SB7 "my rom.sb7" Rom.Sb7 rom.sb7.bak -dash.sb7 rom.bin EDIT.BIN Edit.Bin notes.txt fw/inner.sb7 fw/inner.bin
# shellcheck source=/dev/null
source "$completion"

failures=0

# complete WORD... : the replies for the last word, sorted, joined by "|".
complete_words() {
    local -a words=("$@")
    local registered function
    registered=$(complete -p "${words[0]##*/}" 2>/dev/null) || { echo "(no completion for ${words[0]})"; return; }
    [[ $registered =~ -F\ ([^ ]+) ]] || { echo "(not a function: $registered)"; return; }
    function=${BASH_REMATCH[1]}
    COMP_WORDS=("${words[@]}")
    COMP_CWORD=$((${#words[@]} - 1))
    COMP_LINE="${words[*]}"
    COMP_POINT=${#COMP_LINE}
    COMPREPLY=()
    "$function" "${words[0]}" "${words[COMP_CWORD]}" "${words[COMP_CWORD - 1]:-}"
    local IFS='|'
    printf '%s\n' "${COMPREPLY[*]}" | tr '|' '\n' | LC_ALL=C sort | paste -sd '|' -
}

# check exactly|including "A|B|C" WORD...: the replies are those, or hold
# them all (where options that other changes add may join them).
check() {
    local how=$1 expected=$2
    shift 2
    local got
    got=$(complete_words "$@")
    local ok=yes
    if [[ $how == exactly ]]; then
        [[ $got == "$expected" ]] || ok=
    else
        local item
        local -a items
        IFS='|' read -ra items <<<"$expected"
        for item in "${items[@]}"; do
            [[ "|$got|" == *"|$item|"* ]] || ok=
        done
    fi
    if [[ -z $ok ]]; then
        echo "FAIL: $* -> [$got], expected $how [$expected]"
        ((++failures))
    else
        echo "ok:   $* -> [$got]"
    fi
}

# Registered for each command by name.
for command in unmint remint sb7_to_srec srec_to_sb7; do
    registered=$(complete -p "$command" 2>&1)
    if [[ $registered != "complete -F "*" $command" ]]; then
        echo "FAIL: complete -p $command gives: $registered"
        ((++failures))
    fi
done

# The record file: folders and .sb7 or .SB7, no other case, no other end.
check exactly "-dash.sb7|ROM2.SB7|fw|my rom.sb7|rom.sb7" unmint ""
check exactly "rom.sb7" unmint r
check exactly "ROM2.SB7" unmint R
check exactly "fw/inner.sb7" unmint fw/
check exactly "-dash.sb7|ROM2.SB7|fw|my rom.sb7|rom.sb7" sb7_to_srec ""
# remint: the record file, then the image, then nothing.
check exactly "-dash.sb7|ROM2.SB7|fw|my rom.sb7|rom.sb7" remint ""
check exactly "EDIT.BIN|fw|rom.bin" remint rom.sb7 ""
check exactly "fw/inner.bin" remint rom.sb7 fw/
check exactly "" remint rom.sb7 rom.bin ""
check exactly "" unmint rom.sb7 ""
# Options and their values are no file names; -o takes any file.
check exactly "EDIT.BIN|fw|rom.bin" remint -o new.sb7 --strict rom.sb7 ""
check exactly "-dash.sb7|ROM2.SB7|fw|my rom.sb7|rom.sb7" unmint --fill FF ""
check exactly "-dash.sb7|EDIT.BIN|Edit.Bin|ROM2.SB7|Rom.Sb7|fw|my rom.sb7|notes.txt|rom.bin|rom.sb7|rom.sb7.bak" \
    unmint -o ""
check exactly "notes.txt" remint rom.sb7 -o n
# --fill's two values.
check exactly "00|FF" unmint --fill ""
check exactly "FF" unmint --fill F
# An address, a length or bytes complete to nothing, and are no file names.
check exactly "" unmint --base ""
check exactly "" remint --size ""
check exactly "" remint --set ""
check exactly "-dash.sb7|ROM2.SB7|fw|my rom.sb7|rom.sb7" unmint --base 0x08000000 --size 256K ""
check exactly "-dash.sb7|ROM2.SB7|fw|my rom.sb7|rom.sb7" remint --set 0x08001F00=4A5A ""
check including "--base|--size|--set" remint -
# The options, from the programs' help.
check including "--|--fill|--help|--strict|--version|-V|-h|-o" unmint -
check including "--|--help|--strict|--version|-V|-h|-o" remint -
check exactly "--fill" unmint --f
check exactly "--strict" remint --st
check including "--json|--quiet|-q" unmint -
check exactly "--json" remint --j
# A flag takes no value: the word after it is the record file.
check exactly "-dash.sb7|ROM2.SB7|fw|my rom.sb7|rom.sb7" unmint --json -q ""
check exactly "--|--help|-h|-o" sb7_to_srec -
# After "--" every word is a file name, even one that starts with "-".
check exactly "-dash.sb7" unmint -- -
check exactly "EDIT.BIN|fw|rom.bin" remint -- -dash.sb7 ""

# Text record files: the programs and srec_to_sb7 take them, all in
# lower or all in upper case; sb7_to_srec does not.
mkdir text
touch -- text/fw.s19 text/FW.S28 text/fw.s37 text/fw.srec text/fw.mot text/fw.hex text/FW.HEX text/fw.Hex \
    text/fw.sb7 text/fw.bin text/fw.txt
check exactly "text/FW.HEX|text/FW.S28|text/fw.hex|text/fw.mot|text/fw.s19|text/fw.s37|text/fw.sb7|text/fw.srec" \
    unmint text/
check exactly "text/FW.HEX|text/FW.S28|text/fw.hex|text/fw.mot|text/fw.s19|text/fw.s37|text/fw.sb7|text/fw.srec" \
    remint text/
check exactly "text/fw.bin" remint text/fw.s19 text/
check exactly "text/FW.HEX|text/FW.S28|text/fw.hex|text/fw.mot|text/fw.s19|text/fw.s37|text/fw.srec" srec_to_sb7 text/
check exactly "text/fw.sb7" sb7_to_srec text/
check exactly "--|--help|-h|-o" srec_to_sb7 -

if ((failures)); then
    echo "$failures failed"
    exit 1
fi
echo "all passed"
