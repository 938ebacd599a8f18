#!/usr/bin/env python3
"""Times the conversation page's search box on a page of many messages, in the headless Chromium
of the page tests (tests/interop/page_in_browser.py drives it the same way).

Makes the backup files of run_interop_bench.py (100,000 by default: short Russian SMS among 300
parties over three years), writes their page with `varnok-cli show --format html`, opens it, and
types into the search box keystroke by keystroke: a word letter by letter, a part of a number,
then deletes it all again. Each keystroke is timed from the input event until the browser has
drawn the frame that follows it (the page's script, style, layout and paint). Reports the median
and the slowest keystroke of each round and over all rounds.

usage: run_page_filter_bench.py VARNOK_CLI [--files N] [--rounds N]
"""

import argparse
import json
import os
import pathlib
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

here = pathlib.Path(__file__).resolve().parent
sys.path.insert(0, str(here))
sys.path.insert(0, str(here.parents[1] / "tests" / "interop"))
from page_in_browser import Browser, Page  # noqa: E402
from run_interop_bench import make_tree  # noqa: E402

# What the search box holds after each keystroke: a word typed and deleted, a number typed and
# deleted.
KEYSTROKES = (["м", "ме", "мет", "метр", "метро", "метр", "мет", "ме", "м", ""] +
              ["+", "+7", "+7 9", "+7 90", "+7 900", "+7 90", "+7 9", "+7", "+", ""])

# Sets the box's value as a keystroke does, and answers once the next frame has been drawn: a
# task queued from requestAnimationFrame runs after that frame's paint.
KEYSTROKE_JS = """new Promise(resolve => {
  const box = document.getElementById("filter");
  const start = performance.now();
  box.value = %s;
  box.dispatchEvent(new Event("input", {bubbles: true}));
  requestAnimationFrame(() => setTimeout(() => resolve(performance.now() - start), 0));
})"""


def keystroke(page, value):
    result = page.call("Runtime.evaluate", expression=KEYSTROKE_JS % json.dumps(value),
                       awaitPromise=True, returnByValue=True)
    if "exceptionDetails" in result:
        raise RuntimeError(f"the keystroke failed: {result['exceptionDetails']}")
    return result["result"]["value"]


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("varnok_cli")
    parser.add_argument("--files", type=int, default=100_000)
    parser.add_argument("--rounds", type=int, default=5)
    args = parser.parse_args()

    work = pathlib.Path(tempfile.mkdtemp(prefix="varnok-page-bench-"))
    try:
        tree = work / "tree"
        make_tree(tree, args.files)
        page_path = work / "page.html"
        with open(page_path, "wb") as out:
            subprocess.run([os.path.abspath(args.varnok_cli), "show", "--format", "html",
                            str(tree)], stdout=out, check=True)
        print(f"{args.files} messages, a page of {page_path.stat().st_size / 1e6:.1f} MB")
        with open(work / "chromium.log", "wb") as log:
            browser = Browser(tempfile.mkdtemp(dir=work), log)
            try:
                page = Page(browser, 1280, 900, False)
                start = time.perf_counter()
                page.open(page_path.as_uri())
                print(f"opened in {time.perf_counter() - start:.1f} s")
                everything = []
                for round_number in range(args.rounds):
                    times = [keystroke(page, value) for value in KEYSTROKES]
                    everything += times
                    print(f"round {round_number + 1}: median {statistics.median(times):.0f} ms, "
                          f"slowest {max(times):.0f} ms")
                print(f"{len(everything)} keystrokes: median {statistics.median(everything):.0f} "
                      f"ms, slowest {max(everything):.0f} ms")
            finally:
                browser.close()
    finally:
        shutil.rmtree(work)


if __name__ == "__main__":
    main()
