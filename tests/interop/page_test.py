#!/usr/bin/env python3
"""Parses the conversation page of the fixture messages with an HTML5 parser, as a browser does,
and checks that every message's text appears exactly once, as text, and that nothing from a file
became markup: the page's one script is its own, no element or attribute came from a message.

usage: page_test.py VARNOK_CLI
"""

import sys
import tempfile

import html5lib

from conversation_page import make

# The elements the page itself writes.
PAGE_ELEMENTS = {"html", "head", "meta", "title", "style", "body", "h1", "p", "input", "section",
                 "h2", "small", "ol", "li", "time", "span", "script"}


def text_of(element):
    return "".join(element.itertext())


def main():
    failures = []
    with tempfile.TemporaryDirectory() as folder:
        page, texts = make(sys.argv[1], folder)
        source = page.read_bytes()
        # strict: any parse error (a stray tag, a bad character reference) fails the test.
        document = html5lib.HTMLParser(strict=True, namespaceHTMLElements=False).parse(source)

    shown = [text_of(p) for p in document.iter("p") if p.get("class") == "text"]
    if len(shown) != len(texts):
        failures.append(f"{len(shown)} message texts on the page, {len(texts)} messages")
    for text in texts:
        # A browser reads every line break of the source as LF.
        expected = text.replace("\r\n", "\n").replace("\r", "\n")
        if shown.count(expected) != 1:
            failures.append(f"text shown {shown.count(expected)} times: {expected!r}")

    scripts = list(document.iter("script"))
    if len(scripts) != 1 or scripts[0].get("src") is not None or "filter" not in text_of(scripts[0]):
        failures.append(f"{len(scripts)} scripts, or not only the page's own")
    for element in document.iter():
        if element.tag not in PAGE_ELEMENTS:
            failures.append(f"element <{element.tag}> the page does not write")
        for name, value in element.attrib.items():
            if name.startswith("on") or name in ("src", "href"):
                failures.append(f"attribute {name}={value!r} on <{element.tag}>")

    parties = [section.get("data-party") for section in document.iter("section")]
    # The reader leaves the letters s and m, ':' and '/' out of addresses.
    if "<cript>alert(1)<cript>" not in parties:
        failures.append(f"the sender with markup is not a conversation of its own: {parties}")

    for failure in failures:
        print("FAIL:", failure)
    print(f"{len(texts)} messages in {len(parties)} conversations checked")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
