#!/usr/bin/env python3
"""Opens the fixture conversation page in headless Chromium and checks what a reader sees there,
by asking the browser over the DevTools protocol (through a pipe: no network, no extra module).

At a phone's width and at a desktop's: every message's text is shown once, as text (none became
markup or ran as a script), and nothing on the page is wider than the screen. Then text typed
into the search box, as a keyboard types it, leaves shown exactly the messages that hold it, in
any case and with ё as е, and hides the days, conversations and entries of the list of
conversations left without one, saying how many messages it found or that it found nothing; a
number typed in any spelling leaves shown its contact's conversation; emptying the box shows
everything again. In print, no heading may end a page. The page speaks the browser's first
language when it is Russian, English otherwise (its texts, its title, the search box's labels and
what the search says), and follows the dark and the light scheme on a screen, light on paper.
On a page of the stored texts of
folding_cases.tsv, each typed text of the table leaves shown exactly the stored texts it is to
match there, as the core's filters do (message_filter_test.cpp runs the same table).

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

from conversation_page import ONE_CONTACT, folding_cases, folding_fixtures, make

# A phone held upright and a desktop window, in CSS pixels; the phone also as a mobile browser,
# which heeds the page's viewport tag.
SIZES = [(412, 915, True), (1280, 900, False)]

# Typed into the search box in turn. None of them occurs in a party on the page, so only the
# messages' texts decide what stays shown; the last one is in none of them.
QUERIES = ["ОТВЕТ", "ёлка", "ЕЛКИ", "</li>", "нет такого текста"]

# Typed into the search box in turn: each is the contact of the messages of ONE_CONTACT alone.
CONTACT_QUERIES = ["8 916 777 88 99", "+7 (916) 777-88-99", "89167778899", "916 777"]

# The longest a single answer of the browser may take before the test gives up on it.
ANSWER_SECONDS = 60

# What the page shows, each conversation read when it is on the screen: how much wider than the
# screen it is, whether the search box is shown, and
# each conversation's party, whether it is shown, and each of its messages' rendered text and
# whether that is shown (not hidden, nor invisible, nor transparent, nor inside such an element).
SHOWN_JS = """(async () => {
  const seen = {visibilityProperty: true, opacityProperty: true};
  // A conversation is laid out only near the screen: each is brought there before it is read.
  const frame = () => new Promise(done => requestAnimationFrame(() => requestAnimationFrame(done)));
  const widerBy = () => document.documentElement.scrollWidth - window.innerWidth;
  let overflow = widerBy();
  const readEach = async (sections, read) => {
    const results = [];
    for (const section of sections) {
      section.scrollIntoView();
      await frame();
      overflow = Math.max(overflow, widerBy());
      results.push(read(section));
    }
    window.scrollTo(0, 0);
    await frame();
    return results;
  };
  const sections = await readEach([...document.querySelectorAll("section")], section => ({
    id: section.id,
    party: section.dataset.party,
    shown: section.checkVisibility(seen),
    days: [...section.querySelectorAll(".day")].map(day => ({
      shown: day.checkVisibility(seen),
      messages: [...day.querySelectorAll("li")].filter(li => li.checkVisibility(seen)).length,
    })),
    messages: [...section.querySelectorAll("li")].map(li => {
      const text = li.querySelector("p.text");
      return {text: text.innerText, shown: text.checkVisibility(seen)};
    }),
  }));
  return JSON.stringify({
    overflow: overflow,
    filter: document.getElementById("filter").checkVisibility(seen),
    found: {shown: document.getElementById("found").checkVisibility(seen),
            text: document.getElementById("found").innerText},
    entries: [...document.querySelectorAll("nav li")].map(li => ({
      target: li.querySelector("a").getAttribute("href").slice(1),
      shown: li.checkVisibility(seen),
    })),
    sections: sections,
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
    """One tab of the browser, at one size, for a reader of `languages` (navigator.languages)."""

    def __init__(self, browser, width, height, mobile, languages="ru-RU,ru"):
        self.browser = browser
        target = browser.call("Target.createTarget", url="about:blank")["targetId"]
        self.session = browser.call("Target.attachToTarget", targetId=target,
                                    flatten=True)["sessionId"]
        self.call("Page.enable")
        self.call("Emulation.setDeviceMetricsOverride", width=width, height=height,
                  deviceScaleFactor=1, mobile=mobile)
        user_agent = browser.call("Browser.getVersion")["userAgent"]
        self.call("Emulation.setUserAgentOverride", userAgent=user_agent,
                  acceptLanguage=languages)

    def call(self, method, **params):
        return self.browser.call(method, self.session, **params)

    def open(self, url):
        self.call("Page.navigate", url=url)
        # The page's script has run by then: it stands at the end of the body.
        self.browser.wait_for("Page.loadEventFired")

    def evaluate(self, expression):
        result = self.call("Runtime.evaluate", expression=expression, returnByValue=True,
                           awaitPromise=True)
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


# Every heading of the page, how it breaks when printed: none may be the last thing on a page.
PRINTED_HEADINGS_JS = """JSON.stringify([...document.querySelectorAll("h2, h3")].map(heading => {
  const style = getComputedStyle(heading);
  return heading.tagName + " " + style.breakAfter + " " + style.breakInside;
}))"""


# The page's language as a reader sees it: the language it took, its title, the search box's
# labels, the list's label, the heading and the count under it, and whether any text of each
# language is shown.
LANGUAGE_JS = """JSON.stringify({
  languages: navigator.languages,
  lang: document.documentElement.lang,
  title: document.title,
  placeholder: document.getElementById("filter").placeholder,
  label: document.getElementById("filter").getAttribute("aria-label"),
  list: document.querySelector("nav").getAttribute("aria-label"),
  heading: document.querySelector("h1").innerText,
  count: document.querySelector("h1 + p").innerText,
  russianShown: [...document.querySelectorAll('[lang="ru"]')].some(e => e.checkVisibility()),
  englishShown: [...document.querySelectorAll('[lang="en"]')].some(e => e.checkVisibility()),
})"""

# The browser's languages, and the language the page is to speak to them.
LANGUAGES = [("ru-RU,ru", "ru"), ("ru", "ru"), ("en-US,en", "en"), ("en-GB,ru", "en"),
             ("de-DE,ru", "en"), ("uk-UA,ru", "en")]

def counted(count, noun):
    """"1 message", "2 messages"."""
    return f"{count} {noun}{'' if count == 1 else 's'}"


# What the page says in each language: its texts, and how it counts messages and conversations
# on the page and among those a search found.
SAYS = {
    "ru": {"title": "Сообщения", "search": "Найти в сообщениях", "list": "Беседы",
           "heading": "Сообщения",
           "count": lambda messages, conversations: (
               f"Сообщений: {messages}, бесед: {conversations}"),
           "found": lambda messages, conversations: (
               f"Найдено сообщений: {messages}, бесед: {conversations}"),
           "nothing": "Ничего не найдено"},
    "en": {"title": "Messages", "search": "Search the messages", "list": "Conversations",
           "heading": "Messages",
           "count": lambda messages, conversations: (
               f"{counted(messages, 'message')}, {counted(conversations, 'conversation')}"),
           "found": lambda messages, conversations: (
               f"Found {counted(messages, 'message')} in "
               f"{counted(conversations, 'conversation')}"),
           "nothing": "Nothing found"},
}

# The colours of the page's body and of a conversation, as the browser computes them.
COLOURS_JS = """JSON.stringify([getComputedStyle(document.body).backgroundColor,
  getComputedStyle(document.body).color,
  getComputedStyle(document.querySelector("section")).backgroundColor])"""

# The colours of the body (background, text) and a conversation's background in each scheme on a
# screen, and on paper whichever scheme the reader has.
SCHEMES = [
    ("screen", "light", ["rgb(238, 241, 244)", "rgb(17, 17, 17)", "rgb(255, 255, 255)"]),
    ("screen", "dark", ["rgb(21, 24, 28)", "rgb(230, 232, 235)", "rgb(30, 34, 39)"]),
    ("print", "dark", ["rgb(255, 255, 255)", "rgb(17, 17, 17)", "rgb(255, 255, 255)"]),
]


def check_languages(browser, url, texts, conversations, failures):
    """Opens the page for each reader of LANGUAGES and checks that it speaks their language, and
    that a search says what it found in it."""
    for languages, language in LANGUAGES:
        page = Page(browser, *SIZES[-1], languages=languages)
        page.open(url)
        seen = json.loads(page.evaluate(LANGUAGE_JS))
        says = SAYS[language]
        expected = {"lang": language, "title": says["title"], "placeholder": says["search"],
                    "label": says["search"], "list": says["list"], "heading": says["heading"],
                    "count": says["count"](len(texts), conversations),
                    "russianShown": language == "ru", "englishShown": language == "en"}
        for key, value in expected.items():
            if seen[key] != value:
                failures.append(f"to a reader of {languages} ({seen['languages']}) the page's "
                                f"{key} is {seen[key]!r}, not {value!r}")
        for query in (QUERIES[0], QUERIES[-1]):
            page.type_in_search_box(query)
            shown = page.shown()
            hits = len(shown_texts(shown))
            found = (says["found"](hits, sum(section["shown"] for section in shown["sections"]))
                     if hits else says["nothing"])
            if shown["found"]["text"] != found:
                failures.append(f"to a reader of {languages}, typed {query!r}, the page says "
                                f"{shown['found']['text']!r}, not {found!r}")


def check_schemes(browser, url, failures):
    page = Page(browser, *SIZES[-1])
    page.open(url)
    for media, scheme, colours in SCHEMES:
        page.call("Emulation.setEmulatedMedia", media=media,
                  features=[{"name": "prefers-color-scheme", "value": scheme}])
        seen = json.loads(page.evaluate(COLOURS_JS))
        if seen != colours:
            failures.append(f"{media}, {scheme} scheme: body and conversation coloured {seen}, "
                            f"not {colours}")


def fold(text):
    return text.lower().replace("ё", "е")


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
    if page["found"]["shown"]:
        failures.append(f"{where}: a count of found messages is shown: {page['found']['text']!r}")
    check_hidden_with_their_messages(page, where, failures)


def check_hidden_with_their_messages(page, where, failures):
    """Days, conversations and the list's entries are shown while they hold a shown message."""
    shown_sections = set()
    for section in page["sections"]:
        holds_match = any(message["shown"] for message in section["messages"])
        if section["shown"] != holds_match:
            failures.append(f"{where}: conversation {section['party']!r} "
                            f"{'shown' if section['shown'] else 'hidden'} with "
                            f"{'a' if holds_match else 'no'} message shown")
        if section["shown"]:
            shown_sections.add(section["id"])
        for day in section["days"]:
            if day["shown"] != (day["messages"] > 0):
                failures.append(f"{where}: a day of {section['party']!r} "
                                f"{'shown' if day['shown'] else 'hidden'} with "
                                f"{day['messages']} messages shown")
    for entry in page["entries"]:
        if entry["shown"] != (entry["target"] in shown_sections):
            failures.append(f"{where}: the list's entry of {entry['target']} "
                            f"{'shown' if entry['shown'] else 'hidden'} wrongly")


def check_filtered(page, texts, query, wanted, failures):
    suits = not wanted if query == QUERIES[-1] else 0 < len(wanted) < len(texts)
    if not suits:
        failures.append(f"the fixture does not suit the query {query!r}: it matches "
                        f"{len(wanted)} of {len(texts)} messages")
    where = f"after typing {query!r}"
    shown = shown_texts(page)
    if sorted(shown) != sorted(wanted):
        failures.append(f"{where}: shown {shown!r}, expected {wanted!r}")
    check_hidden_with_their_messages(page, where, failures)
    conversations = sum(section["shown"] for section in page["sections"])
    found = (f"Найдено сообщений: {len(wanted)}, бесед: {conversations}" if wanted
             else "Ничего не найдено")
    if not page["found"]["shown"] or page["found"]["text"] != found:
        failures.append(f"{where}: the page says {page['found']!r}, not {found!r}")


def check_folding(browser, varnok_cli, folder, failures):
    """Types each typed text of folding_cases() into the search box of the page of their stored
    texts; returns how many were typed."""
    page_path, records = make(varnok_cli, os.path.join(folder, "folding"), folding_fixtures())
    page = Page(browser, *SIZES[-1])
    page.open(page_path.resolve().as_uri())
    check_everything_shown(page.shown(), [record["text"] for record in records],
                           "the page of the table of case folding", failures)
    cases = folding_cases()
    typed_texts = sorted({case[0] for case in cases})
    for typed in typed_texts:
        page.type_in_search_box(typed)
        shown = shown_texts(page.shown())
        for case_typed, stored, matches, why in cases:
            if case_typed == typed and (stored in shown) != matches:
                failures.append(f"typed {typed!r}, {stored!r} is {'not ' if matches else ''}"
                                f"shown ({why})")
    return len(typed_texts)


def main():
    if shutil.which("chromium") is None:
        print("SKIPPED: chromium is not installed; scripts/install-deps.sh installs it")
        return 77
    failures = []
    folded = 0
    with tempfile.TemporaryDirectory() as folder:
        page_path, records = make(sys.argv[1], folder)
        # A browser reads every line break of the source as LF.
        texts = [record["text"].replace("\r\n", "\n").replace("\r", "\n") for record in records]
        one_contact = [text for text, record in zip(texts, records)
                       if any(record["path"].endswith("/" + name) for name in ONE_CONTACT)]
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
                    wanted = [text for text in texts if fold(query) in fold(text)]
                    check_filtered(page.shown(), texts, query, wanted, failures)
                for query in CONTACT_QUERIES:
                    page.type_in_search_box(query)
                    check_filtered(page.shown(), texts, query, one_contact, failures)
                page.type_in_search_box("")
                check_everything_shown(page.shown(), texts, "with the search box emptied",
                                       failures)
                page.call("Emulation.setEmulatedMedia", media="print")
                for heading in json.loads(page.evaluate(PRINTED_HEADINGS_JS)):
                    if not heading.endswith(" avoid avoid"):
                        failures.append(f"printed, a heading breaks as {heading!r}")
                conversations = len(page.shown()["sections"])
                check_languages(browser, url, texts, conversations, failures)
                check_schemes(browser, url, failures)
                folded = check_folding(browser, sys.argv[1], folder, failures)
            except Exception as error:
                failures.append(f"the browser failed: {error}")
            finally:
                browser.close()
        if failures and any(f.startswith("the browser failed") for f in failures):
            with open(log_path, encoding="utf-8", errors="replace") as log:
                print(log.read())

    for failure in failures:
        print("FAIL:", failure)
    print(f"{len(texts)} messages checked at {len(SIZES)} sizes and "
          f"{len(QUERIES) + len(CONTACT_QUERIES)} searches, in {len(LANGUAGES)} readers' "
          f"languages and {len(SCHEMES)} schemes, and {folded} typed texts of the table of case "
          "folding")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
