#!/usr/bin/python3
"""The caller's terminal for the oracle tests.

By default an ANSI-BBS terminal of 80 x 25 cells: pyte's VT emulator with the two points in
which a BBS terminal behaves like the PC console: writing the last column wraps to the next
line at once (no deferred wrap), and ESC [ 2 J also homes the cursor. With --xterm it is pyte
as it is, an xterm-class terminal (deferred wrap, no home on a clear); --size COLUMNSxLINES
gives it another size. Both give erased and scrolled-in cells the current colours.

Reads UTF-8 text (printable characters already mapped from code page 437, controls and escape
sequences as they are) on standard input. Writes the screen as LINES lines of COLUMNS
characters, then LINES lines of COLUMNS PC attributes as two upper-case hexadecimal digits
(foreground, intensity for bold, background), as the door's screen dump has them; pyte keeps
no blink, so that bit is always clear.
"""
import argparse
import sys

import pyte

PC_COLOURS = {"black": 0, "blue": 1, "green": 2, "cyan": 3, "red": 4, "magenta": 5, "brown": 6, "white": 7}


class Screen(pyte.Screen):
    """pyte's screen, with erased, scrolled-in and inserted cells in the current colours, as
    xterm and a BBS terminal show them (pyte itself gives them the colours only where something
    had been written before, or none)."""

    def erase_in_display(self, how=0, *args, **kwargs):
        if how == 0:
            rows = range(self.cursor.y + 1, self.lines)
        elif how == 1:
            rows = range(self.cursor.y)
        else:
            rows = range(self.lines)
        for y in rows:
            line = self.buffer[y]
            for x in range(self.columns):
                line[x] = self.cursor.attrs
        if how in (0, 1):
            self.erase_in_line(how)

    def fill(self, rows):
        for y in rows:
            line = self.buffer[y]
            for x in range(self.columns):
                line[x] = self.cursor.attrs

    def index(self):
        top, bottom = self.margins or pyte.screens.Margins(0, self.lines - 1)
        scrolls = self.cursor.y == bottom
        super().index()
        if scrolls:
            self.fill([bottom])

    def insert_lines(self, count=None):
        top, bottom = self.margins or pyte.screens.Margins(0, self.lines - 1)
        y = self.cursor.y
        super().insert_lines(count)
        if top <= y <= bottom:
            self.fill(range(y, min(y + (count or 1), bottom + 1)))

    def delete_lines(self, count=None):
        top, bottom = self.margins or pyte.screens.Margins(0, self.lines - 1)
        if top <= self.cursor.y <= bottom:
            super().delete_lines(count)
            self.fill(range(max(bottom + 1 - (count or 1), self.cursor.y), bottom + 1))


class BbsScreen(Screen):
    def draw(self, data):
        for char in data:
            super().draw(char)
            if self.cursor.x >= self.columns:
                self.carriage_return()
                self.linefeed()

    def erase_in_display(self, how=0, *args, **kwargs):
        super().erase_in_display(how, *args, **kwargs)
        if how == 2:
            self.cursor_position()


def attribute(cell):
    fg = PC_COLOURS.get(cell.fg, 7)
    bg = PC_COLOURS.get(cell.bg, 0)
    if cell.reverse:
        fg, bg = bg, fg
    return fg | (8 if cell.bold else 0) | (bg << 4)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--xterm", action="store_true")
    parser.add_argument("--size", default="80x25")
    args = parser.parse_args()
    columns, lines = (int(n) for n in args.size.split("x"))
    screen = (Screen if args.xterm else BbsScreen)(columns, lines)
    stream = pyte.Stream(screen)
    stream.feed(sys.stdin.buffer.read().decode("utf-8"))
    out = "".join(line + "\n" for line in screen.display)
    for y in range(lines):
        row = screen.buffer[y]
        out += "".join("%02X" % attribute(row[x]) for x in range(columns)) + "\n"
    sys.stdout.buffer.write(out.encode("utf-8"))


if __name__ == "__main__":
    main()
