#!/usr/bin/env python3
"""A Dolmec text panel on one end of a serial line, for the station's tests.

The panel has a display of 4 lines of 20 characters with eight user
characters, four keys and a beeper. It rebuilds its screen from what the
station sends:
  0x0C clear; 0x1F, 64 + line, 64 + column position; 0x14 the line-1 mark
  (nothing to show); 0x0F, "0" + slot, 8 row bytes define a user character;
  0x19, slot print it; ESC "B" d d the beeper ("20" beep, "11" short beep,
  "00" off); 0x07 the bell; bytes 32..127 are printed at the cursor.
A key press goes out as ESC, "F", and the key's digit.

Usage: dolmec_panel.py DEVICE LOG --control FILE
The control file, read and removed as soon as it appears, holds commands,
one a line: "KEY n" presses key n; "SPLIT n" presses it with a pause
between each of its three bytes. Each is logged as "CONTROL <line>" once
sent. The log gets "READY" once the line is open, "SCREEN l1|l2|l3|l4"
whenever the screen changed and the line has been quiet for 100 ms (a user
character shows as "{slot}"), and "BEEP", "SHORTBEEP", "BEEPOFF", "BELL" and
"GLYPH slot hex" as they come.
"""

import argparse
import os
import sys
import time

import serial

ESC = 0x1B


class Panel:
    def __init__(self, log):
        self.log = log
        self.clear()
        self.pending = bytearray()
        self.changed = False

    def clear(self):
        self.cells = [[" "] * 20 for _ in range(4)]
        self.line, self.col = 1, 1

    def put(self, text):
        if 1 <= self.line <= 4 and 1 <= self.col <= 20:
            self.cells[self.line - 1][self.col - 1] = text
        self.col += 1
        self.changed = True

    def feed(self, data):
        self.pending += data
        p = self.pending
        i = 0
        while i < len(p):
            c = p[i]
            if c == 0x0C:
                self.clear()
                self.changed = True
                i += 1
            elif c == 0x1F:
                if i + 2 >= len(p):
                    break
                self.line, self.col = p[i + 1] - 64, p[i + 2] - 64
                i += 3
            elif c == 0x14:
                i += 1
            elif c == 0x0F:
                if i + 9 >= len(p):
                    break
                self.emit("GLYPH %d %s" % (p[i + 1] - 0x30, bytes(p[i + 2:i + 10]).hex()))
                i += 10
            elif c == 0x19:
                if i + 1 >= len(p):
                    break
                self.put("{%d}" % p[i + 1])
                i += 2
            elif c == ESC:
                if i + 3 >= len(p):
                    break
                code = bytes(p[i + 1:i + 4])
                self.emit({b"B20": "BEEP", b"B11": "SHORTBEEP", b"B00": "BEEPOFF"}.get(code, "ESC " + code.hex()))
                i += 4
            elif c == 0x07:
                self.emit("BELL")
                i += 1
            elif 32 <= c <= 127:
                self.put(chr(c))
                i += 1
            else:
                self.emit("BYTE %02x" % c)
                i += 1
        del p[:i]

    def emit(self, line):
        self.log.write(line + "\n")
        self.log.flush()

    def snapshot(self):
        if self.changed:
            self.changed = False
            self.emit("SCREEN " + "|".join("".join(row) for row in self.cells))


def run_control(path, port, panel):
    try:
        with open(path) as f:
            lines = f.read().splitlines()
        os.unlink(path)
    except FileNotFoundError:
        return
    for line in lines:
        words = line.split()
        if len(words) == 2 and words[0] == "KEY":
            port.write(b"\x1bF" + words[1].encode())
        elif len(words) == 2 and words[0] == "SPLIT":
            for b in (b"\x1b", b"F", words[1].encode()):
                port.write(b)
                port.flush()
                time.sleep(0.05)
        port.flush()
        panel.emit("CONTROL " + line)


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("device")
    ap.add_argument("log")
    ap.add_argument("--control", required=True)
    args = ap.parse_args()
    port = serial.Serial(args.device, 9600, timeout=0)
    with open(args.log, "a") as log:
        panel = Panel(log)
        panel.emit("READY")
        quiet_since = time.monotonic()
        while True:
            data = port.read(512)
            now = time.monotonic()
            if data:
                panel.feed(data)
                quiet_since = now
            elif now - quiet_since > 0.1:
                panel.snapshot()
            run_control(args.control, port, panel)
            time.sleep(0.01)


if __name__ == "__main__":
    sys.exit(main())
