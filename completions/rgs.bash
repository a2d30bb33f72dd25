# bash completion for rgs: its options, the two console widths, and scripts (.rgs in any
# letter case) and folders. Installed as share/bash-completion/completions/rgs.

_rgs()
{
    local cur prev words cword split
    _init_completion -s || return

    case $prev in
        --columns)
            COMPREPLY=($(compgen -W '40 80' -- "$cur"))
            return
            ;;
        --wav)
            _filedir '@([wW][aA][vV])'
            return
            ;;
        --trace)
            _filedir
            return
            ;;
        --errors)
            COMPREPLY=($(compgen -W 'exit' -- "$cur"))
            return
            ;;
        --help | -h | --version | -V | --lsp)
            return
            ;;
    esac
    $split && return

    if [[ $cur == -* ]]; then
        COMPREPLY=($(compgen -W '--columns --wav --trace --errors=exit --check --lsp --help --version' -- "$cur"))
        return
    fi
    _filedir '@([rR][gG][sS])'
} &&
    complete -F _rgs rgs
