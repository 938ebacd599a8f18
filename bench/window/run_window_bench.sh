#!/usr/bin/env bash
# Runs the window benchmark on 100,000 backup files and, on the same folder, varnok-cli find,
# alternately, and reports the median of each and the median ratio.
# Usage: bench/window/run_window_bench.sh [BUILD_DIR] [DATA_FOLDER] [RUNS]
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
build=${1:-$root/build/release}
data=${2:-${TMPDIR:-/tmp}/varnok-window-bench}
runs=${3:-7}
cmake --build "$build" --target window_bench varnok-cli >/dev/null

# The first run makes the folder and warms the file system cache for both sides.
QT_QPA_PLATFORM=offscreen "$build/bench/window/window_bench" "$data" >/dev/null 2>&1

median() { sort -n | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }
window_ms=() cli_ms=() ratios=()
for ((run = 1; run <= runs; ++run)); do
    report=$(QT_QPA_PLATFORM=offscreen "$build/bench/window/window_bench" "$data" 2>/dev/null)
    window=$(sed -n 's/^choose folder until list complete: \([0-9]*\) ms.*/\1/p' <<<"$report")
    start=$(date +%s%N)
    "$build/cli/varnok-cli" find "$data" >/dev/null
    cli=$(( ($(date +%s%N) - start) / 1000000 ))
    window_ms+=("$window") cli_ms+=("$cli")
    ratios+=("$(awk -v w="$window" -v c="$cli" 'BEGIN { printf "%.3f", w / c }')")
done
echo "$report" | grep -v '^choose folder'
echo "choose folder until list complete, median of $runs: $(printf '%s\n' "${window_ms[@]}" | median) ms"
echo "varnok-cli find on the same folder, median of $runs: $(printf '%s\n' "${cli_ms[@]}" | median) ms"
echo "median ratio: $(printf '%s\n' "${ratios[@]}" | median) (each run: ${ratios[*]})"
