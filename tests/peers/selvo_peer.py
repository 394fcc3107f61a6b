#!/usr/bin/env python3
"""A Selvo alarm peer for tests, on a serial device (one end of a socat pty
pair), 7 data bits with even parity.

Usage: selvo_peer.py DEVICE poller|transmitter [SCRIPT]

Frames are ESC "5", a type byte, a body and a check character: 128 minus
the byte sum modulo 64 (64 for a multiple of 64) over everything before it.
The station closes its framed messages with CR.

poller: the peer polls the station (the station answers). SCRIPT is a
  comma-separated list of what to send, in order:
    P       a poll ESC "5" "P" "N"; the reply is awaited (10 s)
    R       the acknowledgement ESC "5" "R"; the station's ACK is awaited
    X       the acknowledgement ESC "5" "X"
    bad     a poll with a wrong check character; prints "no reply" when
            none came within 2 s
    odd     a frame of a type the station does not know, then a poll
  Prints for each reply "Q: empty" or "Q: id=NNNN date=DDMMYYhhmmss
  type=T group=G point=PPP|CLASS status=S label=L" and "V: ok" or
  "V: check" or "V: parity" or "V: length"; "ack" for a bare ACK;
  "silent" when nothing came.
transmitter: the station polls the peer. SCRIPT lists the answers to the
  polls, in order (the last repeats):
    alarm:T:NNN:STATUS:LABEL   an alarm of type letter T on point NNN
    empty   the empty reply
    ack     the ACK frame ESC "5" ACK
    silent  no answer
  Prints "poll" for each poll (with "V: ..."), "alarm-ack" for ESC "5" "R",
  "end-of-dialogue" for the four blanks, ESC "9" "g" (and stops), and stops
  after 3 s of silence.
Prints "ready 1" first and "end" last."""
import os
import select
import sys

ESC, ACK, CR = 0x1B, 0x06, 0x0D
TIMEOUT = 20
# A transmitter stops after this much silence: the station's own waits (10 s
# between polls) run ten times as fast as the wall's in the tests.
QUIET = 3


def out(text):
    sys.stdout.write(text + "\n")
    sys.stdout.flush()


def check(data):
    r = sum(data) % 64
    return 64 if r == 0 else 128 - r


def even(data):
    return bytes((b & 0x7F) | (0x80 if bin(b & 0x7F).count("1") % 2 else 0) for b in data)


def parity_ok(data):
    return all(bin(b).count("1") % 2 == 0 for b in data)


class Line:
    def __init__(self, device):
        self.fd = os.open(device, os.O_RDWR | os.O_NOCTTY)
        self.held = b""
        self.parity = True

    def send(self, data):
        os.write(self.fd, even(data))

    def fill(self, timeout):
        ready, _, _ = select.select([self.fd], [], [], timeout)
        if not ready:
            return False
        data = os.read(self.fd, 4096)
        if not data:
            return False
        self.parity = self.parity and parity_ok(data)
        self.held += bytes(b & 0x7F for b in data)
        return True

    def take_line(self, timeout=10):
        """The next CR-ended message, or a bare ACK, or the end of dialogue."""
        while True:
            if self.held[:1] == bytes([ACK]):
                self.held = self.held[1:]
                return bytes([ACK])
            end = self.held.find(b"    \x1b9g")
            if end == 0:
                self.held = self.held[7:]
                return b"END"
            cr = self.held.find(bytes([CR]))
            if cr >= 0:
                message, self.held = self.held[:cr], self.held[cr + 1:]
                return message
            if not self.fill(timeout):
                return None


def verdict(line, message, length):
    if not line.parity:
        return "V: parity"
    if len(message) != length:
        return "V: length %d" % len(message)
    if message[-1] != check(message[:-1]):
        return "V: check"
    return "V: ok"


def describe_q(q):
    text = q.decode("latin-1")
    if text[5:9] == "....":
        return "Q: empty"
    return "Q: id=%s date=%s type=%s group=%s point=%s status=%s label=%s" % (
        text[5:9], text[11:23], text[48], text[51], text[54:86].rstrip(),
        text[88:104].rstrip(), text[106:138].rstrip())


def framed(body):
    return body + bytes([check(body)])


def poller(line, script):
    for step in script:
        if step == "bad":
            line.send(b"\x1b5PN" + b"A")
            reply = line.take_line(2)
            out("no reply" if reply is None else "reply to a bad poll %r" % reply)
            continue
        if step == "odd":
            line.send(b"\x1b5Zjunk")
            step = "P"
        if step == "P":
            line.send(framed(b"\x1b5PN"))
            reply = line.take_line()
            if reply is None:
                out("silent")
                continue
            out(verdict(line, reply, 140))
            out(describe_q(reply[:-1]))
        elif step in ("R", "X"):
            line.send(framed(b"\x1b5" + step.encode()))
            reply = line.take_line()
            if reply is None:
                out("silent")
            elif reply == bytes([ACK]):
                out("ack")
            else:
                out("other %r" % reply)


def field(text, width):
    return b"[" + text.encode("latin-1")[:width].ljust(width) + b"]"


def alarm_frame(kind):
    if kind == "empty":
        body = b"\x1b5QN" + b"".join(b"[" + b"." * w + b"]" for w in (4, 12, 8, 8, 1, 1, 1, 32, 16, 32))
        return framed(body)
    _, letter, point, status, label = kind.split(":", 4)
    body = (b"\x1b5QN" + b"[0042]" + b"[241225103000]" + b"[........]" * 2 + b"[D]" +
            field(letter, 1) + b"[0]" + field(point + " Transmitter", 32) +
            field(status, 16) + field(label, 32))
    return framed(body)


def transmitter(line, script):
    n = 0
    while True:
        message = line.take_line(QUIET)
        if message is None:
            return
        if message == b"END":
            out("end-of-dialogue")
            return
        start = message.find(b"\x1b5")
        message = message[start:] if start >= 0 else message
        if message[:4] == b"\x1b5PN":
            out("poll")
            out(verdict(line, message, 5))
            kind = script[min(n, len(script) - 1)]
            n += 1
            if kind == "silent":
                continue
            if kind == "ack":
                line.send(b"\x1b5\x06")
            else:
                line.send(alarm_frame(kind) + b"\r")
        elif message[:3] == b"\x1b5R":
            out("alarm-ack")
            out(verdict(line, message, 4))
        else:
            out("junk %r" % message)


def main():
    line = Line(sys.argv[1])
    role = sys.argv[2]
    script = sys.argv[3].split(",") if len(sys.argv) > 3 and sys.argv[3] else ["P"]
    out("ready 1")
    if role == "poller":
        poller(line, script)
    else:
        transmitter(line, script)
    out("end")


if __name__ == "__main__":
    main()
