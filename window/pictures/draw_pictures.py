#!/usr/bin/env python3
"""Draws the viewer's pictures as XPM files beside this script.

The pictures are plain pixel drawings, so they are kept as text and redrawn by running this
script; the .xpm files it writes are what the resource file holds.
"""
from pathlib import Path

HERE = Path(__file__).resolve().parent


class Canvas:
    def __init__(self, width, height):
        self.width, self.height = width, height
        self.pixels = [[" "] * width for _ in range(height)]

    def put(self, x, y, colour):
        if 0 <= x < self.width and 0 <= y < self.height:
            self.pixels[y][x] = colour

    def rect(self, x0, y0, x1, y1, colour):
        for y in range(y0, y1 + 1):
            for x in range(x0, x1 + 1):
                self.put(x, y, colour)

    def outline(self, x0, y0, x1, y1, colour):
        for x in range(x0, x1 + 1):
            self.put(x, y0, colour)
            self.put(x, y1, colour)
        for y in range(y0, y1 + 1):
            self.put(x0, y, colour)
            self.put(x1, y, colour)

    def pattern(self, x0, y0, rows, colours):
        for dy, row in enumerate(rows):
            for dx, key in enumerate(row):
                if key != ".":
                    self.put(x0 + dx, y0 + dy, colours[key])

    def save(self, name, palette):
        lines = ["/* XPM */", f"static const char* {name.replace('.', '_')}[] = {{"]
        lines.append(f'"{self.width} {self.height} {len(palette)} 1",')
        for key, value in palette.items():
            lines.append(f'"{key} c {value}",')
        rows = ["".join(row) for row in self.pixels]
        lines += [f'"{row}",' for row in rows[:-1]] + [f'"{rows[-1]}"', "};"]
        (HERE / f"{name}.xpm").write_text("\n".join(lines) + "\n")


ARROW_UP = [
    "....d....",
    "...ddd...",
    "..ddddd..",
    ".ddddddd.",
    "ddddddddd",
    "...ddd...",
    "...ddd...",
    "...ddd...",
    "...ddd...",
]


def arrows(name, up):
    canvas = Canvas(123, 18)
    rows = ARROW_UP if up else list(reversed(ARROW_UP))
    for x in range(4, 123 - 9, 17):
        canvas.pattern(x, 4, rows, {"d": "d"})
    canvas.save(name, {" ": "None", "d": "#404040"})


def save_text():
    canvas = Canvas(18, 21)
    canvas.rect(2, 1, 15, 19, "w")
    canvas.outline(2, 1, 15, 19, "k")
    for y in range(10, 19, 2):
        canvas.rect(4, y, 13, y, "b")
    canvas.pattern(4, 2, [
        "..r..",
        ".r.r.",
        ".r.r.",
        "rrrrr",
        "r...r",
        "r...r",
    ], {"r": "r"})
    canvas.save("save_text", {" ": "None", "w": "#FFFFFF", "k": "#000000", "b": "#2050D0",
                              "r": "#E00000"})


def show_file():
    canvas = Canvas(18, 17)
    canvas.rect(2, 1, 15, 15, "b")
    canvas.outline(2, 1, 15, 15, "k")
    canvas.rect(3, 1, 4, 15, "d")
    canvas.rect(6, 13, 15, 14, "w")
    canvas.pattern(7, 3, [
        ".yyy.",
        "y...y",
        "....y",
        "...y.",
        "..y..",
        ".....",
        "..y..",
    ], {"y": "y"})
    canvas.save("show_file", {" ": "None", "b": "#1E50C8", "d": "#0C2C80", "k": "#000000",
                              "w": "#FFFFFF", "y": "#FFD800"})


def application_icon():
    canvas = Canvas(48, 48)
    canvas.rect(4, 4, 43, 43, "b")
    for corner_x, corner_y in ((4, 4), (43, 4), (4, 43), (43, 43)):
        canvas.put(corner_x, corner_y, " ")
    canvas.rect(10, 14, 37, 33, "w")
    canvas.outline(10, 14, 37, 33, "k")
    for i in range(14):
        canvas.put(10 + i, 14 + i * 10 // 14, "k")
        canvas.put(37 - i, 14 + i * 10 // 14, "k")
    canvas.rect(30, 34, 41, 41, "y")
    canvas.save("varnok", {" ": "None", "b": "#1E50C8", "w": "#FFFFFF", "k": "#202020",
                           "y": "#FFD800"})


if __name__ == "__main__":
    arrows("up_arrows", up=True)
    arrows("down_arrows", up=False)
    save_text()
    show_file()
    application_icon()
