#!/usr/bin/env bash
# Runs the orders benchmark on 1,000,000 backup files with this build and with the build before
# (BEFORE_DIR, a build of the branch's base with bench/viewer copied in), alternately, and prints
# each run's figures: the longest task of the window's thread for each order and view, the time
# of the search typed again, and the peak memory. Pass a taskset prefix in TASKSET to run both on
# fewer processors (TASKSET="taskset -c 0,1").
# Usage: bench/viewer/run_orders_bench.sh BEFORE_DIR [BUILD_DIR] [DATA_FOLDER] [RUNS] [FILES]
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
before=$1
build=${2:-$root/build/release}
data=${3:-${TMPDIR:-/tmp}/varnok-orders-bench}
runs=${4:-3}
files=${5:-1000000}
cmake --build "$build" --target orders_bench >/dev/null
cmake --build "$before" --target orders_bench >/dev/null
read -r -a pin <<<"${TASKSET:-}"

# The first run makes the folder and warms the file system cache for both sides.
"${pin[@]}" "$build/bench/viewer/orders_bench" "$data" "$files" >/dev/null
for ((run = 1; run <= runs; ++run)); do
    for side in before after; do
        dir=$build
        [[ $side == before ]] && dir=$before
        echo "== $side, run $run"
        "${pin[@]}" "$dir/bench/viewer/orders_bench" "$data" "$files"
    done
done
