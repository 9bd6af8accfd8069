# SPDX-License-Identifier: GPL-3.0-or-later
# bash completion for mkshow, installed as share/bash-completion/completions/mkshow.
# The options are those of mkshow --help; a test compares the two.
_mkshow() {
    local cur=${COMP_WORDS[COMP_CWORD]} prev=${COMP_WORDS[COMP_CWORD - 1]}
    case $prev in
    --colors | --colours)
        COMPREPLY=($(compgen -W "2 4 8 16 32 64 128 256" -- "$cur"))
        return
        ;;
    --for)
        COMPREPLY=($(compgen -W "linux-x86_64 linux-arm64" -- "$cur"))
        return
        ;;
    --memory)
        COMPREPLY=($(compgen -W "120 250 500 1000 2000" -- "$cur"))
        return
        ;;
    --captions)
        COMPREPLY=($(compgen -W "name date none" -- "$cur"))
        return
        ;;
    --hold | --fade | --caption | --title)
        return
        ;;
    -o | --viewer | --list)
        compopt -o filenames
        COMPREPLY=($(compgen -f -- "$cur"))
        return
        ;;
    esac
    if [[ $cur == -* ]]; then
        COMPREPLY=($(compgen -W "-o --fill --colors --colours --for --force --viewer -r --list --hold --fade --captions --caption --shuffle --once --title --memory --help -h --version" -- "$cur"))
    else
        compopt -o filenames
        COMPREPLY=($(compgen -f -- "$cur"))
    fi
}
complete -F _mkshow mkshow
