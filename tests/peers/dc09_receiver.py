#!/usr/bin/env python3
"""An SIA DC-09 alarm receiver for tests, on 127.0.0.1 over TCP or UDP.

Usage: dc09_receiver.py PORT tcp|udp [ANSWERS [SESSIONS [KEY]]]
PORT 0 takes a free port. ANSWERS is a comma-separated list, one per frame
received, used in order (the last one repeats; default "ack"):
  ack      "ACK" with the frame's sequence, receiver, prefix and account
  nak      "NAK" with sequence 0000 and the receiver's time stamp
  duh      "DUH" with the frame's sequence
  badseq   "ACK" with the frame's sequence plus one
  badcrc   "ACK" with a wrong CRC
  silent   no answer
Prints "ready PORT" once listening; then for every frame "F: " and its body,
"V: ok" or "V: " and what is wrong with it (crc, length, framing), and
"end" once the station closed its TCP connection (the SESSIONS-th one,
default 1: each message of the station is a connection of its own), or over UDP once every
answer listed was used; in any case after 20 s without traffic.
KEY (32, 48 or 64 hexadecimal digits) deciphers the frames whose id token
starts with "*" (AES-CBC, IV of zeros, through the openssl command): "D: "
and the data after "[" with its pad removed, or "D: undecipherable"; the
answer to such a frame is enciphered the same way ("*ACK")."""
import os
import socket
import subprocess
import sys
import time

TIMEOUT = int(os.environ.get("DC09_IDLE_SECS", "20"))


KEY = ""


def aes(data, decrypt):
    """AES-CBC of data under KEY with an IV of zeros, no padding."""
    bits = len(KEY) * 4
    args = ["openssl", "enc", "-d" if decrypt else "-e", "-aes-%d-cbc" % bits, "-K", KEY,
            "-iv", "0" * 32, "-nopad"]
    return subprocess.run(args, input=data, capture_output=True, check=True).stdout


def decipher(text):
    try:
        plain = aes(bytes.fromhex(text), True).decode("latin-1")
    except (ValueError, subprocess.CalledProcessError):
        return None
    bar = plain.find("|")
    return None if bar < 0 else plain[bar + 1:]


def encipher(data):
    pad = 16 - (len(data) + 1) % 16
    plain = (os.urandom(pad).hex()[:pad].upper() + "|" + data).encode("latin-1")
    return aes(plain, False).hex().upper()


def out(text):
    sys.stdout.write(text + "\n")
    sys.stdout.flush()


def crc_arc(data):
    crc = 0
    for b in data:
        crc ^= b
        for _ in range(8):
            crc = (crc >> 1) ^ 0xA001 if crc & 1 else crc >> 1
    return crc


def wrap(body, crc=None):
    raw = body.encode("latin-1")
    value = crc_arc(raw) if crc is None else crc
    return b"\n" + ("%04X" % value).encode() + ("0%03X" % len(raw)).encode() + raw + b"\r"


def check(frame):
    """The body of a frame LF..CR and what is wrong with it ("" when nothing)."""
    if len(frame) < 11 or frame[0:1] != b"\n" or frame[-1:] != b"\r":
        return "", "framing"
    body = frame[9:-1]
    try:
        crc = int(frame[1:5], 16)
        length = int(frame[5:9], 16)
    except ValueError:
        return body.decode("latin-1"), "framing"
    if frame[5:6] != b"0" or length != len(body):
        return body.decode("latin-1"), "length"
    if crc != crc_arc(body):
        return body.decode("latin-1"), "crc"
    return body.decode("latin-1"), ""


def fields(body):
    """Sequence, prefix ("0" when none) and account of a station's body."""
    close = body.find('"', 1)
    rest = body[close + 1:]
    seq = rest[:4]
    prefix = rest[rest.find("L") + 1:rest.find("#")]
    account = rest[rest.find("#") + 1:rest.find("[")]
    return seq, prefix, account


def stamp():
    return time.strftime("_%H:%M:%S,%m-%d-%Y", time.gmtime())


def answer(kind, body):
    seq, prefix, account = fields(body)
    tail = "R0L%s#%s[]%s" % (prefix, account, stamp())
    if kind == "ack" and body.startswith('"*') and KEY:
        tail = "R0L%s#%s[%s" % (prefix, account, encipher("]" + stamp()))
        return wrap('"*ACK"%s%s' % (seq, tail))
    if kind == "ack":
        return wrap('"ACK"%s%s' % (seq, tail))
    if kind == "nak":
        return wrap('"NAK"0000R0L0#0[]%s' % stamp())
    if kind == "duh":
        return wrap('"DUH"%s%s' % (seq, tail))
    if kind == "badseq":
        return wrap('"ACK"%04d%s' % ((int(seq) % 9999) + 1, tail))
    if kind == "badcrc":
        good = wrap('"ACK"%s%s' % (seq, tail))
        return wrap('"ACK"%s%s' % (seq, tail), crc=(int(good[1:5], 16) ^ 0x5A5A))
    return b""


class Answers:
    def __init__(self, text):
        self.list = text.split(",") if text else ["ack"]
        self.n = 0

    def next(self):
        kind = self.list[min(self.n, len(self.list) - 1)]
        self.n += 1
        return kind


def frames_of(data):
    """Whole frames LF..CR cut from data, and what is left."""
    found = []
    while True:
        lf = data.find(b"\n")
        if lf < 0:
            return found, b""
        data = data[lf:]
        cr = data.find(b"\r", 1)
        if cr < 0:
            return found, data
        found.append(data[:cr + 1])
        data = data[cr + 1:]


def serve_tcp(srv, answers, sessions):
    srv.settimeout(TIMEOUT)
    for _ in range(sessions):
        serve_tcp_session(srv, answers)


def serve_tcp_session(srv, answers):
    try:
        conn, _ = srv.accept()
    except socket.timeout:
        return
    out("connection")
    with conn:
        conn.settimeout(TIMEOUT)
        held = b""
        while True:
            try:
                chunk = conn.recv(4096)
            except socket.timeout:
                break
            if not chunk:
                break
            found, held = frames_of(held + chunk)
            for frame in found:
                reply = handle(frame, answers)
                if reply:
                    conn.sendall(reply)
    out("closed")


def serve_udp(srv, answers):
    srv.settimeout(TIMEOUT)
    while answers.n < len(answers.list):
        try:
            data, peer = srv.recvfrom(65536)
        except socket.timeout:
            return
        for frame in frames_of(data)[0]:
            reply = handle(frame, answers)
            if reply:
                srv.sendto(reply, peer)


def handle(frame, answers):
    body, fault = check(frame)
    out("F: " + body)
    out("V: " + (fault or "ok"))
    if body.startswith('"*') and KEY and not fault:
        data = decipher(body[body.find("[") + 1:])
        out("D: " + (data if data is not None else "undecipherable"))
    if fault:
        return b""
    return answer(answers.next(), body)


def main():
    port = int(sys.argv[1])
    mode = sys.argv[2]
    answers = Answers(sys.argv[3] if len(sys.argv) > 3 else "")
    sessions = int(sys.argv[4]) if len(sys.argv) > 4 else 1
    global KEY
    KEY = sys.argv[5] if len(sys.argv) > 5 else ""
    kind = socket.SOCK_STREAM if mode == "tcp" else socket.SOCK_DGRAM
    with socket.socket(socket.AF_INET, kind) as srv:
        srv.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
        srv.bind(("127.0.0.1", port))
        # Listening before "ready": a caller told the port at once must
        # not be refused.
        if mode == "tcp":
            srv.listen(4)
        out("ready %d" % srv.getsockname()[1])
        if mode == "tcp":
            serve_tcp(srv, answers, sessions)
        else:
            serve_udp(srv, answers)
    out("end")


if __name__ == "__main__":
    main()
