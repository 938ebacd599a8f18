#!/usr/bin/env python3
"""Times `varnok-cli export` against `cp -r` of the same tree of backup files.

Makes 20,000 backup files (bench_cli_make_tree) in a temporary folder, then runs, alternately and
on a warm cache, `varnok-cli export --output-dir OUT TREE` and `cp -r TREE OUT`, each into a fresh
folder: both read every file and write as many. Then the same with the exports beside the backup
files (`varnok-cli export TREE`) in an identical tree, with the exports of the run before removed.
Last, both overwrite what they wrote in the run before (`cp -rT TREE OUT` into the copy it made),
which on ext4 costs much more than writing new files: it starts the write-back of every file
truncated and written again when it is closed. Before each timed run the file system is synced,
so that neither pays for the other's write-back. Reports the median of the per-pair time ratios.

usage: run_export_bench.py VARNOK_CLI BENCH_CLI_MAKE_TREE [--files N] [--runs N]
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
    subprocess.run(command, stdout=subprocess.DEVNULL, check=True)
    return time.perf_counter() - start


def compare(name, ours, cp, runs, before_each):
    ratios, our_times, cp_times = [], [], []
    for run in range(runs + 1):
        # Alternate which goes first, so neither always runs on the other's leftovers.
        order = [("ours", ours), ("cp", cp)] if run % 2 == 0 else [("cp", cp), ("ours", ours)]
        times = {}
        for who, command in order:
            before_each()
            times[who] = timed(command)
        if run == 0:
            continue  # warms the cache
        our_times.append(times["ours"])
        cp_times.append(times["cp"])
        ratios.append(times["ours"] / times["cp"])
    print(f"{name}: median varnok-cli {statistics.median(our_times) * 1000:.0f} ms, "
          f"cp -r {statistics.median(cp_times) * 1000:.0f} ms; median ratio over {runs} pairs "
          f"{statistics.median(ratios):.3f} (min {min(ratios):.3f}, max {max(ratios):.3f})")


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("varnok_cli")
    parser.add_argument("make_tree")
    parser.add_argument("--files", type=int, default=20_000)
    parser.add_argument("--runs", type=int, default=9)
    args = parser.parse_args()

    work = tempfile.mkdtemp(prefix="varnok-cli-bench-")
    try:
        tree = os.path.join(work, "tree")
        beside = os.path.join(work, "beside")
        out = os.path.join(work, "out")
        subprocess.run([args.make_tree, tree, str(args.files)], check=True)
        subprocess.run([args.make_tree, beside, str(args.files)], check=True)
        print(f"{args.files} backup files, {sum(len(f) for _, _, f in os.walk(tree))} in the tree")

        def fresh_out():
            shutil.rmtree(out, ignore_errors=True)
            os.sync()

        def no_exports_beside():
            for folder, _, files in os.walk(beside):
                for name in files:
                    if name.endswith(".txt"):
                        os.remove(os.path.join(folder, name))
            fresh_out()

        cp = ["cp", "-r", tree, out]
        compare("export --output-dir", [args.varnok_cli, "export", "--output-dir", out, tree], cp,
                args.runs, fresh_out)
        compare("export beside", [args.varnok_cli, "export", beside], cp, args.runs,
                no_exports_beside)
        compare("export beside, overwriting", [args.varnok_cli, "export", "--overwrite", beside],
                ["cp", "-rT", tree, out], args.runs, os.sync)
    finally:
        shutil.rmtree(work)


if __name__ == "__main__":
    main()
