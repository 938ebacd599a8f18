#!/usr/bin/env python3
"""Holds `varnok-cli show --format json` and `varnok-cli export` against the cost of reading and
writing the same files.

Makes FILES backup files (bench_cli_make_tree: 100 to a folder) in a temporary folder beneath
/tmp, then runs in turn, on a warm cache, each command of a group once a round (the order turned
round each time, the first round not counted):
- show: `varnok-cli show --format json TREE` (output to /dev/null), the same of the build
  before (--before), and `bench_cli_copy_files THREADS TREE`, which only opens, reads and closes
  every file on as many threads as the processors the run may use;
- export: `varnok-cli export --output-dir OUT TREE`, the same of the build before,
  `bench_cli_copy_files THREADS TREE OUT`, which reads and writes every file, and `cp -r TREE
  OUT`; OUT removed and the file system synced before each, untimed.
With --cpus (as 0,1) every command runs under `taskset -c CPUS`. Prints each command's median
wall time and the median of the round-by-round ratios against the first yardstick.

With --tree, the backup files beneath that folder are used instead, and left as they are.

usage: run_file_cost_bench.py VARNOK_CLI MAKE_TREE COPY_FILES [--before CLI] [--files N]
                              [--tree FOLDER] [--runs N] [--cpus LIST] [--only show|export]
"""

import argparse
import os
import shutil
import statistics
import subprocess
import tempfile
import time


def timed(command):
    start = time.perf_counter()
    with open(os.devnull, "wb") as sink:
        subprocess.run(command, stdout=sink, check=True)
    return time.perf_counter() - start


def compare(name, commands, runs, before_each, against):
    """Times `commands` ({label: argv}) in turn, and reports each against `against`."""
    times = {label: [] for label in commands}
    ratios = {label: [] for label in commands}
    labels = list(commands)
    for run in range(runs + 1):
        order = labels if run % 2 == 0 else labels[::-1]
        round_times = {}
        for label in order:
            before_each()
            round_times[label] = timed(commands[label])
        if run == 0:
            continue  # warms the cache
        for label in labels:
            times[label].append(round_times[label])
            ratios[label].append(round_times[label] / round_times[against])
    print(f"{name}:")
    for label in labels:
        print(f"  {label}: {' '.join(commands[label])}")
        print(f"    median {statistics.median(times[label]) * 1000:.0f} ms; against {against}: "
              f"median {statistics.median(ratios[label]):.2f}x "
              f"(min {min(ratios[label]):.2f}, max {max(ratios[label]):.2f}, {runs} rounds)")


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("varnok_cli")
    parser.add_argument("make_tree")
    parser.add_argument("copy_files")
    parser.add_argument("--before")
    parser.add_argument("--files", type=int, default=100_000)
    parser.add_argument("--tree")
    parser.add_argument("--runs", type=int, default=7)
    parser.add_argument("--cpus")
    parser.add_argument("--only", choices=["show", "export"])
    args = parser.parse_args()

    pin = ["taskset", "-c", args.cpus] if args.cpus else []
    # The processors the commands may use: those of the affinity taskset gives them.
    threads = int(subprocess.run(pin + ["nproc"], capture_output=True, text=True,
                                 check=True).stdout)
    work = tempfile.mkdtemp(prefix="varnok-cli-bench-", dir="/tmp")
    try:
        tree = args.tree or os.path.join(work, "tree")
        out = os.path.join(work, "out")
        if not args.tree:
            subprocess.run([args.make_tree, tree, str(args.files)], check=True)
        files = sum(len(names) for _, _, names in os.walk(tree))
        print(f"{files} backup files; {threads} processors"
              + (f" (taskset -c {args.cpus})" if args.cpus else ""))

        def fresh_out():
            # rm is many times faster than shutil.rmtree on a million files.
            subprocess.run(["rm", "-rf", out], check=True)
            os.sync()

        reader = pin + [args.copy_files, str(threads), tree]
        if args.only != "export":
            show = {"read": reader,
                    "varnok-cli": pin + [args.varnok_cli, "show", "--format", "json", tree]}
            if args.before:
                show["before"] = pin + [args.before, "show", "--format", "json", tree]
            compare("show --format json", show, args.runs, lambda: None, "read")
        if args.only != "show":
            export = {"read and write": reader + [out],
                      "cp -r": pin + ["cp", "-r", tree, out],
                      "varnok-cli": pin + [args.varnok_cli, "export", "--output-dir", out, tree]}
            if args.before:
                export["before"] = pin + [args.before, "export", "--output-dir", out, tree]
            compare("export --output-dir", export, args.runs, fresh_out, "read and write")
    finally:
        shutil.rmtree(work)


if __name__ == "__main__":
    main()
