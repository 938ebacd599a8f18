#!/usr/bin/env bash
# The viewer's own options, answered without a display: --help and --version print to standard
# output and end with 0, an option neither the viewer's nor Qt's prints the usage to standard
# error and ends with 2. None of them may start the window, which would fail without a display.
set -uo pipefail
varnok=$1
version=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0

# expect NAME STATUS STDOUT-PATTERN STDERR-PATTERN ARGUMENT...
# The patterns are bash globs over the whole output; an empty one wants no output.
expect() {
    local name=$1 status=$2 out=$3 err=$4
    shift 4
    env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM timeout 20 "$varnok" "$@" \
        >"$work/out" 2>"$work/err"
    local got=$?
    local stdout stderr
    stdout=$(<"$work/out")
    stderr=$(<"$work/err")
    # shellcheck disable=SC2053 # the patterns are globs
    if [[ $got != "$status" || $stdout != $out || $stderr != $err ]]; then
        echo "FAIL $name: varnok $* ended with $got (expected $status)" >&2
        echo "  stdout: $stdout" >&2
        echo "  stderr: $stderr" >&2
        failures=$((failures + 1))
    else
        echo "ok   $name"
    fi
}

usage='Usage: varnok *FILE_OR_FOLDER*--help*--version*'
expect "--help" 0 "$usage" "" --help
expect "-h" 0 "$usage" "" -h
expect "--version" 0 "varnok $version" "" --version
expect "after Qt's options and their values" 0 "varnok $version" "" \
    -platform offscreen --style fusion -reverse -stylesheet=none.qss --version
expect "before a path" 0 "$usage" "" some/folder --help
expect "unknown long option" 2 "" "varnok: unknown option \"--frobnicate\"*$usage" --frobnicate
expect "unknown short option" 2 "" "varnok: unknown option \"-x\"*$usage" -x
expect "unknown after Qt's options" 2 "" "varnok: unknown option \"-z\"*" -style fusion -z
# The value of Qt's option is taken as such, even when it looks like an option.
expect "a Qt option's value" 0 "varnok $version" "" -qwindowtitle --frobnicate --version

exit $((failures > 0))
