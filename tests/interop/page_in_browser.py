#!/usr/bin/env python3
"""Opens the fixture conversation page in headless Chromium and checks what a reader sees there,
by asking the browser over the DevTools protocol (through a pipe: no network, no extra module).

At a phone's width and at a desktop's: every message's text is shown once, as text (none became
markup or ran as a script), and nothing on the page is wider than the screen. Then text typed
into the search box, as a keyboard types it, leaves shown exactly the messages that hold it, in
any case, and hides the conversations left without one; emptying the box shows everything again.

Exits 77, which CTest counts as skipped, when Chromium is not installed (scripts/install-deps.sh
installs it).

usage: page_in_browser.py VARNOK_CLI
"""

import json
import os
import select
import shutil
import subprocess
import sys
import tempfile

from conversation_page import make

# A phone held upright and a desktop window, in CSS pixels; the phone also as a mobile browser,
# which heeds the page's viewport tag.
SIZES = [(412, 915, True), (1280, 900, False)]

# Typed into the search box in turn. None of them occurs in a date, folder, kind, state or party on
# the page, so only the messages' texts decide what stays shown; the last one is in none of them.
QUERIES = ["ОТВЕТ", "ёлка", "</li>", "нет такого текста"]

# The longest a single answer of the browser may take before the test gives up on it.
ANSWER_SECONDS = 60

# What the page shows: how much wider than the screen it is, whether the search box is shown, and
# each conversation's party, whether it is shown, and each of its messages' rendered text and
# whether that is shown (not hidden, nor invisible, nor transparent, nor inside such an element).
SHOWN_JS = """(() => {
  const seen = {visibilityProperty: true, opacityProperty: true};
  return JSON.stringify({
    overflow: document.documentElement.scrollWidth - window.innerWidth,
    filter: document.getElementById("filter").checkVisibility(seen),
    sections: [...document.querySelectorAll("section")].map(section => ({
      party: section.dataset.party,
      shown: section.checkVisibility(seen),
      messages: [...section.querySelectorAll("li")].map(li => {
        const text = li.querySelector("p.text");
        return {text: text.innerText, shown: text.checkVisibility(seen)};
      }),
    })),
  });
})()"""


class Browser:
    """Headless Chromium with its DevTools protocol on two pipes: commands go to its descriptor 3,
    answers and events come from its descriptor 4, each a JSON text ended by a NUL."""

    def __init__(self, profile, log):
        commands_read, commands_write = os.pipe()
        answers_read, answers_write = os.pipe()

        def give_pipes():  # in the child: the two ends at the numbers Chromium expects
            commands, answers = os.dup(commands_read), os.dup(answers_write)
            os.dup2(commands, 3)
            os.dup2(answers, 4)

        # A profile of its own, no network and no background services: the page must stand alone.
        # /dev/shm of a container is often too small for it: shared memory goes to /tmp instead.
        # Python's own descriptors are not inherited; only 3 and 4 are.
        self.process = subprocess.Popen(
            ["chromium", "--headless", "--no-sandbox", "--disable-gpu", "--disable-quic",
             "--no-first-run", "--disable-background-networking", "--disable-component-update",
             "--disable-sync", "--disable-dev-shm-usage", "--user-data-dir=" + profile,
             "--remote-debugging-pipe", "about:blank"],
            stdin=subprocess.DEVNULL, stdout=log, stderr=log, preexec_fn=give_pipes,
            close_fds=False)
        os.close(commands_read)
        os.close(answers_write)
        self.commands = commands_write
        self.answers = answers_read
        self.pending = b""
        self.last_id = 0
        self.events = []

    def close(self):
        try:
            self.call("Browser.close")
            self.process.wait(ANSWER_SECONDS)
        except Exception:  # already gone, or hung: it goes either way
            self.process.kill()
            self.process.wait()
        os.close(self.commands)
        os.close(self.answers)

    def call(self, method, session=None, **params):
        self.last_id += 1
        message = {"id": self.last_id, "method": method, "params": params}
        if session:
            message["sessionId"] = session
        os.write(self.commands, json.dumps(message).encode() + b"\0")
        while True:
            answer = self.receive()
            if answer.get("id") != self.last_id:
                self.events.append(answer)
            elif "error" in answer:
                raise RuntimeError(f"{method}: {answer['error']}")
            else:
                return answer["result"]

    def wait_for(self, event):
        while True:
            for index, message in enumerate(self.events):
                if message.get("method") == event:
                    return self.events.pop(index)
            self.events.append(self.receive())

    def receive(self):
        while b"\0" not in self.pending:
            ready, _, _ = select.select([self.answers], [], [], ANSWER_SECONDS)
            if not ready:
                raise RuntimeError(f"Chromium gave no answer in {ANSWER_SECONDS} s")
            chunk = os.read(self.answers, 1 << 16)
            if not chunk:
                raise RuntimeError("Chromium closed its end of the DevTools pipe")
            self.pending += chunk
        message, self.pending = self.pending.split(b"\0", 1)
        return json.loads(message)


class Page:
    """One tab of the browser, at one size."""

    def __init__(self, browser, width, height, mobile):
        self.browser = browser
        target = browser.call("Target.createTarget", url="about:blank")["targetId"]
        self.session = browser.call("Target.attachToTarget", targetId=target,
                                    flatten=True)["sessionId"]
        self.call("Page.enable")
        self.call("Emulation.setDeviceMetricsOverride", width=width, height=height,
                  deviceScaleFactor=1, mobile=mobile)

    def call(self, method, **params):
        return self.browser.call(method, self.session, **params)

    def open(self, url):
        self.call("Page.navigate", url=url)
        # The page's script has run by then: it stands at the end of the body.
        self.browser.wait_for("Page.loadEventFired")

    def evaluate(self, expression):
        result = self.call("Runtime.evaluate", expression=expression, returnByValue=True)
        if "exceptionDetails" in result:
            raise RuntimeError(f"the page's answer failed: {result['exceptionDetails']}")
        return result["result"].get("value")

    def shown(self):
        return json.loads(self.evaluate(SHOWN_JS))

    def type_in_search_box(self, text):
        """Puts the cursor in the search box, selects what it holds and types `text` over it, as
        a keyboard does; empty `text` deletes the selection with the Backspace key."""
        self.evaluate('document.getElementById("filter").select()')
        if text:
            self.call("Input.insertText", text=text)
        else:
            for kind in ("rawKeyDown", "keyUp"):
                self.call("Input.dispatchKeyEvent", type=kind, key="Backspace", code="Backspace",
                          windowsVirtualKeyCode=8)


def shown_texts(page):
    return [message["text"] for section in page["sections"] for message in section["messages"]
            if message["shown"]]


def check_everything_shown(page, texts, where, failures):
    shown = shown_texts(page)
    if sorted(shown) != sorted(texts):
        missing = [text for text in texts if text not in shown]
        extra = [text for text in shown if text not in texts]
        failures.append(f"{where}: texts shown differ; missing {missing!r}, not a message's "
                        f"{extra!r}")
    hidden = [section["party"] for section in page["sections"] if not section["shown"]]
    if hidden:
        failures.append(f"{where}: conversations not shown: {hidden!r}")
    if page["overflow"] > 0:
        failures.append(f"{where}: the page is {page['overflow']} px wider than the screen")
    if not page["filter"]:
        failures.append(f"{where}: the search box is not shown")


def check_filtered(page, texts, query, failures):
    wanted = [text for text in texts if query.lower() in text.lower()]
    suits = not wanted if query == QUERIES[-1] else 0 < len(wanted) < len(texts)
    if not suits:
        failures.append(f"the fixture does not suit the query {query!r}: it matches "
                        f"{len(wanted)} of {len(texts)} messages")
    shown = shown_texts(page)
    if sorted(shown) != sorted(wanted):
        failures.append(f"after typing {query!r}: shown {shown!r}, expected {wanted!r}")
    for section in page["sections"]:
        holds_match = any(message["shown"] for message in section["messages"])
        if section["shown"] != holds_match:
            failures.append(f"after typing {query!r}: conversation {section['party']!r} "
                            f"{'shown' if section['shown'] else 'hidden'} with "
                            f"{'a' if holds_match else 'no'} message shown")


def main():
    if shutil.which("chromium") is None:
        print("SKIPPED: chromium is not installed; scripts/install-deps.sh installs it")
        return 77
    failures = []
    with tempfile.TemporaryDirectory() as folder:
        page_path, texts = make(sys.argv[1], folder)
        # A browser reads every line break of the source as LF.
        texts = [text.replace("\r\n", "\n").replace("\r", "\n") for text in texts]
        url = page_path.resolve().as_uri()
        log_path = os.path.join(folder, "chromium.log")
        with open(log_path, "wb") as log:
            browser = Browser(tempfile.mkdtemp(dir=folder), log)
            try:
                for width, height, mobile in SIZES:
                    page = Page(browser, width, height, mobile)
                    page.open(url)
                    check_everything_shown(page.shown(), texts, f"at {width}x{height}", failures)
                # The search, at the last size.
                for query in QUERIES:
                    page.type_in_search_box(query)
                    check_filtered(page.shown(), texts, query, failures)
                page.type_in_search_box("")
                check_everything_shown(page.shown(), texts, "with the search box emptied",
                                       failures)
            except Exception as error:
                failures.append(f"the browser failed: {error}")
            finally:
                browser.close()
        if failures and any(f.startswith("the browser failed") for f in failures):
            with open(log_path, encoding="utf-8", errors="replace") as log:
                print(log.read())

    for failure in failures:
        print("FAIL:", failure)
    print(f"{len(texts)} messages checked at {len(SIZES)} sizes and {len(QUERIES)} searches")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
