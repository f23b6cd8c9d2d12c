# bash completion for unmint, remint, sb7_to_srec and srec_to_sb7;
# installed once under each command's name, as bash-completion looks them
# up.
#
# The options come from the program's own --help, which its options table
# writes, so that completion offers exactly what the installed program
# takes: "  -o FILE", "  --fill 00|FF", "  --set ADDR=HEX", "  -h, --help".
# A value of choices ("00|FF") completes to those, FILE to any file name,
# and any other (an address, a length, bytes) to nothing. File names complete by the program's rules: the record file
# (.sb7, or a text form's .s19, .s28, .s37, .srec, .mot or .hex, each all
# in lower or all in upper case) first, then, for remint, the image (.bin
# or .BIN); sb7_to_srec takes a binary record file, srec_to_sb7 a text one.

_unmint_remint_text_extensions=(.s19 .S19 .s28 .S28 .s37 .S37 .srec .SREC .mot .MOT .hex .HEX)

# Sets _unmint_remint_options to the spellings the command's help lists,
# and _unmint_remint_values[SPELLING] to the value each one takes.
_unmint_remint_read_help() {
    local command=$1 line word spelling
    local -a words
    _unmint_remint_options=()
    _unmint_remint_values=()
    while IFS= read -r line; do
        [[ $line == "  -"* ]] || continue
        read -ra words <<<"$line"
        spelling=
        for word in "${words[@]}"; do
            if [[ -n $spelling ]]; then
                # A value is written in capitals or as choices; the help
                # text after the spellings is not.
                [[ $word =~ ^[A-Z0-9|=]+$ ]] && _unmint_remint_values[$spelling]=$word
                break
            fi
            [[ $word == -* ]] || break
            _unmint_remint_options+=("${word%,}")
            [[ $word == *, ]] || spelling=$word
        done
    done < <("$command" --help 2>/dev/null </dev/null)
}

# Adds the folders and the files among them whose names end in one of the
# extensions given, for the word being completed.
_unmint_remint_files() {
    local name extension
    local -a names
    compopt -o filenames 2>/dev/null
    mapfile -t names < <(compgen -f -- "$cur")
    for name in "${names[@]}"; do
        if [[ -d $name ]]; then
            COMPREPLY+=("$name")
            continue
        fi
        for extension in "$@"; do
            if [[ $name == *"$extension" ]]; then
                COMPREPLY+=("$name")
                break
            fi
        done
    done
}

_unmint_remint() {
    local command=$1 cur=${COMP_WORDS[COMP_CWORD]} prev=
    ((COMP_CWORD > 0)) && prev=${COMP_WORDS[COMP_CWORD - 1]}
    local -a _unmint_remint_options
    local -A _unmint_remint_values
    if [[ ${command##*/} == sb7_to_srec || ${command##*/} == srec_to_sb7 ]]; then
        _unmint_remint_options=(-h --help -o --)
        _unmint_remint_values=([-o]=FILE)
    else
        _unmint_remint_read_help "${COMP_WORDS[0]}"
    fi
    COMPREPLY=()

    # Which file the current word is: count the file names before it,
    # leaving out the options and their values.
    local i word files=0 ended=
    for ((i = 1; i < COMP_CWORD; ++i)); do
        word=${COMP_WORDS[i]}
        if [[ -n $ended ]]; then
            ((++files))
        elif [[ $word == -- ]]; then
            ended=yes
        elif [[ -n ${_unmint_remint_values[$word]+set} ]]; then
            ((++i))
        elif [[ " ${_unmint_remint_options[*]} " != *" $word "* ]]; then
            ((++files))
        fi
    done

    if [[ -z $ended && -n ${_unmint_remint_values[$prev]+set} ]]; then
        local value=${_unmint_remint_values[$prev]}
        if [[ $value == *"|"* ]]; then
            COMPREPLY=($(compgen -W "${value//|/ }" -- "$cur"))
        elif [[ $value == FILE ]]; then
            _unmint_remint_files ""
        fi
        return
    fi
    if [[ -z $ended && $cur == -* ]]; then
        COMPREPLY=($(compgen -W "${_unmint_remint_options[*]}" -- "$cur"))
        return
    fi
    case ${command##*/}:$files in
    remint:1) _unmint_remint_files .bin .BIN ;;
    sb7_to_srec:0) _unmint_remint_files .sb7 .SB7 ;;
    srec_to_sb7:0) _unmint_remint_files "${_unmint_remint_text_extensions[@]}" ;;
    *:0) _unmint_remint_files .sb7 .SB7 "${_unmint_remint_text_extensions[@]}" ;;
    esac
}

complete -F _unmint_remint unmint remint sb7_to_srec srec_to_sb7
