#!/usr/bin/env python3
"""Times the backup file search against GNU find on a generated tree.

Makes a tree of about 200,000 entries (files and folders, about 5% backup files, a few chains of
folders 60 deep) in a temporary folder, checks that bench_search lists exactly what
`find DIR -name '*.sms' ! -type d` lists, in the same order, then runs the two alternately on a
warm cache and reports the median of the per-pair time ratios, and the search's peak resident
memory on the tree and on the same tree with nothing to find.

usage: run_search_bench.py BENCH_SEARCH [--entries N] [--runs N] [--tree DIR]
"""

import argparse
import os
import random
import shutil
import statistics
import subprocess
import sys
import tempfile
import time


def make_tree(root, entries, rng):
    """Fills root with `entries` files and folders; returns how many are backup files."""
    folders = [root]
    made = 0
    backups = 0
    while made < entries:
        if made % 20000 == 0 and made:
            # A chain of folders deep below a random folder, each with a few files.
            parent = rng.choice(folders)
            for depth in range(60):
                parent = os.path.join(parent, f"deep{depth}")
                os.mkdir(parent)
                folders.append(parent)
                made += 1
                open(os.path.join(parent, f"note{depth}.sms"), "w").close()
                backups += 1
                made += 1
            continue
        parent = rng.choice(folders[-400:]) if rng.random() < 0.7 else rng.choice(folders)
        roll = rng.random()
        if roll < 0.07:
            path = os.path.join(parent, f"dir{made}")
            os.mkdir(path)
            folders.append(path)
        elif roll < 0.12:
            open(os.path.join(parent, f"msg{made}.sms"), "w").close()
            backups += 1
        else:
            suffix = rng.choice([".txt", ".jpg", ".SMS", ".smsx", ".dat", ""])
            open(os.path.join(parent, f"file{made}{suffix}"), "w").close()
        made += 1
    return backups, len(folders)


def timed(command):
    start = time.perf_counter()
    subprocess.run(command, stdout=subprocess.DEVNULL, check=True)
    return time.perf_counter() - start


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("bench_search")
    parser.add_argument("--entries", type=int, default=200_000)
    parser.add_argument("--runs", type=int, default=11)
    parser.add_argument("--tree", help="use (or make, if missing) the tree in this folder")
    args = parser.parse_args()

    made_here = args.tree is None
    tree = args.tree or tempfile.mkdtemp(prefix="varnok-search-bench-")
    try:
        if made_here or not os.path.exists(tree):
            os.makedirs(tree, exist_ok=True)
            backups, folders = make_tree(tree, args.entries, random.Random(2024))
            print(f"tree: {args.entries} entries, {folders} folders, {backups} backup files")

        ours = [args.bench_search, tree]
        find = ["find", tree, "-name", "*.sms", "!", "-type", "d"]
        listed = subprocess.run(ours, capture_output=True, text=True, check=True).stdout
        expected = subprocess.run(find, capture_output=True, text=True, check=True).stdout
        if listed != expected:
            sys.exit("bench_search and find list different paths or a different order")
        print(f"both list the same {listed.count(chr(10))} paths in the same order")

        for _ in range(2):  # warm the cache
            timed(ours)
            timed(find)
        ratios = []
        ours_times = []
        find_times = []
        for run in range(args.runs):
            # Alternate which goes first, so neither always runs on the other's leftovers.
            if run % 2:
                find_time, our_time = timed(find), timed(ours)
            else:
                our_time, find_time = timed(ours), timed(find)
            ours_times.append(our_time)
            find_times.append(find_time)
            ratios.append(our_time / find_time)
        print(f"median time: bench_search {statistics.median(ours_times) * 1000:.1f} ms, "
              f"find {statistics.median(find_times) * 1000:.1f} ms")
        print(f"median ratio bench_search/find over {args.runs} pairs: "
              f"{statistics.median(ratios):.3f} (min {min(ratios):.3f}, max {max(ratios):.3f})")

        for suffix in (".sms", ".none"):
            summary = subprocess.run([args.bench_search, tree, suffix, "--summary"],
                                     capture_output=True, text=True, check=True).stdout.strip()
            print(f"suffix {suffix}: {summary}")
        small = tempfile.mkdtemp(prefix="varnok-search-bench-small-")
        try:
            summary = subprocess.run([args.bench_search, small, ".sms", "--summary"],
                                     capture_output=True, text=True, check=True).stdout.strip()
            print(f"empty folder: {summary}")
        finally:
            shutil.rmtree(small)
    finally:
        if made_here:
            shutil.rmtree(tree)


if __name__ == "__main__":
    main()
