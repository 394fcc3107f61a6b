#!/usr/bin/env python3
"""A small PPP peer in user space, for tests: it speaks PPP (RFC 1662
framing, LCP, PAP, CHAP-MD5, IPCP) on one side of a pseudo-terminal pair,
and once IP is up it bridges the datagrams to a Linux TUN device, so that
the kernel's own tools (ping) reach the station through the serial line.

  ppp_peer.py PTY LOG --tun NAME --address 10.7.0.1
              [--user U --password P]       credentials it answers with
              [--demand pap|chap --secret-user U --secret S]
              [--dns 10.7.0.53]

Every event goes to LOG, one line each: READY, LCP-UP, AUTH-SENT ...,
AUTH-OK, AUTH-FAIL, IP-UP station=A, TERM. Runs until killed or until the
station ends the link.
"""
import argparse
import fcntl
import hashlib
import os
import select
import struct
import subprocess
import sys
import termios
import tty

TUNSETIFF = 0x400454CA
IFF_TUN = 0x0001
IFF_NO_PI = 0x1000

LCP, PAP, CHAP, IPCP, IP = 0xC021, 0xC023, 0xC223, 0x8021, 0x0021


def fcs16(data, fcs=0xFFFF):
    for b in data:
        fcs ^= b
        for _ in range(8):
            fcs = (fcs >> 1) ^ 0x8408 if fcs & 1 else fcs >> 1
    return fcs


class Peer:
    def __init__(self, args):
        self.args = args
        self.log = open(args.log, "a", buffering=1)
        self.line = os.open(args.pty, os.O_RDWR | os.O_NOCTTY | os.O_NONBLOCK)
        tty.setraw(self.line)
        self.tun = None
        self.rx = bytearray()
        self.ident = 0
        self.lcp_ours_acked = False
        self.lcp_theirs_acked = False
        self.station_demands = None  # what the station asks of us
        self.auth_done_us = False     # we authenticated to the station
        self.auth_done_them = args.demand is None
        self.ipcp_ours_acked = False
        self.ipcp_theirs_acked = False
        self.station_address = None
        self.challenge = None
        self.challenge_id = None
        self.ip_up = False
        self.last_request = 0
        self.address = bytes(int(x) for x in args.address.split("."))
        self.escape = False
        # Set on every change of state: the next request leaves at once.
        self.kick = True

    def note(self, text):
        self.log.write(text + "\n")

    # ---- framing --------------------------------------------------------
    def send(self, protocol, packet):
        frame = bytes([0xFF, 0x03]) + struct.pack(">H", protocol) + packet
        fcs = fcs16(frame) ^ 0xFFFF
        frame += bytes([fcs & 0xFF, fcs >> 8])
        out = bytearray([0x7E])
        for b in frame:
            if b < 0x20 or b in (0x7D, 0x7E):
                out += bytes([0x7D, b ^ 0x20])
            else:
                out.append(b)
        out.append(0x7E)
        view = bytes(out)
        while view:
            try:
                n = os.write(self.line, view)
                view = view[n:]
            except BlockingIOError:
                select.select([], [self.line], [], 1)

    def control(self, protocol, code, ident, body=b""):
        self.send(protocol, bytes([code, ident]) + struct.pack(">H", len(body) + 4) + body)

    def next_id(self):
        self.ident = (self.ident + 1) & 0xFF
        return self.ident

    def frames(self, data):
        for b in data:
            if b == 0x7E:
                if len(self.rx) > 4:
                    raw = bytes(self.rx)
                    if fcs16(raw) == 0xF0B8:
                        yield raw[:-2]
                    else:
                        self.note("FCS-ERROR")
                self.rx = bytearray()
                self.escape = False
            elif b == 0x7D:
                self.escape = True
            else:
                if self.escape:
                    b ^= 0x20
                    self.escape = False
                self.rx.append(b)

    # ---- requests -------------------------------------------------------
    def lcp_request(self):
        opts = b""
        if self.args.demand == "pap":
            opts += bytes([3, 4, 0xC0, 0x23])
        elif self.args.demand == "chap":
            opts += bytes([3, 5, 0xC2, 0x23, 5])
        self.lcp_id = self.next_id()
        self.control(LCP, 1, self.lcp_id, opts)

    def ipcp_request(self):
        self.ipcp_id = self.next_id()
        self.control(IPCP, 1, self.ipcp_id, bytes([3, 6]) + self.address)

    def periodic(self):
        if not self.lcp_ours_acked:
            self.lcp_request()
            return
        if not (self.lcp_ours_acked and self.lcp_theirs_acked):
            return
        if self.station_demands == "pap" and not self.auth_done_us:
            user = self.args.user.encode()
            pw = self.args.password.encode()
            self.pap_id = self.next_id()
            self.control(PAP, 1, self.pap_id, bytes([len(user)]) + user + bytes([len(pw)]) + pw)
            self.note("AUTH-SENT pap")
            return
        if self.args.demand == "chap" and not self.auth_done_them:
            self.challenge = os.urandom(16)
            self.challenge_id = self.next_id()
            self.control(CHAP, 1, self.challenge_id, bytes([16]) + self.challenge + b"peer")
            return
        if not self.auth_done_them:
            return
        if not self.ipcp_ours_acked:
            self.ipcp_request()

    # ---- receiving ------------------------------------------------------
    def dispatch(self, frame):
        pos = 2 if frame[:2] == b"\xff\x03" else 0
        if frame[pos] & 1:
            protocol = frame[pos]
            pos += 1
        else:
            protocol = struct.unpack(">H", frame[pos:pos + 2])[0]
            pos += 2
        packet = frame[pos:]
        if protocol == IP:
            if self.tun is not None:
                os.write(self.tun, packet)
            return
        if len(packet) < 4:
            return
        code, ident, length = packet[0], packet[1], struct.unpack(">H", packet[2:4])[0]
        body = packet[4:length]
        if protocol == LCP:
            self.lcp(code, ident, body)
        elif protocol == PAP:
            self.pap(code, ident, body)
        elif protocol == CHAP:
            self.chap(code, ident, body)
        elif protocol == IPCP:
            self.ipcp(code, ident, body)
        else:
            self.control(LCP, 8, self.next_id(), struct.pack(">H", protocol) + packet)

    def options(self, body):
        i = 0
        while i + 2 <= len(body):
            t, n = body[i], body[i + 1]
            if n < 2:
                return
            yield t, body[i + 2:i + n], body[i:i + n]
            i += n

    def lcp(self, code, ident, body):
        if code == 1:
            for t, v, _ in self.options(body):
                if t == 3:
                    self.station_demands = "pap" if v[:2] == b"\xc0\x23" else "chap"
                    self.note("STATION-DEMANDS " + self.station_demands)
            self.control(LCP, 2, ident, body)
            self.kick = not self.lcp_theirs_acked
            self.lcp_theirs_acked = True
        elif code == 2 and ident == getattr(self, "lcp_id", -1):
            self.lcp_ours_acked = True
            self.kick = True
            self.note("LCP-UP")
        elif code in (3, 4):
            self.note("LCP-REFUSED")
        elif code == 5:
            self.control(LCP, 6, ident)
            self.note("TERM")
            sys.exit(0)
        elif code == 9:
            self.control(LCP, 10, ident, body[:4] + body[4:])

    def pap(self, code, ident, body):
        if code == 1 and self.args.demand == "pap":
            n = body[0]
            user = body[1:1 + n]
            m = body[1 + n]
            pw = body[2 + n:2 + n + m]
            ok = user.decode() == self.args.secret_user and pw.decode() == self.args.secret
            self.control(PAP, 2 if ok else 3, ident, b"\x00")
            self.note("AUTH-OK them" if ok else "AUTH-FAIL them")
            self.auth_done_them = ok
            self.kick = ok
        elif code == 2:
            self.auth_done_us = True
            self.kick = True
            self.note("AUTH-OK")
        elif code == 3:
            self.note("AUTH-FAIL")

    def chap(self, code, ident, body):
        if code == 1:
            n = body[0]
            value = body[1:1 + n]
            digest = hashlib.md5(bytes([ident]) + self.args.password.encode() + value).digest()
            self.control(CHAP, 2, ident, bytes([16]) + digest + self.args.user.encode())
            self.note("AUTH-SENT chap")
        elif code == 2 and self.args.demand == "chap" and ident == self.challenge_id:
            value = body[1:1 + body[0]]
            name = body[1 + body[0]:].decode()
            want = hashlib.md5(bytes([ident]) + self.args.secret.encode() + self.challenge).digest()
            ok = name == self.args.secret_user and value == want
            self.control(CHAP, 3 if ok else 4, ident, b"")
            self.note("AUTH-OK them" if ok else "AUTH-FAIL them")
            self.auth_done_them = ok
        elif code == 3:
            self.auth_done_us = True
            self.note("AUTH-OK")
        elif code == 4:
            self.note("AUTH-FAIL")

    def ipcp(self, code, ident, body):
        if code == 1:
            nak = b""
            rej = b""
            for t, v, whole in self.options(body):
                if t == 3:
                    self.station_address = v
                elif t == 0x81 and self.args.dns and v == b"\x00\x00\x00\x00":
                    nak += bytes([0x81, 6]) + bytes(int(x) for x in self.args.dns.split("."))
                elif t != 0x81 or not self.args.dns:
                    rej += whole
            if rej:
                self.control(IPCP, 4, ident, rej)
            elif nak:
                self.control(IPCP, 3, ident, nak)
            else:
                self.control(IPCP, 2, ident, body)
                self.ipcp_theirs_acked = True
        elif code == 2 and ident == getattr(self, "ipcp_id", -1):
            self.ipcp_ours_acked = True
        elif code == 5:
            self.control(IPCP, 6, ident)
        if self.ipcp_ours_acked and self.ipcp_theirs_acked and not self.ip_up:
            self.bring_up()

    def bring_up(self):
        station = ".".join(str(b) for b in self.station_address)
        ours = self.args.address
        self.tun = os.open("/dev/net/tun", os.O_RDWR | os.O_NONBLOCK)
        fcntl.ioctl(self.tun, TUNSETIFF, struct.pack("16sH", self.args.tun.encode(), IFF_TUN | IFF_NO_PI))
        subprocess.run(["ip", "addr", "add", ours, "peer", station, "dev", self.args.tun], check=True)
        subprocess.run(["ip", "link", "set", self.args.tun, "up"], check=True)
        self.ip_up = True
        self.note("IP-UP station=" + station)

    def run(self):
        import time
        self.note("READY")
        last = 0.0
        while True:
            fds = [self.line] + ([self.tun] if self.tun is not None else [])
            ready, _, _ = select.select(fds, [], [], 0.2)
            if self.line in ready:
                try:
                    data = os.read(self.line, 4096)
                except BlockingIOError:
                    data = b""
                except OSError:
                    self.note("LINE-CLOSED")
                    return
                for frame in self.frames(data):
                    self.dispatch(frame)
            if self.tun is not None and self.tun in ready:
                try:
                    while True:
                        self.send(IP, os.read(self.tun, 65536))
                except BlockingIOError:
                    pass
            now = time.monotonic()
            if (self.kick or now - last >= 1.0) and not self.ip_up:
                self.kick = False
                last = now
                self.periodic()


def main():
    p = argparse.ArgumentParser()
    p.add_argument("pty")
    p.add_argument("log")
    p.add_argument("--tun", default="pppt0")
    p.add_argument("--address", default="10.7.0.1")
    p.add_argument("--user", default="")
    p.add_argument("--password", default="")
    p.add_argument("--demand", choices=["pap", "chap"])
    p.add_argument("--secret-user", default="")
    p.add_argument("--secret", default="")
    p.add_argument("--dns")
    Peer(p.parse_args()).run()


if __name__ == "__main__":
    main()
