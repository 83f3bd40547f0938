#!/usr/bin/python3
"""The caller's terminal for the oracle tests: an ANSI-BBS terminal of 80 x 25 cells.

It is pyte's VT emulator with the two points in which a BBS terminal behaves like the PC
console: writing the last column wraps to the next line at once (no deferred wrap), and
ESC [ 2 J also homes the cursor. Everything else is pyte's own.

Reads UTF-8 text (printable characters already mapped from code page 437, controls and escape
sequences as they are) on standard input; writes the screen as 25 lines of 80 characters.
"""
import sys

import pyte


class BbsScreen(pyte.Screen):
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


def main():
    screen = BbsScreen(80, 25)
    stream = pyte.Stream(screen)
    stream.feed(sys.stdin.buffer.read().decode("utf-8"))
    out = "".join(line + "\n" for line in screen.display)
    sys.stdout.buffer.write(out.encode("utf-8"))


if __name__ == "__main__":
    main()
