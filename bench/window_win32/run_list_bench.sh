#!/usr/bin/env bash
# Runs the native Windows window's benchmark under wine on 100,000 backup files and, alternately
# with it, varnok-cli.exe find on the same folder under wine, and reports the median of each and
# the median ratio. Builds what it needs (scripts/build-windows.sh) and uses the test command's
# wine prefix.
# Usage: bench/window_win32/run_list_bench.sh [DATA_FOLDER] [RUNS]
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
data=${1:-${TMPDIR:-/tmp}/varnok-window-bench}
runs=${2:-7}
build="$root/build/windows"
cmake --build "$build" --target list_bench_win32 varnok-cli > /dev/null
if [[ ! -d $data ]]; then
    cmake --build "$root/build/release" --target bench_cli_make_tree > /dev/null
    "$root/build/release/bench/cli/bench_cli_make_tree" "$data" 100000
fi

export WINEPREFIX="$build/wineprefix" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
unset DISPLAY WAYLAND_DISPLAY
wineserver -p
trap 'wineserver -k' EXIT
wine reg add 'HKCU\Software\Wine\Drivers' /v Graphics /d null /f > /dev/null
wine notepad > /dev/null 2>&1 < /dev/null &
wineboot
folder=$(winepath -w "$data")

median() { sort -n | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }
window_ms=() cli_ms=() ratios=()
# The first run of each warms the file system cache.
wine "$build/bench/window_win32/list_bench_win32.exe" "$folder" > /dev/null
wine "$build/cli/varnok-cli.exe" find "$folder" > /dev/null
for ((run = 1; run <= runs; ++run)); do
    # Both as whole processes, each paying wine's start.
    start=$(date +%s%N)
    report=$(wine "$build/bench/window_win32/list_bench_win32.exe" "$folder" | tr -d '\r')
    window=$(( ($(date +%s%N) - start) / 1000000 ))
    start=$(date +%s%N)
    wine "$build/cli/varnok-cli.exe" find "$folder" > /dev/null
    cli=$(( ($(date +%s%N) - start) / 1000000 ))
    window_ms+=("$window") cli_ms+=("$cli")
    ratios+=("$(awk -v w="$window" -v c="$cli" 'BEGIN { printf "%.3f", w / c }')")
done
echo "$report"
echo "the window's whole process, median of $runs: $(printf '%s\n' "${window_ms[@]}" | median) ms"
echo "varnok-cli.exe find's whole process on the same folder, median of $runs: $(printf '%s\n' "${cli_ms[@]}" | median) ms"
echo "median ratio: $(printf '%s\n' "${ratios[@]}" | median) (each run: ${ratios[*]})"
