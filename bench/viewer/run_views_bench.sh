#!/usr/bin/env bash
# Runs the views benchmark on 100,000 backup files and, on the same folder and alternately with
# it, `varnok-cli show --format csv` on them, and reports the median of each and the median
# ratio of the time from the folder's search until the table and the conversations are complete
# to the command's whole run. Pass a taskset prefix in TASKSET to run both on fewer processors
# (TASKSET="taskset -c 0,1").
# Usage: bench/viewer/run_views_bench.sh [BUILD_DIR] [DATA_FOLDER] [RUNS]
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
build=${1:-$root/build/release}
data=${2:-${TMPDIR:-/tmp}/varnok-views-bench}
runs=${3:-7}
cmake --build "$build" --target views_bench varnok-cli >/dev/null
cli="$build/cli/varnok-cli"
read -r -a pin <<<"${TASKSET:-}"

# The first run makes the folder and warms the file system cache for both sides.
"${pin[@]}" "$build/bench/viewer/views_bench" "$data" >/dev/null
"${pin[@]}" "$cli" show --format csv "$data" >/dev/null

median() { sort -n | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }
views=() peers=() ratios=()
for ((run = 1; run <= runs; ++run)); do
    report=$("${pin[@]}" "$build/bench/viewer/views_bench" "$data")
    ms=$(sed -n 's/^table and conversations complete after the search: \([0-9]*\) ms.*/\1/p' \
        <<<"$report")
    start=$(date +%s%N)
    "${pin[@]}" "$cli" show --format csv "$data" >/dev/null
    cli_ms=$(( ($(date +%s%N) - start) / 1000000 ))
    views+=("$ms") peers+=("$cli_ms")
    ratios+=("$(awk -v w="$ms" -v c="$cli_ms" 'BEGIN { printf "%.3f", w / c }')")
done
echo "$report"
echo
echo "table and conversations complete after the search, median of $runs: $(printf '%s\n' "${views[@]}" | median) ms"
echo "  varnok-cli show --format csv $data, median of $runs: $(printf '%s\n' "${peers[@]}" | median) ms"
echo "  median ratio: $(printf '%s\n' "${ratios[@]}" | median) (each run: ${ratios[*]})"
