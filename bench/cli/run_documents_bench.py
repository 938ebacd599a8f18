#!/usr/bin/env python3
"""Times `varnok-cli show` of the documents and of `--sort time` against `--format json`.

Makes backup files (bench_cli_make_tree) in a temporary folder, then runs, in rounds on a warm
cache, `show --format json`, `--format xml`, `--format html` and `--format json --sort time` of
the same files, output thrown away, and takes each one's ratio to json of the same round: json
writes each record as it comes, the others hold every message until the last has come. The tree
cycles through three messages, so the documents get --keep-duplicates: without it all but three
would be left out, and the documents would hold nothing; html without it is timed too, for the
cost of telling the copies apart. Each varnok-cli given (say the build before and after a
change) is timed in the same rounds, and the median of the per-round ratios reported. Last, the
peak memory of json and html on the tree, from /usr/bin/time -v. Pin it to cores with taskset to
time it on fewer.

usage: run_documents_bench.py BENCH_CLI_MAKE_TREE VARNOK_CLI [VARNOK_CLI ...] [--files N]
       [--runs N]
"""

import argparse
import os
import re
import shutil
import statistics
import subprocess
import tempfile
import time

JSON = ("--format", "json")
DOCUMENTS = [
    ("--format", "xml", "--keep-duplicates"),
    ("--format", "html", "--keep-duplicates"),
    ("--format", "html"),
    ("--format", "json", "--sort", "time"),
]


def timed(command):
    start = time.perf_counter()
    subprocess.run(command, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, check=True)
    return time.perf_counter() - start


def compare(builds, tree, runs):
    """Each round runs json and every document of every build once, in a rotating order, and
    takes each document's ratio to its build's json of the same round."""
    commands = [(build, shape) for build in builds for shape in [JSON, *DOCUMENTS]]
    times = {command: [] for command in commands}
    ratios = {command: [] for command in commands}
    for run in range(runs + 1):
        # Rotate the order, so that no command always runs first or after the same one.
        start = run % len(commands)
        round_times = {(build, shape): timed([build, "show", "--quiet", *shape, tree])
                       for build, shape in commands[start:] + commands[:start]}
        if run == 0:
            continue  # warms the cache
        for build, shape in commands:
            seconds = round_times[(build, shape)]
            times[(build, shape)].append(seconds)
            ratios[(build, shape)].append(seconds / round_times[(build, JSON)])
    for build, shape in commands:
        median = statistics.median(times[(build, shape)])
        line = f"{build} show {' '.join(shape)}: median {median * 1000:.0f} ms"
        if shape is not JSON:
            values = ratios[(build, shape)]
            line += (f"; median ratio to json over {runs} rounds {statistics.median(values):.3f} "
                     f"(min {min(values):.3f}, max {max(values):.3f})")
        print(line)


def peak_memory_mb(command):
    finished = subprocess.run(["/usr/bin/time", "-v", *command], stdout=subprocess.DEVNULL,
                              stderr=subprocess.PIPE, text=True, check=True)
    kilobytes = re.search(r"Maximum resident set size \(kbytes\): (\d+)", finished.stderr)
    return int(kilobytes.group(1)) / 1024


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("make_tree")
    parser.add_argument("varnok_cli", nargs="+")
    parser.add_argument("--files", type=int, default=20_000)
    parser.add_argument("--runs", type=int, default=7)
    args = parser.parse_args()

    work = tempfile.mkdtemp(prefix="varnok-cli-documents-bench-")
    try:
        tree = os.path.join(work, "tree")
        subprocess.run([args.make_tree, tree, str(args.files)], check=True)
        print(f"{args.files} backup files on {len(os.sched_getaffinity(0))} cores")
        compare(args.varnok_cli, tree, args.runs)
        for varnok_cli in args.varnok_cli:
            for document in (JSON, DOCUMENTS[1]):
                peak = peak_memory_mb([varnok_cli, "show", "--quiet", *document, tree])
                print(f"{varnok_cli} show {' '.join(document)}: peak {peak:.0f} MB")
    finally:
        shutil.rmtree(work)


if __name__ == "__main__":
    main()
