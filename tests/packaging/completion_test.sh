#!/usr/bin/env bash
# The shell completion of varnok-cli and varnok, and its agreement with the programs and the
# manual pages:
# (a) bash's completion functions, run as bash runs them, answer a table of partial command lines
#     with the commands, a command's options, the values of an option, folders and backup files;
# (b) the options each command's --help lists are exactly the ones the bash completion offers
#     (fish's too), and the manual page and the zsh script name each of them; the values that
#     --help lists for an option ({csv,html,...}) are exactly the ones bash, fish and zsh offer;
# (c) the zsh and fish scripts parse.
# Usage: completion_test.sh SOURCE_ROOT VARNOK_CLI [VARNOK]
set -euo pipefail
root=$(realpath "$1")
cli=$(realpath "$2")
viewer=${3:+$(realpath "$3")}
completions=$root/packaging/completions
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0
failed() {
    echo "FAIL: $*" >&2
    failures=$((failures + 1))
}

# The words bash's completion offers for LINE, the cursor at its end, sorted, one line: LINE is
# split into words at spaces, and at "=" as readline's word breaks split it.
complete_line() {
    local line=$1 program
    program=${line%% *}
    (
        cd "$work/files"
        # shellcheck disable=SC1091
        source /usr/share/bash-completion/bash_completion
        # shellcheck disable=SC1091
        source "$completions/varnok-cli.bash"
        # Options for readline, which is not completing here.
        # shellcheck disable=SC2317 # called by the completion functions
        compopt() { :; }
        local word
        COMP_WORDS=()
        for word in $line; do
            while [[ $word =~ ^([^=]*)(=+)(.*)$ ]]; do
                [[ -n ${BASH_REMATCH[1]} ]] && COMP_WORDS+=("${BASH_REMATCH[1]}")
                COMP_WORDS+=("${BASH_REMATCH[2]}")
                word=${BASH_REMATCH[3]}
            done
            [[ -n $word ]] && COMP_WORDS+=("$word")
        done
        [[ $line == *" " ]] && COMP_WORDS+=("")
        COMP_CWORD=$((${#COMP_WORDS[@]} - 1))
        COMP_LINE=$line
        COMP_POINT=${#line}
        COMPREPLY=()
        if [[ $program == varnok ]]; then _varnok; else _varnok_cli; fi
        printf '%s\n' "${COMPREPLY[@]}" | LC_ALL=C sort | tr '\n' ' ' | sed 's/ $//'
    )
}

# A folder of backup files among others, and a folder beneath it.
mkdir -p "$work/files/phone/Inbox"
touch "$work/files/a.sms" "$work/files/notes.txt" "$work/files/UPPER.SMS" "$work/files/-dash.sms"

# (a) Partial command line | the words offered.
cases=(
    "varnok-cli |export find help show"
    "varnok-cli s|show"
    "varnok-cli -|--help --version -h"
    "varnok-cli help |export find show"
    "varnok-cli show --f|--folder --folder-type --format"
    "varnok-cli show --format |csv html json text xml"
    "varnok-cli show --format=j|json"
    "varnok-cli show --sort |path time"
    "varnok-cli show --kind |mms sms"
    "varnok-cli export --kind=m|mms"
    "varnok-cli show --folder-type I|Inbox="
    "varnok-cli show --folder-type Sent=d|draft"
    "varnok-cli show --timezone Europe/Mosc|Europe/Moscow"
    "varnok-cli show --timezone U|UTC"
    "varnok-cli find --region RU|RU"
    "varnok-cli show --text |"
    "varnok-cli export --output-dir |phone"
    "varnok-cli export --output-dir=ph|phone"
    "varnok-cli show |a.sms phone"
    "varnok-cli export --overwrite |a.sms phone"
    "varnok-cli find |phone"
    "varnok-cli find --null ph|phone"
    "varnok-cli show phone/|phone/Inbox"
    "varnok-cli show -- -|-dash.sms"
    "varnok-cli find -- |phone"
    "varnok-cli export --sort |a.sms phone"
    "varnok-cli show --q|--quiet"
    "varnok-cli export --o|--output-dir --overwrite"
    "varnok |a.sms phone"
    "varnok -|-- --help --version -h"
    "varnok -- -|-dash.sms"
)
for case in "${cases[@]}"; do
    line=${case%|*}
    expected=${case##*|}
    offered=$(complete_line "$line")
    [[ $offered == "$expected" ]] || failed "'$line' offers '$offered', not '$expected'"
done

# (b) The options of --help: the lines that begin with one, the names before the description
# (two spaces) and before each name's value.
help_options() {
    "$@" --help | grep -E '^ {2,6}-' | sed -E 's/^ +//; s/  .*//' | tr ',' '\n' |
        awk '$1 ~ /^-/ {print $1}' | LC_ALL=C sort -u
}
help_commands() {
    "$cli" --help | sed -n '/^Commands:/,/^$/p' | grep -E '^  [a-z]' | awk '{print $1}' |
        LC_ALL=C sort -u
}
words() { tr ' ' '\n' | grep -v '^$' | LC_ALL=C sort -u; }

# Compares what --help lists with what the completion offers.
agree() {
    local what=$1 listed=$2 offered=$3 shell=${4:-bash}
    listed=$(words <<<"${listed//$'\n'/ }")
    [[ $listed == "$offered" ]] ||
        failed "$what: --help lists ${listed//$'\n'/ }, $shell's completion offers ${offered//$'\n'/ }"
}

agree commands "$(help_commands)" "$(complete_line "varnok-cli " | words)"
agree top "$(help_options "$cli")" "$(complete_line "varnok-cli -" | words)"
man_page=$root/docs/man/varnok-cli.1.scd
fish_offers() {
    fish -c "source $completions/varnok-cli.fish; complete -C '$1'" | cut -f1 | LC_ALL=C sort -u
}
for command in find show export; do
    options=$(help_options "$cli" "$command")
    # "--" ends the options, it is none itself.
    agree "$command" "$options" "$(complete_line "varnok-cli $command -" | words | grep -vx -- --)"
    agree "$command" "$options" "$(fish_offers "varnok-cli $command -")" fish
    for option in $options; do
        grep -qF -- "*$option*" "$man_page" || failed "varnok-cli(1) does not name $command's $option"
        if [[ $option == --* ]]; then
            pattern="(^|[{',*])$option(=?\[|\})"
        else
            pattern="\{$option,"
        fi
        grep -qE -- "$pattern" "$completions/_varnok-cli" || failed "zsh does not offer $command's $option"
    done
done
# The values --help gives an option, as "--format TEXT:{csv,html,json,text,xml}=text", a line
# "OPTION VALUE VALUE..." each.
help_choices() {
    "$cli" "$1" --help | sed -nE 's/^ {2,6}(-[^ ]*,)?(--[a-z-]+) [A-Z]+:\{([^}]*)\}.*/\2 \3/p' | tr ',' ' '
}
# The values zsh's script offers OPTION: "(a b)", or "((a\\:"..." b\\:"..."))" with descriptions,
# after the option's description and the value's name.
zsh_offers() {
    OPTION=$1 perl -ne 'next unless /\Q$ENV{OPTION}\E=\[[^]]*\]:[a-z]+:\((\(.*?\)|[^)]*)\)/;
        my $values = $1;
        print "$_\n" for ($values =~ /^\(/ ? $values =~ /([\w-]+)\\:/g : split " ", $values)' \
        "$completions/_varnok-cli" | words
}
for command in find show export; do
    while read -r option choices; do
        agree "$command $option" "$choices" "$(complete_line "varnok-cli $command $option " | words)"
        agree "$command $option" "$choices" "$(fish_offers "varnok-cli $command $option ")" fish
        agree "$command $option" "$choices" "$(zsh_offers "$option")" zsh
    done < <(help_choices "$command")
done
for command in find show export help; do
    grep -qF -- "*$command*" "$man_page" || failed "varnok-cli(1) does not name the command $command"
done
if [[ -n $viewer ]]; then
    agree viewer "$(help_options "$viewer")" "$(complete_line "varnok -" | words)"
    for option in $(help_options "$viewer"); do
        grep -qF -- "*$option*" "$root/docs/man/varnok.1.scd" ||
            failed "varnok(1) does not name $option"
    done
fi

# (c) The other shells read their scripts.
zsh -n "$completions/_varnok-cli" || failed "zsh cannot parse _varnok-cli"
for script in varnok-cli.fish varnok.fish; do
    fish --no-execute "$completions/$script" || failed "fish cannot parse $script"
done

if ((failures)); then
    echo "$failures failed" >&2
    exit 1
fi
echo "${#cases[@]} partial command lines, and the options and values of every command, agree"
