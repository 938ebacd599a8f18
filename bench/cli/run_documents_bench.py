#!/usr/bin/env python3
"""Times `varnok-cli show` of the documents and of `--sort time` against `--format json`.

Makes backup files (bench_cli_make_tree) in a temporary folder, then runs, alternately and on a
warm cache, each of `show --format xml`, `--format html` and `--format json --sort time` against
`show --format json` of the same files, output thrown away: json writes each record as it comes,
the others hold every message until the last has come. The tree cycles through three messages,
so the documents get --keep-duplicates: without it all but three would be left out, and the
documents would hold nothing; html without it is timed too, for the cost of telling the copies
apart. Each varnok-cli given (say the build before and after a change) is timed in the same run,
pair by pair, and the median of the per-pair ratios reported. Last, the peak memory of html on
the tree, from /usr/bin/time -v. Pin it to cores with taskset to time it on fewer.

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

DOCUMENTS = [
    ["--format", "xml", "--keep-duplicates"],
    ["--format", "html", "--keep-duplicates"],
    ["--format", "html"],
    ["--format", "json", "--sort", "time"],
]


def timed(command):
    start = time.perf_counter()
    subprocess.run(command, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, check=True)
    return time.perf_counter() - start


def compare(varnok_cli, document, tree, runs):
    ours = [varnok_cli, "show", "--quiet", *document, tree]
    json = [varnok_cli, "show", "--quiet", "--format", "json", tree]
    ratios, document_times, json_times = [], [], []
    for run in range(runs + 1):
        # Alternate which goes first, so neither always runs on the other's leftovers.
        order = [("ours", ours), ("json", json)] if run % 2 == 0 else [("json", json), ("ours", ours)]
        times = {who: timed(command) for who, command in order}
        if run == 0:
            continue  # warms the cache
        document_times.append(times["ours"])
        json_times.append(times["json"])
        ratios.append(times["ours"] / times["json"])
    print(f"{varnok_cli} show {' '.join(document)}: median {statistics.median(document_times) * 1000:.0f} ms, "
          f"json {statistics.median(json_times) * 1000:.0f} ms; median ratio over {runs} pairs "
          f"{statistics.median(ratios):.3f} (min {min(ratios):.3f}, max {max(ratios):.3f})")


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
        for document in DOCUMENTS:
            for varnok_cli in args.varnok_cli:
                compare(varnok_cli, document, tree, args.runs)
        for varnok_cli in args.varnok_cli:
            for document in (["--format", "json"], DOCUMENTS[1]):
                peak = peak_memory_mb([varnok_cli, "show", "--quiet", *document, tree])
                print(f"{varnok_cli} show {' '.join(document)}: peak {peak:.0f} MB")
    finally:
        shutil.rmtree(work)


if __name__ == "__main__":
    main()
