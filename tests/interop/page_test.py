#!/usr/bin/env python3
"""Parses the conversation page of the fixture messages with an HTML5 parser, as a browser does,
and checks that every message's text appears exactly once, as text, and that nothing from a file
became markup: the page's two scripts are its own, no element or attribute came from a message,
and its only links lead to its own conversations. Then checks how the page reads, to a Russian
reader and to an English one: the list of conversations (each linked, with its count and the day
of its last message), a heading for each day of a conversation, the marks shown where they
change, one conversation for the three spellings of one number.

usage: page_test.py VARNOK_CLI
"""

import sys
import tempfile

import html5lib

from conversation_page import ONE_CONTACT, make

# The elements the page itself writes.
PAGE_ELEMENTS = {"html", "head", "meta", "title", "style", "body", "h1", "p", "input", "nav", "a",
                 "section", "h2", "small", "div", "h3", "ol", "li", "time", "span", "script"}


def text_of(element, language="ru"):
    """The text of `element` as a reader of `language` sees it: the page's texts stand in both
    languages, each in an element marked with its own, and the other is hidden."""
    texts = [element.text or ""]
    for child in element:
        if child.get("lang") in (None, language):
            texts.append(text_of(child, language))
        texts.append(child.tail or "")
    return "".join(texts)


def shown_text(text):
    """A browser reads every line break of the source as LF."""
    return text.replace("\r\n", "\n").replace("\r", "\n")


# The page's words for the marks, in each language.
READ = {"ru": ("прочитано", "не прочитано", "заблокировано"), "en": ("read", "unread", "locked")}


def marks_of(record, language):
    read, unread, locked = READ[language]
    marks = [record["folder"], record["kind"], read if record["read"] else unread]
    if record["locked"]:
        marks.append(locked)
    return " · ".join(marks)


def check_structure(document, records, language, failures):
    """The page as a reader of `language` sees it."""
    by_text = {shown_text(record["text"]): record for record in records}
    sections = list(document.iter("section"))
    entries = [li for nav in document.iter("nav") for ol in nav.findall("ol")
               for li in ol.findall("li")]
    if len(entries) != len(sections):
        failures.append(f"{len(entries)} conversations listed, {len(sections)} on the page")
    for entry, section in zip(entries, sections):
        messages = [li for li in section.iter("li")]
        link = entry.find("a")
        if link is None or link.get("href") != "#" + section.get("id"):
            failures.append(f"the list's entry {text_of(entry)!r} does not link to its conversation")
        last_day = messages[-1].find("p[@class='meta']/time").get("datetime")[:10]
        about = f"({len(messages)}, {'последнее' if language == 'ru' else 'last'} "
        if (about not in text_of(entry, language)
                or entry.find(".//time").get("datetime") != last_day):
            failures.append(f"the list's entry {text_of(entry, language)!r}: not "
                            f"{about}{last_day})")

        days = section.findall("div[@class='day']")
        headings = [day.find("h3/time").get("datetime") for day in days]
        if headings != sorted(set(headings)):
            failures.append(f"days of {section.get('data-party')!r} not once each in order: "
                            f"{headings}")
        for day, heading in zip(days, headings):
            for li in day.iter("li"):
                if li.find("p[@class='meta']/time").get("datetime")[:10] != heading:
                    failures.append(f"a message of another day under {heading}")

        previous = None
        for li in messages:
            record = by_text[text_of(li.find("p[@class='text']"))]
            meta = li.find("p[@class='meta']")
            marks = text_of(meta, language)[len(text_of(meta.find("time"), language)):]
            shown = marks_of(record, language)
            expected = "" if shown == previous else " · " + shown
            if marks != expected:
                failures.append(f"{language}: marks of {record['text'][:20]!r}: {marks!r}, not "
                                f"{expected!r}")
            previous = shown

    spelled = {record["text"] for record in records
               if any(record["path"].endswith("/" + name) for name in ONE_CONTACT)}
    holding = [section for section in sections
               if spelled & {text_of(p) for p in section.iter("p") if p.get("class") == "text"}]
    if len(holding) != 1 or len(list(holding[0].iter("li"))) != len(ONE_CONTACT):
        failures.append(f"the spellings of one number are in {len(holding)} conversations")


def main():
    failures = []
    with tempfile.TemporaryDirectory() as folder:
        page, records = make(sys.argv[1], folder)
        source = page.read_bytes()
        # strict: any parse error (a stray tag, a bad character reference) fails the test.
        document = html5lib.HTMLParser(strict=True, namespaceHTMLElements=False).parse(source)
    texts = [record["text"] for record in records]

    shown = [text_of(p) for p in document.iter("p") if p.get("class") == "text"]
    if len(shown) != len(texts):
        failures.append(f"{len(shown)} message texts on the page, {len(texts)} messages")
    for text in texts:
        expected = shown_text(text)
        if shown.count(expected) != 1:
            failures.append(f"text shown {shown.count(expected)} times: {expected!r}")

    # The page's own two: the one that takes the reader's language, in the head, and the search.
    scripts = list(document.iter("script"))
    if (len(scripts) != 2 or any(script.get("src") is not None for script in scripts)
            or "navigator.languages" not in text_of(scripts[0])
            or "filter" not in text_of(scripts[1])):
        failures.append(f"{len(scripts)} scripts, or not only the page's own")
    ids = {section.get("id") for section in document.iter("section")}
    for element in document.iter():
        if element.tag not in PAGE_ELEMENTS:
            failures.append(f"element <{element.tag}> the page does not write")
        for name, value in element.attrib.items():
            own_link = (element.tag == "a" and name == "href" and value.startswith("#")
                        and value[1:] in ids)
            if name.startswith("on") or name == "src" or (name == "href" and not own_link):
                failures.append(f"attribute {name}={value!r} on <{element.tag}>")

    parties = [section.get("data-party") for section in document.iter("section")]
    # The reader leaves the letters s and m, ':' and '/' out of addresses.
    if "<cript>alert(1)<cript>" not in parties:
        failures.append(f"the sender with markup is not a conversation of its own: {parties}")

    for language in ("ru", "en"):
        check_structure(document, records, language, failures)

    for failure in failures:
        print("FAIL:", failure)
    print(f"{len(texts)} messages in {len(parties)} conversations checked")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
