#!/usr/bin/env python3
"""Writes a few synthetic backup files into this folder, for trying the viewer and seeding the
decoder's fuzzer. Run it again after changing it; the files it writes are kept in the repository.

Layout of a backup file (numbers big-endian, texts big-endian UCS-2):
6 bytes not read, folder length F and folder, 2 bytes not read, kind (1 SMS, 3 MMS), 8-byte time
stamp in milliseconds since 1970, sender length S and sender, recipient length R and recipient,
1 byte not read, read flag, 2-byte text length T and text. With T = 0 an MMS follows: part count
N, N 2-byte part sizes, then the parts; a part holds its sender at offset 108 and, at offset
633 + the byte at 632, either UCS-2 text (first byte 0 or 4) or packed 7-bit characters.
"""

import pathlib


def ucs2(text):
    return text.encode("utf-16-be")


def pack_septets(characters):
    """7-bit characters least significant bit first, behind one fill bit."""
    out = bytearray((1 + 7 * len(characters) + 7) // 8)
    for k, character in enumerate(characters):
        for bit in range(7):
            if (ord(character) >> bit) & 1:
                at = 1 + 7 * k + bit
                out[at // 8] |= 1 << (at % 8)
    return bytes(out)


def part(content, sender="+79001112233"):
    body = bytearray(633)
    body[108:108 + 2 * len(sender)] = ucs2(sender)
    return bytes(body) + content + b"\0\0"


def backup(folder, kind, milliseconds, sender, recipient, read, text="", parts=()):
    out = bytearray(b"P2K\0\0\1")
    for field in (ucs2(folder),):
        out += bytes([len(field)]) + field
    out += b"\0\0" + bytes([kind]) + milliseconds.to_bytes(8, "big")
    for field in (ucs2(sender), ucs2(recipient)):
        out += bytes([len(field)]) + field
    body = ucs2(text)
    out += b"\0" + bytes([read]) + len(body).to_bytes(2, "big") + body
    if not body:
        out += bytes([len(parts)])
        out += b"".join(len(p).to_bytes(2, "big") for p in parts)
        out += b"".join(parts)
    return bytes(out.ljust(101, b"\0"))


SAMPLES = {
    "sms-russian.sms": backup("Входящие", 1, 1199145600000, "+79001234567", "+79007654321", 1,
                              "Привет! Встречаемся в 7 у метро.\nЁлка уже стоит."),
    "sms-latin-sender.sms": backup("Inbox", 1, 1234567890123, "sms:+79161234567",
                                   "sms:+79035550101", 0, "Hello from a Latin sender"),
    "mms-two-text-parts.sms": backup("Входящие", 3, 1300000000000, "+79001234567", "+7900",
                                     1, parts=(part(ucs2("Первая часть. ")),
                                               part(ucs2("Вторая часть."), "Мама"))),
    "mms-packed-part.sms": backup("Отправленные", 3, 1400000000000, "+79001234567",
                                  "+79005556677", 1,
                                  parts=(part(pack_septets("Packed seven-bit text")),
                                         part(ucs2("Text part first")))),
    "sms-empty-sender.sms": backup("Черновики", 1, 1500000000000, "", "", 0,
                                   "Черновик без адреса"),
}

if __name__ == "__main__":
    here = pathlib.Path(__file__).resolve().parent
    for name, content in SAMPLES.items():
        (here / name).write_bytes(content)
        print(f"{name}: {len(content)} bytes")
