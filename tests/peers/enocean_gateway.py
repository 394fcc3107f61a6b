#!/usr/bin/python3
"""A fake enOcean gateway for the station's tests, written from the public
ESP3 and ESP2 serial protocol texts and the EEP profiles alone.

It sends radio telegrams on command and answers what the station sends:
- ESP3 (default): packets 55 | len(2) optlen type | CRC8H | data opt | CRC8D
  with the CRC-8 of polynomial 0x07. CO_RD_IDBASE (type 5, data 08) is
  answered with RET_OK and the base ID; a 4BS radio telegram from the
  station is logged as "answer SENDER DEST DB3DB2DB1DB0".
- ESP2 (--esp2): 14-byte telegrams A5 5A header ORG DB3..DB0 ID(4) status
  sum. On a serial line (--serial) the sum is one less than the standard one
  and the station puts the last telegram's header byte after what it sends,
  as the gateways this station was made for do; --standard-sum sends the
  standard sum there too. Over TCP --hex carries each telegram as
  upper-case hex text. The base-ID query (A5 5A AB 58 ...) is answered by
  an ORG 0x98 telegram whose data bytes are the base ID.

Commands, one per line on stdin (numbers in hex):
  teachin SENDER FUNC TYPE     4BS teach-in with profile (A5-FUNC-TYPE), manufacturer 0x00B
  4bs SENDER DB3 DB2 DB1 DB0   4BS data telegram
  rps SENDER DATA [STATUS]     RPS telegram (status 30 by default)
  1bs SENDER DATA              1BS telegram
  repeat                       the last telegram again through a repeater (count 1)
  garbage                      a packet with a bad data CRC
Log lines (stdout): "ready"; "sent HEX"; "query"; "answer SENDER DEST DATA";
"bad HEX" for what fails its check.

Usage: enocean_gateway.py (--serial DEVICE | DEVICE | --tcp PORT) [--esp2] [--hex]
                          [--commands FILE]
                          [--standard-sum] [--base-id FF800000] [--dbm 45]
"""

import os
import select
import socket
import sys
import termios
import tty


def option(name, default):
    if name in sys.argv:
        return sys.argv[sys.argv.index(name) + 1]
    return default


ESP2 = "--esp2" in sys.argv
HEX = "--hex" in sys.argv
# The serial device: --serial DEVICE, or a first argument that is no option
# (as the browser tests' pty helper passes it).
SERIAL = option("--serial", None) or (sys.argv[1] if len(sys.argv) > 1 and not sys.argv[1].startswith("--") else None)
# Commands also come as lines appended to this file (for a test that cannot
# write to the gateway's standard input).
COMMANDS = option("--commands", None)
STANDARD_SUM = "--standard-sum" in sys.argv or not SERIAL
BASE_ID = int(option("--base-id", "FF800000"), 16)
DBM = int(option("--dbm", "45"))
ESP2_HEADER = 0x0B  # H_SEQ 000 (receive), length 11


def log(text):
    print(text, flush=True)


def crc8(data):
    crc = 0
    for b in data:
        crc ^= b
        for _ in range(8):
            crc = ((crc << 1) ^ 0x07) & 0xFF if crc & 0x80 else (crc << 1) & 0xFF
    return crc


def esp3_packet(packet_type, data, optional=b""):
    header = bytes([len(data) >> 8, len(data) & 0xFF, len(optional), packet_type])
    return b"\x55" + header + bytes([crc8(header)]) + data + optional + bytes([crc8(data + optional)])


def esp2_sum(telegram13):
    total = sum(telegram13[2:])
    return (total - (0 if STANDARD_SUM else 1)) & 0xFF


def esp2_telegram(org, data4, sender, status):
    body = bytes([0xA5, 0x5A, ESP2_HEADER, org]) + data4 + sender.to_bytes(4, "big") + bytes([status])
    return body + bytes([esp2_sum(body)])


ESP2_ORG = {0xF6: 5, 0xD5: 6, 0xA5: 7}


def radio(rorg, payload, sender, status):
    """One radio telegram in the gateway's protocol."""
    if ESP2:
        # RPS and 1BS carry their one byte in DB3 (the first data byte).
        data4 = payload if len(payload) == 4 else payload + bytes([0, 0, 0])
        return esp2_telegram(ESP2_ORG[rorg], data4, sender, status)
    data = bytes([rorg]) + payload + sender.to_bytes(4, "big") + bytes([status])
    optional = bytes([0x01, 0xFF, 0xFF, 0xFF, 0xFF, DBM, 0x00])
    return esp3_packet(0x01, data, optional)


class Gateway:
    def __init__(self, write):
        self.write = write
        self.last = None
        self.rx = bytearray()
        self.hex_text = ""

    def send(self, frame):
        self.last = frame
        self.write(frame.hex().upper().encode() if HEX else frame)
        log("sent " + frame.hex().upper())

    def command(self, line):
        words = line.split()
        if not words:
            return
        op, args = words[0], [int(w, 16) for w in words[1:]]
        if op == "teachin":
            sender, func, typ = args
            manufacturer = 0x00B
            db3 = (func << 2) | (typ >> 5)
            db2 = ((typ & 0x1F) << 3) | (manufacturer >> 8)
            db1 = manufacturer & 0xFF
            self.send(radio(0xA5, bytes([db3, db2, db1, 0x80]), sender, 0x00))
        elif op == "4bs":
            self.send(radio(0xA5, bytes(args[1:5]), args[0], 0x00))
        elif op == "rps":
            status = args[2] if len(args) > 2 else 0x30
            self.send(radio(0xF6, bytes([args[1]]), args[0], status))
        elif op == "1bs":
            self.send(radio(0xD5, bytes([args[1]]), args[0], 0x00))
        elif op == "repeat" and self.last is not None:
            frame = bytearray(self.last)
            if ESP2:
                frame[12] = (frame[12] & 0xF0) | 1
                frame[13] = esp2_sum(frame[:13])
            else:
                n = (frame[1] << 8) | frame[2]
                frame[6 + n - 1] = (frame[6 + n - 1] & 0xF0) | 1
                frame[-1] = crc8(bytes(frame[6:-1]))
            self.send(bytes(frame))
        elif op == "garbage":
            frame = bytearray(radio(0xA5, b"\x01\x02\x03\x04", 0x0BADBEEF, 0))
            frame[-1] ^= 0xFF
            self.send(bytes(frame))

    def received(self, chunk):
        if HEX:
            # Pairs of hex digits; an odd one waits for its partner.
            self.hex_text += "".join(c for c in chunk.decode(errors="replace") if c in "0123456789ABCDEFabcdef")
            even = len(self.hex_text) // 2 * 2
            chunk, self.hex_text = bytes.fromhex(self.hex_text[:even]), self.hex_text[even:]
        self.rx += chunk
        while self.take_one():
            pass

    def take_one(self):
        rx = self.rx
        if ESP2:
            start = rx.find(b"\xA5\x5A")
            if start < 0 or len(rx) - start < 14:
                return False
            telegram = bytes(rx[start:start + 14])
            del rx[:start + 14]
            # On a serial line the station sends the header byte after it.
            if SERIAL and rx[:1] == bytes([ESP2_HEADER]):
                del rx[:1]
            if sum(telegram[2:13]) & 0xFF != telegram[13]:
                log("bad " + telegram.hex().upper())
            elif telegram[2] == 0xAB and telegram[3] == 0x58:
                log("query")
                self.send(esp2_telegram(0x98, BASE_ID.to_bytes(4, "big"), 0, 0))
            else:
                log("answer %08X - %s" % (int.from_bytes(telegram[8:12], "big"), telegram[4:8].hex().upper()))
            return True
        start = rx.find(b"\x55")
        if start < 0:
            rx.clear()
            return False
        del rx[:start]
        if len(rx) < 6:
            return False
        if crc8(rx[1:5]) != rx[5]:
            del rx[:1]
            return True
        n, m, packet_type = (rx[1] << 8) | rx[2], rx[3], rx[4]
        if len(rx) < 7 + n + m:
            return False
        data, optional, crc = bytes(rx[6:6 + n]), bytes(rx[6 + n:6 + n + m]), rx[6 + n + m]
        packet = bytes(rx[:7 + n + m])
        del rx[:7 + n + m]
        if crc8(data + optional) != crc:
            log("bad " + packet.hex().upper())
        elif packet_type == 0x05 and data == b"\x08":
            log("query")
            self.send(esp3_packet(0x02, b"\x00" + BASE_ID.to_bytes(4, "big")))
        elif packet_type == 0x01 and data[:1] == b"\xA5" and len(data) == 10:
            dest = int.from_bytes(optional[1:5], "big") if len(optional) >= 5 else 0xFFFFFFFF
            log("answer %08X %08X %s" % (int.from_bytes(data[5:9], "big"), dest, data[1:5].hex().upper()))
        else:
            log("other " + packet.hex().upper())
        return True


def serve(read_fd, write):
    gateway = Gateway(write)
    log("ready")
    stdin = sys.stdin.fileno()
    watched = [read_fd, stdin]
    pending = b""
    file_pending = b""
    file_offset = 0
    while True:
        ready, _, _ = select.select(watched, [], [], 0.2 if COMMANDS else None)
        if COMMANDS and os.path.exists(COMMANDS):
            with open(COMMANDS, "rb") as f:
                f.seek(file_offset)
                chunk = f.read()
            file_offset += len(chunk)
            file_pending += chunk
            while b"\n" in file_pending:
                line, file_pending = file_pending.split(b"\n", 1)
                gateway.command(line.decode())
        if stdin in ready:
            chunk = os.read(stdin, 4096)
            if not chunk:
                # No more commands on stdin; a command file may still bring some.
                watched = [read_fd]
                if not COMMANDS:
                    return
                continue
            pending += chunk
            while b"\n" in pending:
                line, pending = pending.split(b"\n", 1)
                gateway.command(line.decode())
        if read_fd in ready:
            try:
                chunk = os.read(read_fd, 4096)
            except OSError:
                return
            if not chunk:
                return
            gateway.received(chunk)


def main():
    if SERIAL:
        fd = os.open(SERIAL, os.O_RDWR | os.O_NOCTTY)
        tty.setraw(fd)
        attrs = termios.tcgetattr(fd)
        attrs[3] &= ~termios.ECHO
        termios.tcsetattr(fd, termios.TCSANOW, attrs)
        serve(fd, lambda b: os.write(fd, b))
        return
    listener = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
    listener.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
    listener.bind(("127.0.0.1", int(option("--tcp", "0"))))
    listener.listen(1)
    log("port %d" % listener.getsockname()[1])
    conn, _ = listener.accept()
    serve(conn.fileno(), conn.sendall)


if __name__ == "__main__":
    main()
