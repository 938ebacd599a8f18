#!/usr/bin/env python3
"""Times `varnok-cli show --format xml` and `--format html` against `--format json` on the same
backup files.

Makes 100,000 backup files (about 6 MB of message text: short Russian SMS among 300 parties over
three years, every twentieth an MMS with a longer text) in a temporary folder, then runs
the three formats alternately, in a rotating order, on a warm cache, with standard output going
to /dev/null. Reports each format's median time and peak resident memory, and the medians of the
per-round ratios xml/json and html/json.

usage: run_interop_bench.py VARNOK_CLI [--files N] [--runs N]
"""

import argparse
import os
import pathlib
import random
import shutil
import statistics
import sys
import tempfile
import time

sys.path.insert(0, str(pathlib.Path(__file__).resolve().parents[2] / "samples"))
from make_samples import backup, pack_septets, part, ucs2  # noqa: E402

WORDS = ("привет как дела встречаемся в семь у метро не опаздывай купи хлеба молока позвони "
         "маме завтра сегодня вечером спасибо хорошо ок да нет буду через минут дома работа").split()
FOLDERS = ("Входящие", "Входящие", "Входящие", "Отправленные", "Отправленные", "Черновики")


def make_tree(root, count):
    rng = random.Random(13)
    parties = [f"+7900{rng.randrange(10**7):07d}" for _ in range(300)]
    own = "+79001234567"
    text_bytes = 0
    for i in range(count):
        folder = root / f"phone{i // 2000}" / f"folder{i // 100 % 20}"
        if i % 100 == 0:
            folder.mkdir(parents=True, exist_ok=True)
        words = rng.randrange(3, 7) if i % 20 else rng.randrange(15, 30)
        text = " ".join(rng.choice(WORDS) for _ in range(words)).capitalize() + "."
        phone_folder = rng.choice(FOLDERS)
        party = rng.choice(parties)
        sender, recipient = (party, own) if phone_folder == "Входящие" else (own, party)
        stamp = 1199145600000 + rng.randrange(3 * 365 * 86_400) * 1000
        if i % 20 == 0:
            content = backup(phone_folder, 3, stamp, sender, recipient, 1,
                             parts=(part(ucs2(text)), part(pack_septets("See you"))))
        else:
            content = backup(phone_folder, 1, stamp, sender, recipient, rng.randrange(2), text)
        text_bytes += len(text.encode("utf-8"))
        (folder / f"msg{i}.sms").write_bytes(content)
    return text_bytes


def timed(command):
    """Seconds and peak resident memory in kB of one run."""
    start = time.perf_counter()
    with open(os.devnull, "wb") as devnull:
        pid = os.posix_spawn(command[0], command, os.environ,
                             file_actions=[(os.POSIX_SPAWN_DUP2, devnull.fileno(), 1)])
        _, status, usage = os.wait4(pid, 0)
    elapsed = time.perf_counter() - start
    if os.waitstatus_to_exitcode(status) != 0:
        raise RuntimeError(f"{command} failed")
    return elapsed, usage.ru_maxrss


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("varnok_cli")
    parser.add_argument("--files", type=int, default=100_000)
    parser.add_argument("--runs", type=int, default=9)
    args = parser.parse_args()

    work = pathlib.Path(tempfile.mkdtemp(prefix="varnok-interop-bench-"))
    try:
        tree = work / "tree"
        text_bytes = make_tree(tree, args.files)
        print(f"{args.files} backup files, {text_bytes / 1e6:.1f} MB of text in UTF-8")
        cli = os.path.abspath(args.varnok_cli)
        commands = {
            "json": [cli, "show", "--format", "json", str(tree)],
            "xml": [cli, "show", "--format", "xml", "--timezone", "Europe/Moscow", str(tree)],
            "html": [cli, "show", "--format", "html", str(tree)],
        }
        names = list(commands)
        times = {name: [] for name in names}
        memory = {name: 0 for name in names}
        ratios = {"xml": [], "html": []}
        for run in range(args.runs + 1):
            round_times = {}
            # Rotate the order, so that no format always runs first or after the same one.
            for name in names[run % 3:] + names[:run % 3]:
                round_times[name], rss = timed(commands[name])
                memory[name] = max(memory[name], rss)
            if run == 0:
                continue  # warms the cache
            for name in names:
                times[name].append(round_times[name])
            for name in ratios:
                ratios[name].append(round_times[name] / round_times["json"])
        for name in names:
            print(f"{name}: median {statistics.median(times[name]) * 1000:.0f} ms, "
                  f"peak memory {memory[name] / 1024:.0f} MB")
        for name, values in ratios.items():
            print(f"{name}/json: median ratio over {args.runs} rounds "
                  f"{statistics.median(values):.3f} (min {min(values):.3f}, max {max(values):.3f})")
    finally:
        shutil.rmtree(work)


if __name__ == "__main__":
    main()
