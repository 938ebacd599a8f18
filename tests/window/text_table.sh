#!/usr/bin/env bash
# The text table's check (window/translations/text_table.py), which the native window's build
# runs: the table as it is passes and makes the native window's C++ table; a text a window shows
# without its Russian, and an entry of the .ts file that no window shows, fail it by name.
set -uo pipefail
python=$1
root=$2
check=$root/window/translations/text_table.py
ts=$root/window/translations/varnok_ru.ts
texts=$root/viewer/interface_texts.h
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0

# expect NAME STATUS STDERR-PATTERN TS-FILE TEXTS-FILE [ARGUMENT...]
# The pattern is a bash glob over the whole of standard error.
expect() {
    local name=$1 status=$2 err=$3
    shift 3
    "$python" "$check" "$@" 2>"$work/err"
    local got=$?
    local stderr
    stderr=$(<"$work/err")
    # shellcheck disable=SC2053 # the pattern is a glob
    if [[ $got != "$status" || $stderr != $err ]]; then
        echo "FAIL $name: ended with $got (expected $status); stderr: $stderr" >&2
        failures=$((failures + 1))
    else
        echo "ok   $name"
    fi
}

expect "the table is whole" 0 "" "$ts" "$texts" --output "$work/russian_texts.cpp"
grep -qF '{"TForm1", "Folder:", "Папка:"},' "$work/russian_texts.cpp" ||
    { echo "FAIL the native window's table lacks Folder:" >&2; failures=$((failures + 1)); }
grep -qF '{"Failure", "time stamp out of range", "время за пределами допустимого"},' \
    "$work/russian_texts.cpp" ||
    { echo "FAIL the native window's table lacks a reason" >&2; failures=$((failures + 1)); }

sed 's|<translation>Папка:</translation>|<translation type="unfinished"></translation>|' \
    "$ts" >"$work/unfinished.ts"
expect "a text without its Russian" 1 '*no Russian for "Folder:" of TForm1*' \
    "$work/unfinished.ts" "$texts" --output "$work/unwritten.cpp"
[[ ! -e $work/unwritten.cpp ]] ||
    { echo "FAIL a table was written without a Russian" >&2; failures=$((failures + 1)); }

grep -v 'kFolderLabel' "$texts" >"$work/interface_texts.h"
expect "an entry no window shows" 1 '*"Folder:" of TForm1 is not an entry of*' \
    "$ts" "$work/interface_texts.h"

((failures == 0))
