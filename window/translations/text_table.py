#!/usr/bin/env python3
"""The viewer's text table, checked, and made into C++ for the native Windows window.

    text_table.py TS_FILE TEXTS_HEADER [--output CPP_FILE]

TS_FILE is the Qt Linguist file with the Russian texts (window/translations/varnok_ru.ts);
TEXTS_HEADER names every text the windows show, as TextEntry("context", "English source")
(viewer/interface_texts.h). The two must hold the same entries, each with its Russian: a text in
the header without a Russian translation, or an entry of the .ts file that no window shows, is
reported and the run fails. With --output, the Russian of each entry is written as the C++ table
RussianTexts() (window/win32/russian_texts.h) that the native window looks its texts up in.
"""

import argparse
import os
import re
import sys
import xml.etree.ElementTree as ElementTree

# A C++ string literal, possibly written as several that follow one another.
_LITERAL = r'"(?:[^"\\\n]|\\.)*"'
_LITERALS = rf"((?:{_LITERAL}\s*)+)"
_ENTRY = re.compile(rf"\bTextEntry\(\s*{_LITERALS},\s*{_LITERALS}\)")
_ESCAPE = re.compile(r"\\(u[0-9A-Fa-f]{4}|U[0-9A-Fa-f]{8}|.)", re.DOTALL)
_SIMPLE_ESCAPES = {"n": "\n", "t": "\t", "\\": "\\", '"': '"', "'": "'", "?": "?"}


def _unescape(escape):
    code = escape.group(1)
    if code[0] in "uU":
        return chr(int(code[1:], 16))
    if code not in _SIMPLE_ESCAPES:
        raise ValueError(f"an escape the text table does not read: \\{code}")
    return _SIMPLE_ESCAPES[code]


def _text_of(literals):
    """The text that adjacent C++ string literals spell."""
    pieces = re.findall(_LITERAL, literals)
    return "".join(_ESCAPE.sub(_unescape, piece[1:-1]) for piece in pieces)


def header_entries(path):
    """The (context, source) of every TextEntry in the header, in its order."""
    with open(path, encoding="utf-8") as header:
        code = header.read()
    return [(_text_of(context), _text_of(source)) for context, source in _ENTRY.findall(code)]


def ts_entries(path):
    """{(context, source): Russian or None} of the .ts file; None where it is not translated."""
    entries = {}
    for context in ElementTree.parse(path).getroot().iter("context"):
        name = context.findtext("name", default="")
        for message in context.iter("message"):
            translation = message.find("translation")
            kind = translation.get("type") if translation is not None else "unfinished"
            if kind in ("obsolete", "vanished"):
                continue
            russian = translation.text if translation is not None else None
            entries[(name, message.findtext("source", default=""))] = (
                russian if kind != "unfinished" and russian else None)
    return entries


def faults(entries, translations, ts_path, header_path):
    """What keeps the table from being whole, each as a line for the user."""
    found = []
    seen = set()
    for entry in entries:
        if entry in seen:
            found.append(f'{header_path}: "{entry[1]}" of {entry[0]} is named twice')
        seen.add(entry)
        if translations.get(entry) is None:
            found.append(f'{ts_path}: no Russian for "{entry[1]}" of {entry[0]}')
    for entry in translations:
        if entry not in seen:
            found.append(f'{ts_path}: "{entry[1]}" of {entry[0]} is not an entry of {header_path}')
    return found


def _literal(text):
    return '"' + text.replace("\\", "\\\\").replace('"', '\\"').replace("\n", "\\n") + '"'


def cpp_table(entries, translations, ts_path):
    rows = "".join(
        f"        {{{_literal(context)}, {_literal(source)}, "
        f"{_literal(translations[(context, source)])}}},\n"
        for context, source in entries)
    return f"""// Made by window/translations/text_table.py from {os.path.basename(ts_path)} when the window is
// built.

#include "window/win32/russian_texts.h"

namespace varnok::win32 {{

std::span<const RussianText> RussianTexts() {{
    static constexpr RussianText kTexts[] = {{
{rows}    }};
    return kTexts;
}}

}}  // namespace varnok::win32
"""


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("ts_file")
    parser.add_argument("texts_header")
    parser.add_argument("--output", help="the C++ file to write the table in")
    arguments = parser.parse_args()
    entries = header_entries(arguments.texts_header)
    translations = ts_entries(arguments.ts_file)
    found = faults(entries, translations, arguments.ts_file, arguments.texts_header)
    if not entries:
        found.append(f"{arguments.texts_header}: no TextEntry found")
    if found:
        print("\n".join(found), file=sys.stderr)
        return 1
    if arguments.output:
        table = cpp_table(entries, translations, arguments.ts_file)
        with open(arguments.output, "w", encoding="utf-8", newline="\n") as output:
            output.write(table)
    return 0


if __name__ == "__main__":
    sys.exit(main())
