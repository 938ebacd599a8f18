# bash completion for varnok-cli and the viewer varnok, loaded by bash-completion: installed as
# completions/varnok-cli, with completions/varnok a link to it.
# shellcheck disable=SC2207 # the words offered here hold no spaces: split as bash-completion does

# The files a backup can be (names ending in ".sms", in that letter case, as the programs list
# them) and the folders that may hold them; only folders with "-d". A path that begins with "-"
# would be taken for an option, so it is offered only after "--", which $1 says ("true").
_varnok_paths() {
    local ended=$1 folders_only=${2-}
    if [[ $folders_only == -d ]]; then _filedir -d; else _filedir sms; fi
    local path kept=()
    for path in "${COMPREPLY[@]}"; do
        [[ $path == -* ]] && ! $ended && continue
        [[ $path == *.sms || -d ${path/#\~/$HOME} ]] && kept+=("$path")
    done
    COMPREPLY=("${kept[@]}")
}

_varnok_cli() {
    local cur prev words cword split
    _init_completion -s || return

    local commands="find show export help"
    local filters="--since --until --contact --text --kind --folder --region"
    local -A options=(
        [find]="-h --help -q --quiet -v --verbose --null $filters"
        [show]="-h --help -q --quiet -v --verbose --format --sort --timezone --folder-type --keep-duplicates $filters"
        [export]="-h --help -q --quiet -v --verbose --overwrite --output-dir $filters"
        [help]=""
    )

    # The command is the first word that is not an option.
    local i command=""
    for ((i = 1; i < cword; i++)); do
        if [[ ${words[i]} != -* ]]; then
            command=${words[i]}
            break
        fi
    done

    if [[ -z $command ]]; then
        if [[ $cur == -* ]]; then
            COMPREPLY=($(compgen -W "-h --help --version" -- "$cur"))
        else
            COMPREPLY=($(compgen -W "$commands" -- "$cur"))
        fi
        return
    fi
    [[ -v options[$command] ]] || return

    if [[ $command == help ]]; then
        ((cword == i + 1)) && COMPREPLY=($(compgen -W "find show export" -- "$cur"))
        return
    fi

    # Past "--" every word is a path.
    local ended=false
    for ((i = i + 1; i < cword; i++)); do
        [[ ${words[i]} == -- ]] && ended=true
    done

    if ! $ended; then
        # The value of an option of this command.
        if [[ " ${options[$command]} " == *" $prev "* ]]; then
            case $prev in
                --format)
                    COMPREPLY=($(compgen -W "text json csv xml html" -- "$cur"))
                    return
                    ;;
                --kind)
                    COMPREPLY=($(compgen -W "sms mms" -- "$cur"))
                    return
                    ;;
                --sort)
                    COMPREPLY=($(compgen -W "path time" -- "$cur"))
                    return
                    ;;
                --folder-type)
                    # NAME=TYPE: the known names, then the types after "=", where readline
                    # starts a new word.
                    if [[ $cur == *=* ]]; then
                        COMPREPLY=($(compgen -W "received sent draft" -- "${cur#*=}"))
                    else
                        COMPREPLY=($(compgen -S = -W "Inbox Outbox Sent Drafts Входящие Исходящие Отправленные Черновики" -- "$cur"))
                        compopt -o nospace
                    fi
                    return
                    ;;
                --timezone)
                    local zones
                    zones=$(awk '!/^#/ { print $3 }' /usr/share/zoneinfo/zone1970.tab 2>/dev/null)
                    COMPREPLY=($(compgen -W "UTC $zones" -- "$cur"))
                    return
                    ;;
                --region)
                    local regions
                    regions=$(awk '!/^#/ { print $1 }' /usr/share/zoneinfo/iso3166.tab 2>/dev/null)
                    COMPREPLY=($(compgen -W "$regions" -- "$cur"))
                    return
                    ;;
                --output-dir)
                    _filedir -d
                    return
                    ;;
                --since | --until | --contact | --text | --folder)
                    return
                    ;;
            esac
        fi
        $split && return

        if [[ $cur == -* ]]; then
            COMPREPLY=($(compgen -W "${options[$command]} --" -- "$cur"))
            return
        fi
    fi

    if [[ $command == find ]]; then
        _varnok_paths $ended -d
    else
        _varnok_paths $ended
    fi
}
complete -F _varnok_cli varnok-cli

_varnok() {
    local cur prev words cword
    _init_completion || return

    local i ended=false
    for ((i = 1; i < cword; i++)); do
        [[ ${words[i]} == -- ]] && ended=true
    done
    if ! $ended && [[ $cur == -* ]]; then
        COMPREPLY=($(compgen -W "-h --help --version --" -- "$cur"))
        return
    fi
    # The viewer opens one backup file or folder.
    _varnok_paths $ended
}
complete -F _varnok varnok
