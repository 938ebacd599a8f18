#!/usr/bin/env bash
# How CTest runs a Windows test program: under wine, with the program's output and exit status
# passed on as they are. Wine on a busy machine now and then ends a program before any of the
# program's own code has run, without a word (a status other than 0, nothing written, in a
# hundredth of a second); a test program always writes something, so such a run says nothing of
# the program and it is run once more, which is said. Any run that wrote anything stands.
output=$(mktemp)
errors=$(mktemp)
trap 'rm -f "$output" "$errors"' EXIT
for attempt in 1 2; do
    wine "$@" > "$output" 2> "$errors" &
    program=$!
    trap 'kill "$program" 2> /dev/null' TERM INT
    wait "$program"
    status=$?
    if ((status == 0 || attempt == 2)) || [[ -s $output || -s $errors ]]; then
        cat "$output"
        cat "$errors" >&2
        exit "$status"
    fi
    echo "wine ended $1 with status $status before it wrote anything; it runs once more" >&2
done
