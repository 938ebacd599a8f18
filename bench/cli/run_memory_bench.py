#!/usr/bin/env python3
"""Peak memory of `varnok-cli show` on backup files whose few bytes decode to very large messages,
its output going to a slow reader.

Makes COUNT hostile backup files (bench_cli_make_hostile: 64,000 bytes each, 13 MB in all for
200, each message a 16 MB JSON line) in a temporary folder, then runs each given varnok-cli with
each format, its standard output going into a pipe that this script reads slowly: nothing for
PAUSE seconds, then at RATE MB/s. Reports each run's peak resident memory, the size of its output
and a digest of it (equal digests: byte-for-byte equal outputs).

usage: run_memory_bench.py MAKE_HOSTILE VARNOK_CLI [VARNOK_CLI ...]
           [--files N] [--formats text json csv xml html] [--pause SECONDS]
           [--rate MB_PER_SECOND]

Run it under `taskset -c 0,1` to give the programs two processors.
"""

import argparse
import hashlib
import os
import pathlib
import shutil
import subprocess
import sys
import tempfile
import time


def slow_run(command, pause, rate):
    """Peak resident memory in kB, output bytes, digest, seconds and exit status of one run."""
    read_end, write_end = os.pipe()
    with open(os.devnull, "wb") as devnull:
        pid = os.posix_spawn(command[0], command, os.environ,
                             file_actions=[(os.POSIX_SPAWN_DUP2, write_end, 1),
                                           (os.POSIX_SPAWN_DUP2, devnull.fileno(), 2)])
    os.close(write_end)
    start = time.perf_counter()
    time.sleep(pause)
    digest = hashlib.sha256()
    total = 0
    reading_since = time.perf_counter()
    while True:
        chunk = os.read(read_end, 1 << 20)
        if not chunk:
            break
        digest.update(chunk)
        total += len(chunk)
        # Keep to the rate: sleep while ahead of it.
        ahead = total / (rate * 1e6) - (time.perf_counter() - reading_since)
        if ahead > 0:
            time.sleep(ahead)
    os.close(read_end)
    _, status, usage = os.wait4(pid, 0)
    elapsed = time.perf_counter() - start
    return usage.ru_maxrss, total, digest.hexdigest()[:12], elapsed, os.waitstatus_to_exitcode(status)


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("make_hostile")
    parser.add_argument("varnok_cli", nargs="+")
    parser.add_argument("--files", type=int, default=200)
    parser.add_argument("--formats", nargs="+", default=["text", "json", "csv", "xml", "html"])
    parser.add_argument("--pause", type=float, default=2.0)
    parser.add_argument("--rate", type=float, default=200.0)
    args = parser.parse_args()

    work = pathlib.Path(tempfile.mkdtemp(prefix="varnok-memory-bench-"))
    try:
        tree = work / "hostile"
        subprocess.run([os.path.abspath(args.make_hostile), str(tree), str(args.files)], check=True)
        size = sum(path.stat().st_size for path in tree.iterdir())
        print(f"{args.files} backup files, {size / 1e6:.1f} MB; reader: pause {args.pause} s, "
              f"then {args.rate:.0f} MB/s")
        for cli in args.varnok_cli:
            for name in args.formats:
                command = [os.path.abspath(cli), "show", "--format", name, str(tree)]
                if name == "xml":
                    command[4:4] = ["--timezone", "UTC"]
                rss, total, digest, elapsed, status = slow_run(command, args.pause, args.rate)
                print(f"{cli} {name}: peak memory {rss / 1024:.0f} MB, output {total / 1e6:.0f} MB "
                      f"(sha256 {digest}), {elapsed:.1f} s, exit status {status}", flush=True)
    finally:
        shutil.rmtree(work)


if __name__ == "__main__":
    sys.exit(main())
