#!/usr/bin/python3
"""A fake IEC 60870-5-102 meter (secondary station, FT 1.2 with checksum,
2-byte link and ASDU addresses) for the station's tests.

It answers the status request, the link reset, the user data of the
station's steps (session start with the access code, configuration,
instantaneous values, tariff period, table period, group RM_2, session end)
and the class-2 requests that fetch each answer. Every frame it receives is
logged as "request HEX"; "ready" once it listens.

Usage: iec102_meter.py tcp PORT [--code N] [--garbage]
       iec102_meter.py serial DEVICE [--code N]
--garbage answers the first class-2 request with bytes that are no frame.
"""

import os
import socket
import struct
import sys
import termios
import tty

LINK = 1
CODE = int(sys.argv[sys.argv.index("--code") + 1]) if "--code" in sys.argv else 4242
GARBAGE = "--garbage" in sys.argv
TIME5 = bytes([30, 14, 15, 6, 24])  # 2024-06-15 14:30


def log(text):
    print(text, flush=True)


def fixed(control):
    body = bytes([control, LINK & 0xFF, LINK >> 8])
    return b"\x10" + body + bytes([sum(body) & 0xFF]) + b"\x16"


def variable(control, asdu):
    body = bytes([control, LINK & 0xFF, LINK >> 8]) + asdu
    return bytes([0x68, len(body), len(body), 0x68]) + body + bytes([sum(body) & 0xFF]) + b"\x16"


def asdu(type_id, vsq, cause, objects, record=0):
    return bytes([type_id, vsq, cause, 1, 0, record]) + objects


def le(value, n):
    return value.to_bytes(n, "little")


def answer_for(request):
    """The user data a step asks for, to be fetched by class 2."""
    type_id = request[0]
    if type_id == 183:
        code = struct.unpack("<I", request[6:10])[0]
        return asdu(183, 1, 7 if code == CODE else 0x47, b"")
    if type_id == 187:
        return asdu(187, 0, 7, b"")
    if type_id == 141:
        objects = bytes([0x2A]) + b"AB" + bytes([7]) + le(987654, 4) + b"\x00" + TIME5 + bytes([88])
        return asdu(142, 1, 5, objects)
    if type_id == 162:
        totals = b"".join(le(v, 4) for v in (123456, 0, 11, 22, 33, 44 | 0x80000000)) + TIME5
        power = (le(1500, 3) + le(300, 3) + le(0x3E8 | 0x400, 2) +
                 le(10, 3) + le(20, 3) + le(950, 2) +
                 le(10, 3) + le(20, 3) + le(900, 2) +
                 le(10, 3) + le(20, 3) + le(850 | 0x8000, 2)) + TIME5
        volts = b"".join(le(105 + i, 3) + le(2301 + i, 4) for i in range(3)) + TIME5
        return asdu(163, 3, 5, b"\xC0" + totals + b"\xC1" + power + b"\xC2" + volts)
    if type_id == 150 and request[-1] == 197:
        return asdu(151, 1, 5, b"\xC5" + bytes([3, 1, 2]) + TIME5, record=134)
    if type_id == 150:
        return asdu(151, 1, 5, b"\xC1" + bytes([1]), record=134)
    if type_id == 156:
        return asdu(157, 2, 5, b"\xC3" + bytes([2, 0]) + b"\xC4" + bytes([1, 1, 0]))
    return asdu(type_id, 0, 0x40 | 13, b"")


class Meter:
    def __init__(self, write):
        self.write = write
        self.rx = b""
        self.pending = None
        self.garbage = GARBAGE

    def feed(self, data):
        self.rx += data
        while self.rx:
            if self.rx[0] == 0x10:
                if len(self.rx) < 6:
                    return
                frame, self.rx = self.rx[:6], self.rx[6:]
                self.fixed(frame[1])
            elif self.rx[0] == 0x68:
                if len(self.rx) < 4:
                    return
                n = self.rx[1] + 6
                if len(self.rx) < n:
                    return
                frame, self.rx = self.rx[:n], self.rx[n:]
                log("request " + frame.hex())
                self.pending = answer_for(frame[7:-2])
                self.write(b"\xE5")
            else:
                self.rx = self.rx[1:]

    def fixed(self, control):
        function = control & 0x0F
        log("request fixed %02x" % control)
        if function == 9:
            self.write(fixed(0x0B))
        elif function == 0:
            self.write(b"\xE5")
        elif function == 11:
            if self.garbage:
                self.garbage = False
                self.write(b"\x55\xAA\x55\xAA")
                return
            if self.pending is None:
                self.write(fixed(0x09))  # no data
            else:
                self.write(variable(0x08, self.pending))


def serve_tcp(port):
    server = socket.socket()
    server.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
    server.bind(("127.0.0.1", port))
    server.listen(4)
    log("ready")
    while True:
        conn, _ = server.accept()
        log("connected")
        meter = Meter(conn.sendall)
        while True:
            try:
                data = conn.recv(4096)
            except OSError:
                data = b""
            if not data:
                log("closed")
                break
            meter.feed(data)
        conn.close()


def serve_serial(device):
    fd = os.open(device, os.O_RDWR | os.O_NOCTTY)
    tty.setraw(fd)
    attrs = termios.tcgetattr(fd)
    attrs[3] &= ~termios.ECHO
    termios.tcsetattr(fd, termios.TCSANOW, attrs)
    log("ready")
    meter = Meter(lambda data: os.write(fd, data))
    while True:
        data = os.read(fd, 4096)
        if data:
            meter.feed(data)


def main():
    if sys.argv[1] == "tcp":
        serve_tcp(int(sys.argv[2]))
    else:
        serve_serial(sys.argv[2])


if __name__ == "__main__":
    main()
