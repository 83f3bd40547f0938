#!/ usr / bin / python3
"""A caller's terminal that answers, for the tests of the ",auto" link.

The terminal of bbs_terminal.py (pyte), live on the caller's socket (--fd): it takes the door's
bytes as they come and answers each cursor-position request (ESC [ 6 n) from its own cursor, as
real terminals do. Four kinds (--kind): a BBS terminal or an xterm-class one (--kind bbs-...,
xterm-...), with code page 437 fonts or UTF-8 (...-cp437, ...-utf8). How it answers (--answer):
"now", "split" (each answer in two writes, 50 ms apart), "late" (each answer --late-ms after
the request) or "never". --type BYTES are typed (as hexadecimal) right after the first answer,
that is during the probe. --light: the terminal's own colours are black on white.

Commands on standard input, one a line, each answered with one line on standard output:
  wait HEX COUNT MS   until the door has sent the bytes HEX COUNT times: "ok" or "timeout"
  send HEX            types the bytes: "ok"
  screen              LINES lines of text, then LINES lines of attributes (as bbs_terminal.py)
  attrs               the cursor's attributes: "fg bg bold"
  quit
"""
import argparse
import codecs
import os
import select
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import bbs_terminal  # noqa: E402

import pyte  # noqa: E402

LOW_GLYPHS = " ☺☻♥♦♣♠•◘○◙♂♀♪♫☼►◄↕‼¶§▬↨↑↓→←∟↔▲▼"


def cp437_decoder(xterm):
    controls = {0x07, 0x08, 0x0A, 0x0D, 0x1B} | ({
  0x09, 0x0C} if xterm else set())
    table = []
    for b in range(256):
        if b in controls or 0x20 <= b < 0x7F:
            table.append(chr(b))
        elif b < 0x20:
            table.append(LOW_GLYPHS[b])
        elif b == 0x7F:
            table.append("⌂")
        else:
            table.append(bytes([b]).decode("cp437"))
    return lambda data: "".join(table[b] for b in data)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--fd", type=int, required=True)
    parser.add_argument("--kind", required=True,
                        choices=["bbs-cp437", "bbs-utf8", "xterm-cp437", "xterm-utf8"])
    parser.add_argument("--answer", default="now", choices=["now", "split", "late", "never"])
    parser.add_argument("--late-ms", type=int, default=0)
    parser.add_argument("--type", default="")
    parser.add_argument("--light", action="store_true")
    args = parser.parse_args()
    xterm = args.kind.startswith("xterm")
    screen = (bbs_terminal.Screen if xterm else bbs_terminal.BbsScreen)(80, 25)
    pending = []  # (when, bytes) to write to the door
    to_type = bytes.fromhex(args.type)
    answers = [0]

    def answer(text):
#pyte counts a cursor that waits to wrap as past the last column; terminals say 80.
        if text.endswith("R"):
            row, column = text[2:-1].split(";")
            text = "\x1b[%s;%dR" % (row, min(int(column), screen.columns))
        data = text.encode()
        if args.answer == "never":
            return
        if args.answer == "split":
            later(0, data[:3])
            later(0.05, data[3:])
        elif args.answer == "late":
            later(args.late_ms / 1000.0, data)
        else:
            later(0, data)
        answers[0] += 1
        if answers[0] == 1 and to_type:
            later(0, to_type)

    def later(delay, data):
        # Whatever the terminal writes goes out in the order it was written.
        when = time.monotonic() + delay
        if pending:
            when = max(when, pending[-1][0])
        pending.append((when, data))

    screen.write_process_input = answer
    stream = pyte.Stream(screen)
    if args.kind.endswith("utf8"):
        utf8 = codecs.getincrementaldecoder("utf-8")(errors="replace")
        decode = utf8.decode
    else:
        decode = cp437_decoder(xterm)
    received = b""
    door = args.fd
    os.set_blocking(door, False)
    waiting = None  # (needle, count, deadline)
    commands = sys.stdin.buffer

    def reply(line):
        sys.stdout.write(line + "\n")
        sys.stdout.flush()

    while True:
        now = time.monotonic()
        while pending and pending[0][0] <= now:
            p = pending.pop(0)
            try:
                os.write(door, p[1])
            except OSError:
                pass
        timeout = 0.05
        if pending:
            timeout = max(0.0, min(timeout, min(p[0] for p in pending) - now))
        watched = [door] if door >= 0 else []
        if waiting is None:
            watched.append(commands)
        ready, _, _ = select.select(watched, [], [], timeout)
        if door in ready:
            try:
                data = os.read(door, 65536)
            except BlockingIOError:
                data = None
            if data == b"":
                door = -1
            elif data:
                received += data
                stream.feed(decode(data))
        if waiting is not None:
            needle, count, deadline = waiting
            if received.count(needle) >= count:
                reply("ok")
                waiting = None
            elif time.monotonic() > deadline or door < 0:
                reply("timeout")
                waiting = None
            continue
        if commands not in ready:
            continue
        line = commands.readline().decode().split()
        if not line or line[0] == "quit":
            return
        if line[0] == "wait":
            waiting = (bytes.fromhex(line[1]), int(line[2]), time.monotonic() + int(line[3]) / 1000.0)
        elif line[0] == "send":
            later(0, bytes.fromhex(line[1]))
            reply("ok")
        elif line[0] == "screen":
            out = "".join(text + "\n" for text in screen.display)
            for y in range(screen.lines):
                row = screen.buffer[y]
                out += "".join("%02X" % attribute(row[x], args.light) for x in range(screen.columns)) + "\n"
            sys.stdout.write(out)
            sys.stdout.flush()
        elif line[0] == "attrs":
            cursor = screen.cursor.attrs
            reply("%s %s %s" % (cursor.fg, cursor.bg, cursor.bold))


def attribute(cell, light):
    if light:
        cell = cell._replace(fg="black" if cell.fg == "default" else cell.fg,
                             bg="white" if cell.bg == "default" else cell.bg)
    return bbs_terminal.attribute(cell)


if __name__ == "__main__":
    main()
