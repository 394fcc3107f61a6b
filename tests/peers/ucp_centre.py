#!/usr/bin/env python3
"""An SMS centre speaking EMI/UCP for tests, on a TCP port of 127.0.0.1 or
on a serial device: it takes operation 30 (alphanumeric message) and
answers with its result.

Usage: ucp_centre.py PORT|DEVICE tcp|serial [ANSWERS [CALLS]]
PORT 0 takes a free port. ANSWERS is a comma-separated list, one per
submission, used in order (the last one repeats; default "ack"):
  ack       01/00019/R/30/A//0000: (a positive result)
  nak       01/00022/R/30/N/02/: (refused)
  other     a result whose field 5 is "X"
  badsum    a positive result with a wrong checksum
  silent    no answer
On a serial line a call ends with its answered submission; the centre
takes CALLS calls in turn (default 1).
Prints "ready PORT"; for each frame "V: ok", "V: checksum" or "V: length",
then "S: <recipient>|<originator>|<message decoded from hex>"; "closed";
"end"."""
import sys

from paging_link import Answers, Line, out

STX, ETX = b"\x02", b"\x03"


def checksum(text):
    return ("%02X" % (sum(text) & 0xFF)).encode()


def frame(body, good=True):
    text = body.encode()
    sum_ = checksum(text)
    if not good:
        sum_ = b"%02X" % ((int(sum_, 16) + 1) & 0xFF)
    return STX + text + sum_ + ETX


def reply(kind):
    if kind == "ack":
        return frame("01/00019/R/30/A//0000:/")
    if kind == "nak":
        return frame("01/00022/R/30/N/02/Bad/")
    if kind == "other":
        return frame("01/00019/R/30/X//0000:/")
    if kind == "badsum":
        return frame("01/00019/R/30/A//0000:/", good=False)
    return b""


def check(text):
    """text: between STX and ETX."""
    if text[-2:] != checksum(text[:-2]):
        return "checksum"
    if int(text[3:8]) != len(text):
        return "length"
    return "ok"


def main():
    line = Line(sys.argv[1], sys.argv[2])
    answers = Answers(sys.argv[3] if len(sys.argv) > 3 else "", "ack")
    calls = int(sys.argv[4]) if len(sys.argv) > 4 else 1
    if line.accept():
        held = b""
        while True:
            data = line.recv()
            if not data:
                break
            held += data
            while True:
                stx = held.find(STX)
                etx = held.find(ETX, stx + 1) if stx >= 0 else -1
                if stx < 0 or etx < 0:
                    break
                text = held[stx + 1:etx]
                held = held[etx + 1:]
                out("V: " + check(text))
                fields = text.decode("latin-1").split("/")
                message = bytes.fromhex(fields[13]).decode("latin-1") if len(fields) > 13 else "?"
                out("S: %s|%s|%s" % (fields[4], fields[5], message))
                out("fields %d" % len(fields))
                kind = answers.next()
                answer = reply(kind)
                if answer:
                    line.send(answer)
                if line.kind != "tcp" and kind in ("ack", "nak", "other"):
                    # A serial line has no end of its own: this call is over.
                    calls -= 1
                    if calls <= 0:
                        held = None
                        break
            if held is None:
                break
        line.end_session()
    out("end")


if __name__ == "__main__":
    main()
