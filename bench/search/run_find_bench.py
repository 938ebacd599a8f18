#!/usr/bin/env python3
"""Times `varnok-cli find` against GNU find, fd and a build from before, cold and warm.

Makes trees in a temporary folder (or uses --tree): the search benchmark's tree of 200,000 and of
1,000,000 entries (about 5% backup files, folders 34 deep on average, chains 60 deep), and one of
1,000,000 backup files for what a find of many files holds. On each tree it checks that our find
lists exactly what GNU find lists, in the same order, then times, whole processes in alternating
pairs, on all processors and on two (`taskset -c 0,1`):

- cold: the system's caches dropped before every run (`echo 3 > /proc/sys/vm/drop_caches`; needs
  root, else the cold figures are left out);
- warm: after two runs of each;
- `find | head -n 1`: until the first path is out, warm;
- peak resident memory of each find, warm.

Reports the median of each command's times and the median of the per-pair ratios of ours to
each peer. fd (`fdfind` or `fd`) is left out when it is not installed.

usage: run_find_bench.py VARNOK_CLI [--before OLD_VARNOK_CLI] [--entries N ...] [--runs N]
                         [--cold-runs N] [--tree DIR]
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

sys.dont_write_bytecode = True  # no cache beside the script in the checkout
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from run_search_bench import make_tree  # noqa: E402  the same tree as the search benchmark


def make_found_tree(root, files):
    """Fills root with `files` backup files, 1,000 to a folder."""
    for i in range(files):
        if i % 1000 == 0:
            folder = os.path.join(root, f"phone{i // 100000}", f"folder{i // 1000}")
            os.makedirs(folder)
        os.close(os.open(os.path.join(folder, f"msg{i}.sms"), os.O_CREAT | os.O_WRONLY, 0o644))


def drop_caches():
    subprocess.run(["sync"], check=True)
    with open("/proc/sys/vm/drop_caches", "w") as caches:
        caches.write("3\n")


def timed(command, pinned, cold):
    if cold:
        drop_caches()
    if pinned:
        command = ["taskset", "-c", "0,1"] + command
    start = time.perf_counter()
    subprocess.run(command, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, check=True)
    return time.perf_counter() - start


def first_line_time(command, pinned):
    """Seconds until `command | head -n 1` ends."""
    if pinned:
        command = ["taskset", "-c", "0,1"] + command
    shell = " ".join(f"'{part}'" for part in command) + " | head -n 1 > /dev/null"
    start = time.perf_counter()
    subprocess.run(["bash", "-c", shell], check=True)
    return time.perf_counter() - start


def peak_memory_kb(command):
    result = subprocess.run(["/usr/bin/time", "-f", "%M"] + command, stdout=subprocess.DEVNULL,
                            stderr=subprocess.PIPE, text=True, check=True)
    return int(result.stderr.strip().splitlines()[-1])


def compare(name, commands, runs, measure):
    """Runs the commands in turn `runs` times, rotating who goes first; prints medians and the
    median ratio of the first command to each other."""
    times = {label: [] for label in commands}
    ratios = {label: [] for label in commands}
    labels = list(commands)
    for run in range(runs):
        order = labels[run % len(labels):] + labels[:run % len(labels)]
        got = {label: measure(commands[label]) for label in order}
        for label in labels:
            times[label].append(got[label])
            ratios[label].append(got[labels[0]] / got[label])
    ours = labels[0]
    parts = [f"{label} {statistics.median(times[label]) * 1000:.0f} ms" for label in labels]
    print(f"  {name}: " + ", ".join(parts))
    for label in labels[1:]:
        print(f"    {ours}/{label}: {statistics.median(ratios[label]):.2f}x "
              f"(min {min(ratios[label]):.2f}, max {max(ratios[label]):.2f}, {runs} runs)")


def bench_tree(tree, args, fd):
    ours = [args.varnok_cli, "find", tree]
    commands = {"varnok-cli find": ours}
    if args.before:
        commands["before"] = [args.before, "find", tree]
    commands["GNU find"] = ["find", tree, "-name", "*.sms", "!", "-type", "d"]
    if fd:
        # The pattern, then the one folder to search: a "." before the tree would search the
        # current folder as well. fd matches a pattern in small letters whatever the case.
        commands["fd"] = [fd, "--unrestricted", "--case-sensitive", "--glob", "*.sms", "--type",
                          "f", "--type", "l", tree]

    listed = subprocess.run(ours, capture_output=True, check=True).stdout
    expected = subprocess.run(commands["GNU find"], capture_output=True, check=True).stdout
    if listed != expected:
        sys.exit(f"varnok-cli find and GNU find list different paths or a different order: {tree}")
    lines = listed.count(b"\n")
    print(f"  both list the same {lines} paths in the same order")
    if fd:
        by_fd = subprocess.run(commands["fd"], capture_output=True, check=True).stdout
        if sorted(by_fd.splitlines()) != sorted(listed.splitlines()):
            sys.exit(f"fd lists other paths than varnok-cli find: {tree}")
        print("  fd lists the same paths, in its own order")

    can_drop = os.geteuid() == 0
    for pinned in (False, True):
        where = "2 processors (taskset -c 0,1)" if pinned else "all processors"
        print(f" {where}:")
        if can_drop:
            compare("cold", commands, args.cold_runs,
                    lambda command: timed(command, pinned, cold=True))
        for command in commands.values():
            for _ in range(2):
                timed(command, pinned, cold=False)
        compare("warm", commands, args.runs, lambda command: timed(command, pinned, cold=False))
        compare("| head -n 1, warm", commands, args.runs,
                lambda command: first_line_time(command, pinned))
    memory = {label: peak_memory_kb(command) for label, command in commands.items()}
    print("  peak resident memory: " +
          ", ".join(f"{label} {kb / 1024:.1f} MB" for label, kb in memory.items()))


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("varnok_cli")
    parser.add_argument("--before", help="a varnok-cli built before the change, to compare with")
    parser.add_argument("--entries", type=int, nargs="+", default=[200_000, 1_000_000])
    parser.add_argument("--found-files", type=int, default=1_000_000,
                        help="backup files in the tree of finds only (0 leaves it out)")
    parser.add_argument("--runs", type=int, default=7)
    parser.add_argument("--cold-runs", type=int, default=5)
    parser.add_argument("--tree", help="make the trees in this folder and keep them")
    args = parser.parse_args()

    fd = shutil.which("fdfind") or shutil.which("fd")
    if not fd:
        print("fd is not installed: left out")
    base = args.tree or tempfile.mkdtemp(prefix="varnok-find-bench-")
    try:
        trees = [(f"{entries} entries", os.path.join(base, f"entries-{entries}"),
                  lambda root, entries=entries: make_tree(root, entries, random.Random(2024)))
                 for entries in args.entries]
        if args.found_files:
            trees.append((f"{args.found_files} backup files",
                          os.path.join(base, f"found-{args.found_files}"),
                          lambda root: make_found_tree(root, args.found_files)))
        for name, tree, make in trees:
            if not os.path.exists(tree):
                os.makedirs(tree)
                make(tree)
            print(f"tree of {name}:")
            bench_tree(tree, args, fd)
    finally:
        if not args.tree:
            shutil.rmtree(base)


if __name__ == "__main__":
    main()
