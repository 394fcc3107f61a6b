#!/usr/bin/env python3
"""A small VidUZ client: the calling side of the line protocol, over TCP or
over a serial line (a pseudo-terminal), with or without even parity.

Each request is framed as the protocol says: the wake-up CR, optionally a
request number ("#" and five digits, TAB), the payload, a closing TAB, the
check character (128 - (sum mod 64), 64 when the sum is a multiple of 64)
and CR. Replies are cut at CR or ETX, bit 7 cleared, checked and returned as
their TAB-separated fields (closing TAB removed).

Usage as a program (one request per argument, fields separated by "|"):
  viduz_client.py --tcp 127.0.0.1:PORT "ACCES|admin:pw" "IDENT?"
  viduz_client.py --tty /dev/pts/N --parity "IDENT?"
Each reply is printed as one line, its fields joined by "|". A request
written "WAIT<seconds>:<text>:<request>" is sent again every half second
until its printed reply holds <text> (or the seconds ran out); the last
reply is printed. A first field "*" addresses every station.
  --repeat N     sends the last request N more times and prints
                 "elapsed SECONDS answers N" (the figures of bench/).
  --fsave NAME --size BYTES   after the requests, sends a file of that size
                 with FSAVE! (CRC-32 at its end) and prints "fsave SECONDS".
  --fload NAME   after the requests, reads the file with FLOAD?, checks its
                 CRC-32 and prints "fload SECONDS BYTES crc-ok|crc-bad".
"""

import argparse
import binascii
import os
import select
import socket
import sys
import termios
import time


def check_char(data):
    s = sum(data) % 64
    return 64 if s == 0 else 128 - s


def even_parity(data):
    out = bytearray()
    for b in data:
        out.append(b | 0x80 if bin(b).count("1") % 2 else b)
    return bytes(out)


def frame(payload, number=None, wake_up=True, parity=False, end=13):
    """The bytes of one request line; payload is bytes without its closing TAB."""
    body = b""
    if number is not None:
        body += b"#%05d\t" % number
    body += payload + b"\t"
    line = (b"\r" if wake_up else b"") + body + bytes([check_char(body), end])
    return even_parity(line) if parity else line


# Clears bit 7 of every byte.
STRIP = bytes(b & 0x7F for b in range(256))


# Control bytes a line's check leaves out (TAB is kept).
CONTROLS = bytes(c for c in range(32) if c != 9)


def check_line(line):
    """The payload of a received line (bytes through its end character)
    without its check character, or None when the check fails."""
    kept = line.translate(None, CONTROLS)
    if len(kept) < 2 or sum(kept) % 64 != 0 or kept.strip(b" ") == b"":
        return None
    return kept[:-1]


class Link:
    """A byte pipe: a TCP socket or a tty."""

    def __init__(self, tcp=None, tty=None):
        self.sock = None
        self.fd = None
        if tcp:
            host, port = tcp.rsplit(":", 1)
            self.sock = socket.create_connection((host, int(port)), timeout=10)
        else:
            self.fd = os.open(tty, os.O_RDWR | os.O_NOCTTY)
            attrs = termios.tcgetattr(self.fd)
            attrs[0] = 0
            attrs[1] = 0
            attrs[2] = termios.CS8 | termios.CREAD | termios.CLOCAL
            attrs[3] = 0
            attrs[6][termios.VMIN] = 0
            attrs[6][termios.VTIME] = 0
            termios.tcsetattr(self.fd, termios.TCSANOW, attrs)

    def fileno(self):
        return self.sock.fileno() if self.sock else self.fd

    def send(self, data):
        if self.sock:
            self.sock.sendall(data)
        else:
            os.write(self.fd, data)

    def recv(self, timeout):
        r, _, _ = select.select([self.fileno()], [], [], timeout)
        if not r:
            return b""
        if self.sock:
            data = self.sock.recv(65536)
            if not data:
                raise EOFError("peer closed")
            return data
        return os.read(self.fd, 65536)

    def close(self):
        if self.sock:
            self.sock.close()
        elif self.fd is not None:
            os.close(self.fd)


def fsave(client, name, size, chunk=10240):
    data = bytes((i * 7) & 0xFF for i in range(min(size, 65536)))
    data = (data * (size // len(data) + 1))[:size]
    # The station's CRC-32 has no final inversion: the register is the
    # complement of zlib's, and content + register checks to 0 (zlib's
    # 0xFFFFFFFF).
    data += (~binascii.crc32(data) & 0xFFFFFFFF).to_bytes(4, "little")
    start = time.monotonic()
    ok = ["STATUT", "000", "Ok"]
    r = client.request("FSAVE!", "START", name)
    at = 0
    while r == ok and at < len(data):
        piece = data[at:at + chunk].hex().upper().encode()
        r = client.request(b"FSAVE!", b"RUN", str(at).encode(), piece, timeout=60)
        at += chunk
    if r == ok:
        r = client.request("FSAVE!", "END", timeout=120)
    if r != ok:
        print("fsave refused at %d: %s" % (at, r))
        return None
    return time.monotonic() - start


def fload(client, name, chunk=10240):
    start = time.monotonic()
    for _ in range(600):
        head = client.request("FLOAD?", "START", name, timeout=120)
        if head != ["STATUT", "002", "Busy"]:
            break
        time.sleep(0.1)
    if not head or head[0] != "FLOAD=":
        return None
    size = int(head[3])
    parts = []
    at = 0
    while True:
        r = client.request("FLOAD?", "RUN", str(at), str(chunk), timeout=60)
        if r is None or r[0] != "FLOAD=":
            break
        piece = bytes.fromhex(r[3])
        parts.append(piece)
        at += len(piece)
    data = b"".join(parts)
    ok = len(data) == size + 4 and binascii.crc32(data) & 0xFFFFFFFF == 0xFFFFFFFF
    return time.monotonic() - start, size, ok


class Client:
    def __init__(self, link, parity=False, numbered=False):
        self.link = link
        self.parity = parity
        self.number = 0 if numbered else None
        self.pending = b""
        self.sent = []      # every byte string sent (for the secret checks)
        self.received = []  # every byte string received

    def send_raw(self, data):
        self.sent.append(data)
        self.link.send(data)

    def request(self, *fields, timeout=10.0, end=13):
        payload = b"\t".join(f if isinstance(f, bytes) else f.encode("latin-1") for f in fields)
        self.send_raw(frame(payload, self.number, True, self.parity, end))
        reply = self.read_line(timeout)
        if self.number is not None:
            self.number = self.number + 1 if self.number < 50000 else 0
        return reply

    def read_line(self, timeout=10.0):
        """The next valid line's fields (request number removed), or None."""
        deadline = time.monotonic() + timeout
        while True:
            line = self._cut()
            if line is not None:
                payload = check_line(line)
                if payload is None:
                    continue
                fields = payload.split(b"\t")
                if fields and fields[-1] == b"":
                    fields = fields[:-1]
                if fields and fields[0].startswith(b"#"):
                    fields = fields[1:]
                return [f.decode("latin-1") for f in fields]
            left = deadline - time.monotonic()
            if left <= 0:
                return None
            data = self.link.recv(min(left, 0.5))
            if data:
                self.received.append(data)
                self.pending += data.translate(STRIP)

    def _cut(self):
        while True:
            ends = [i for i in (self.pending.find(b"\r"), self.pending.find(b"\x03"),
                                self.pending.find(b"\n")) if i >= 0]
            if not ends:
                return None
            i = min(ends)
            line, self.pending = self.pending[: i + 1], self.pending[i + 1:]
            if line[-1] != 10 and i >= 2:
                return line


def main():
    p = argparse.ArgumentParser()
    p.add_argument("--tcp")
    p.add_argument("--tty")
    p.add_argument("--parity", action="store_true")
    p.add_argument("--numbered", action="store_true")
    p.add_argument("--repeat", type=int, default=0)
    p.add_argument("--fsave")
    p.add_argument("--size", type=int, default=0)
    p.add_argument("--fload")
    p.add_argument("requests", nargs="*")
    a = p.parse_args()
    link = Link(tcp=a.tcp, tty=a.tty)
    c = Client(link, parity=a.parity, numbered=a.numbered)
    for r in a.requests:
        wait, expect = 0.0, None
        if r.startswith("WAIT") and r.count(":") >= 2:
            head, expect, r = r.split(":", 2)
            wait = float(head[4:])
        deadline = time.monotonic() + wait
        try:
            while True:
                reply = c.request(*r.split("|"))
                shown = "|".join(reply) if reply is not None else "<no reply>"
                if expect is None or expect in shown or time.monotonic() >= deadline:
                    break
                time.sleep(0.5)
        except (EOFError, OSError):
            print("<peer closed>")
            break
        print(shown)
        sys.stdout.flush()
    if a.repeat and a.requests:
        last = a.requests[-1].split("|")
        start = time.monotonic()
        answered = 0
        for _ in range(a.repeat):
            if c.request(*last) is not None:
                answered += 1
        print("elapsed %.6f answers %d" % (time.monotonic() - start, answered))
    if a.fsave:
        took = fsave(c, a.fsave, a.size)
        print("fsave %.3f" % took if took is not None else "fsave failed")
    if a.fload:
        got = fload(c, a.fload)
        print("fload %.3f %d %s" % (got[0], got[1], "crc-ok" if got[2] else "crc-bad")
              if got else "fload failed")
    link.close()


if __name__ == "__main__":
    main()
