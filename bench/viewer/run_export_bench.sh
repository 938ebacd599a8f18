#!/usr/bin/env bash
# Runs the session's export benchmark on 100,000 backup files and, on the same folder and
# alternately with it, `varnok-cli show --format xml` writing the same Android restore file, and
# reports the median of each, their ratio, and the longest task the export handed the window's
# thread.
# Usage: bench/viewer/run_export_bench.sh [BUILD_DIR] [DATA_FOLDER] [RUNS]
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
build=${1:-$root/build/release}
data=${2:-${TMPDIR:-/tmp}/varnok-export-bench}
runs=${3:-5}
cmake --build "$build" --target export_bench varnok-cli >/dev/null
bench="$build/bench/viewer/export_bench"
cli="$build/cli/varnok-cli"
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT

# The first run makes the folder and warms the file system cache for both sides.
"$bench" "$data" >/dev/null

median() { sort -n | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }
window_ms="" cli_ms="" stalls="" starts=""
for ((run = 1; run <= runs; ++run)); do
    report=$("$bench" "$data")
    window_ms+="$(sed -n 's/^export as xml: \([0-9]*\) ms/\1/p' <<<"$report") "
    starts+="$(sed -n 's/^the call that starts it, on the window.s thread: \([0-9.]*\) ms/\1/p' <<<"$report") "
    stalls+="$(sed -n 's/^longest window-thread task meanwhile: \([0-9.]*\) ms.*/\1/p' <<<"$report") "
    start=$(date +%s%N)
    "$cli" show --quiet --format xml --timezone UTC "$data" >"$out/messages.xml"
    cli_ms+="$(( ($(date +%s%N) - start) / 1000000 )) "
done
w=$(tr ' ' '\n' <<<"$window_ms" | grep . | median)
c=$(tr ' ' '\n' <<<"$cli_ms" | grep . | median)
echo "session export as xml:          $w ms (median of $runs)"
echo "varnok-cli show --format xml:   $c ms"
awk -v w="$w" -v c="$c" 'BEGIN { printf "ratio session / cli:            %.2f\n", w / c }'
echo "call that starts it (window):   $(tr ' ' '\n' <<<"$starts" | grep . | sort -n | tail -1) ms at most"
echo "longest window-thread task:     $(tr ' ' '\n' <<<"$stalls" | grep . | sort -n | tail -1) ms at most"
