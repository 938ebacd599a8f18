#!/usr/bin/env python3
"""The fixture page of the conversation tests: a few backup files whose texts and names hold
markup, quotes, Russian text and line breaks, one number spelled three ways, and the page
varnok-cli makes of them (numbers without a country code read as Russian ones).

usage: conversation_page.py VARNOK_CLI FOLDER   writes FOLDER/backups/*.sms and FOLDER/page.html
"""

import json
import pathlib
import subprocess
import sys

sys.path.insert(0, str(pathlib.Path(__file__).resolve().parents[2] / "samples"))
from make_samples import SAMPLES, backup  # noqa: E402

DAY = 86_400_000
START = 1199145600000  # 2008-01-01 00:00:00

FIXTURES = dict(SAMPLES)
FIXTURES.update({
    "script.sms": backup("Входящие", 1, START + DAY, "<script>alert(1)</script>", "+79007654321",
                         1, "<script>document.body.innerHTML = 'gone'</script>"),
    "markup.sms": backup("Inbox", 1, START + 2 * DAY, "+79001234567", "+79007654321", 0,
                         "<b>not bold</b> &amp; & \"quotes\" 'single' </li></ol>"),
    "reply.sms": backup("Отправленные", 1, START + 3 * DAY, "+79007654321", "+79001234567", 1,
                        "Ответ на три строки:\nвторая\r\nтретья"),
    "long.sms": backup("Отправленные", 1, START + 4 * DAY, "+79007654321", "+79001234567", 1,
                       "Длинное сообщение без единого пробела " + "оченьдлинноеслово" * 20),
    # One contact: three spellings of +7 916 777-88-99.
    "spelled-1.sms": backup("Входящие", 1, START + 5 * DAY, "+7 916 777-88-99", "+79007654321",
                            1, "Ёлки зелёные у подъезда"),
    "spelled-2.sms": backup("Отправленные", 1, START + 5 * DAY + 60_000, "+79007654321",
                            "89167778899", 1, "Елка куплена"),
    "spelled-3.sms": backup("Входящие", 1, START + 6 * DAY, "+79167778899", "+79007654321", 0,
                            "Несу игрушки"),
})

# The messages of the contact spelled three ways, by file name.
ONE_CONTACT = ["spelled-1.sms", "spelled-2.sms", "spelled-3.sms"]


def folding_cases():
    """The rows of folding_cases.tsv: (typed, stored, whether the stored text holds the typed one,
    why)."""
    cases = []
    with open(pathlib.Path(__file__).with_name("folding_cases.tsv"), encoding="utf-8") as table:
        for line in table.read().splitlines():
            if line and not line.startswith("#"):
                typed, stored, matches, why = line.split("\t")
                cases.append((typed, stored, matches == "yes", why))
    return cases


def folding_fixtures():
    """One received message without a sender for each stored text of folding_cases(): their one
    conversation has no party that a typed text could match."""
    stored = sorted({case[1] for case in folding_cases()})
    return {f"folding-{n}.sms": backup("Входящие", 1, START + n * 60_000, "", "+79007654321", 1,
                                       text)
            for n, text in enumerate(stored)}


# An address book that names ONE_CONTACT, as a card writes the number.
ONE_CONTACT_CARD = ("BEGIN:VCARD\r\nVERSION:3.0\r\nFN:Иван Петров\r\nTEL:8 916 777-88-99\r\n"
                    "END:VCARD\r\n")


def make(varnok_cli, folder, fixtures=None, address_book=None):
    """Writes the backup files (FIXTURES unless told) and the page, its contacts named by the
    vCard text ADDRESS_BOOK when one is given; returns the page's path and every message's
    record, as varnok-cli's JSON gives them."""
    folder = pathlib.Path(folder)
    backups = folder / "backups"
    backups.mkdir(parents=True, exist_ok=True)
    for name, content in (FIXTURES if fixtures is None else fixtures).items():
        (backups / name).write_bytes(content)
    names = []
    if address_book is not None:
        (folder / "contacts.vcf").write_text(address_book, encoding="utf-8", newline="")
        names = ["--contacts", str(folder / "contacts.vcf")]
    page = folder / "page.html"
    with open(page, "wb") as out:
        subprocess.run([varnok_cli, "show", "--format", "html", "--region", "RU", *names,
                        str(backups)], stdout=out, check=True)
    shown = subprocess.run([varnok_cli, "show", "--format", "json", str(backups)],
                           stdout=subprocess.PIPE, check=True).stdout.decode("utf-8")
    return page, [json.loads(line) for line in shown.splitlines()]


if __name__ == "__main__":
    print(make(sys.argv[1], sys.argv[2])[0])
