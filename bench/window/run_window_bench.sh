#!/usr/bin/env bash
# Runs the window benchmark on 100,000 backup files and, on the same folder and alternately with
# it, the command line's peers of what it measures, and reports the median of each and the median
# ratio:
#   choosing the folder until the list is complete   varnok-cli find
#   narrowing the list by a search for "abc"         varnok-cli show --text abc --format csv
#   sorting the list by date, each file read         varnok-cli show --sort time --format csv
# Usage: bench/window/run_window_bench.sh [BUILD_DIR] [DATA_FOLDER] [RUNS]
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
build=${1:-$root/build/release}
data=${2:-${TMPDIR:-/tmp}/varnok-window-bench}
runs=${3:-7}
cmake --build "$build" --target window_bench varnok-cli >/dev/null
cli="$build/cli/varnok-cli"
# The window keeps nothing of the benchmark's runs.
export VARNOK_STATE_FILE=$(mktemp -d)/state

# The first run makes the folder and warms the file system cache for both sides.
QT_QPA_PLATFORM=offscreen "$build/bench/window/window_bench" "$data" >/dev/null 2>&1

median() { sort -n | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }
milliseconds() {
    local start=$(date +%s%N)
    "$@" >/dev/null
    echo $(( ($(date +%s%N) - start) / 1000000 ))
}
ratio() { awk -v w="$1" -v c="$2" 'BEGIN { printf "%.3f", w / c }'; }

declare -A window peer ratios
measures=(list search sort)
declare -A label=(
    [list]="choose folder until list complete"
    [search]="search narrowed after the last keystroke"
    [sort]="sorted by date, each file read"
)
declare -A peerCommand=(
    [list]="find $data"
    [search]="show --text abc --format csv $data"
    [sort]="show --sort time --format csv $data"
)
for ((run = 1; run <= runs; ++run)); do
    report=$(QT_QPA_PLATFORM=offscreen "$build/bench/window/window_bench" "$data" 2>/dev/null)
    for measure in "${measures[@]}"; do
        ms=$(sed -n "s/^${label[$measure]}: \([0-9]*\) ms.*/\1/p" <<<"$report")
        # shellcheck disable=SC2086  # the peer's words
        cli_ms=$(milliseconds "$cli" ${peerCommand[$measure]})
        window[$measure]+="$ms " peer[$measure]+="$cli_ms "
        ratios[$measure]+="$(ratio "$ms" "$cli_ms") "
    done
done
echo "$report"
echo
for measure in "${measures[@]}"; do
    echo "${label[$measure]}, median of $runs: $(tr ' ' '\n' <<<"${window[$measure]}" | grep . | median) ms"
    echo "  varnok-cli ${peerCommand[$measure]}, median of $runs: $(tr ' ' '\n' <<<"${peer[$measure]}" | grep . | median) ms"
    echo "  median ratio: $(tr ' ' '\n' <<<"${ratios[$measure]}" | grep . | median) (each run: ${ratios[$measure]})"
done
