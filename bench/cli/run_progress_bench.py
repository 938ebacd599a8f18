#!/usr/bin/env python3
"""What the progress line costs a long run on a terminal.

Makes 100,000 backup files (bench_cli_make_tree), then runs, alternately, each command with its
standard error on a terminal (a pseudo-terminal, so the progress line and the summary are drawn)
and the same command with standard error on /dev/null (no line), standard output going to
/dev/null in both. Both run under script(1), so that both pay for the same pseudo-terminal.
Prints the median wall time of each and the median of the pair-by-pair ratios.

usage: run_progress_bench.py VARNOK_CLI MAKE_TREE [--files N] [--rounds N]
"""

import argparse
import shlex
import statistics
import subprocess
import sys
import tempfile
import time


def timed(shell_command):
    """Seconds that `shell_command` took, run under script(1) with a terminal of its own."""
    start = time.perf_counter()
    subprocess.run(["script", "-qec", shell_command, "/dev/null"], stdout=subprocess.DEVNULL,
                   check=True)
    return time.perf_counter() - start


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("cli")
    parser.add_argument("make_tree")
    parser.add_argument("--files", type=int, default=100000)
    parser.add_argument("--rounds", type=int, default=7)
    args = parser.parse_args()

    with tempfile.TemporaryDirectory(prefix="varnok-progress-bench-") as work:
        tree = f"{work}/tree"
        subprocess.run([args.make_tree, tree, str(args.files)], check=True)
        cli = shlex.quote(args.cli)
        runs = {
            "export": f"{cli} export --overwrite --output-dir {work}/out {tree}",
            "show --format json": f"{cli} show --format json {tree} > /dev/null",
        }
        for name, command in runs.items():
            timed(command + " 2>/dev/null")  # warm-up: the cache, the first exports
            on_terminal, off_terminal, ratios = [], [], []
            for _ in range(args.rounds):
                with_line = timed(command)
                without = timed(command + " 2>/dev/null")
                on_terminal.append(with_line)
                off_terminal.append(without)
                ratios.append(with_line / without)
            print(f"{name}: {args.files} files, median {statistics.median(on_terminal):.3f} s with "
                  f"the progress line, {statistics.median(off_terminal):.3f} s without; median "
                  f"ratio {statistics.median(ratios):.3f} over {args.rounds} pairs")
    return 0


if __name__ == "__main__":
    sys.exit(main())
