#!/usr/bin/env bash
# Runs the window benchmark on 100,000 backup files and, on the same folder, varnok-cli find.
# Usage: bench/window/run_window_bench.sh [BUILD_DIR] [DATA_FOLDER]
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
build=${1:-$root/build/release}
data=${2:-${TMPDIR:-/tmp}/varnok-window-bench}
cmake --build "$build" --target window_bench varnok-cli >/dev/null

# The first run makes the folder; run once more so both sides read a warm file system cache.
QT_QPA_PLATFORM=offscreen "$build/bench/window/window_bench" "$data" >/dev/null
echo "== window (offscreen)"
QT_QPA_PLATFORM=offscreen "$build/bench/window/window_bench" "$data"

echo "== varnok-cli find, same folder"
start=$(date +%s%N)
"$build/cli/varnok-cli" find "$data" >/dev/null
end=$(date +%s%N)
echo "varnok-cli find: $(( (end - start) / 1000000 )) ms"
