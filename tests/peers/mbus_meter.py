#!/usr/bin/python3
"""A fake M-Bus meter (EN 13757-2 link layer, EN 13757-3 variable data) on a
serial line, for the station's tests. Written from the standards alone.

It answers:
- SND_NKE (C 0x40) with E5, and starts its answer over at the first telegram;
- REQ_UD2 (C 0x5B/0x7B) with an RSP_UD of BCD, integer, real and date
  records; with --multi the first telegram ends with DIF 0x1F and the next
  REQ_UD2 whose frame count bit (FCB, 0x20) differs from the last one gets
  the second telegram, while a repeated FCB gets the same telegram again;
- SND_UD (C 0x53/0x73): CI 0x52 to address 253 selects the meter by
  secondary address (identifier BCD digits F, manufacturer FFFF, version
  FF and medium FF are wildcards) and is acknowledged only by the meter it
  selects; CI 0x51 with DIF 0x01 VIF 0x7A sets a new primary address after
  the E5 (also after the meter's own 8-byte secondary address); other CI 0x51 data is logged as written and acknowledged; CI 0x50
  (application reset) is acknowledged.
Addresses answered: its primary address, 254 (test address), and 253 while
selected. Frames with a bad checksum are logged and ignored.

Log lines (stdout): "ready" once the line is open; "request HEX" for every
frame received; "answer HEX"; "bad HEX"; "selected"/"deselected";
"address N"; "write HEX".

Usage: mbus_meter.py DEVICE [--address N] [--ident 12345678]
                            [--manufacturer KAM] [--multi] [--silent]
                            [--count N]
--silent reads and logs but never answers (a meter that is not there).
--receiver makes the meters radio receivers too: a selected one answers
the device-list request (SND_UD CI 0x50, data B1 00, to 253) with a list
frame (D8 N N 00 D8, a lead-in through 0F, 8-byte entries, CS 16) naming
two radio meters (KAM 87654321 water, SON 11223344 heat) and one unused
entry of identifier FF FF FF FF. Log line: "list".
A selection naming one of those radio meters and, after it, the record
0C 78 with the receiver's own identifier (its fabrication number) selects
the receiver for that meter: REQ_UD2 then gets the meter's last telegram as
a receiver forwards it: the meter's header, the record 0C 78 with the
receiver's identifier, and a block (0F and 8 bytes) holding the meter's
radio body: CI 7A, access number, status, configuration word whose high
byte is the check of the encrypted records (their sum OR 0x10), then the
records (volume in litres, rising 1 l each telegram; temperature 21.5 C;
error flags) XORed with the maker's keystream under the second default
key 7E3A0C9D4B2F6E15. Log line: "selected radio IDENT".
--count N puts N meters on the line, as on a real bus: the first at
--address and --ident, each next one at the next address and identifier
(all hear every frame; each answers what is addressed to it).
"""

import os
import sys
import termios
import tty


def option(name, default):
    if name in sys.argv:
        return sys.argv[sys.argv.index(name) + 1]
    return default


ACK = b"\xE5"
CI_RESET, CI_DATA, CI_SELECT, CI_RESPONSE = 0x50, 0x51, 0x52, 0x72
TEST_ADDRESS, SELECTED_ADDRESS = 254, 253


def log(text):
    print(text, flush=True)


def checksum(data):
    return sum(data) & 0xFF


def long_frame(c, a, ci, data):
    body = bytes([c, a, ci]) + data
    return bytes([0x68, len(body), len(body), 0x68]) + body + bytes([checksum(body), 0x16])


def manufacturer_code(letters):
    code = 0
    for ch in letters.upper():
        code = (code << 5) | (ord(ch) - 64)
    return code


def bcd(number, size):
    """The number in 2 * size BCD digits, low byte first."""
    out = bytearray()
    for _ in range(size):
        number, low = divmod(number, 10)
        number, high = divmod(number, 10)
        out.append(high << 4 | low)
    return bytes(out)


# The records (DIF, VIF, value), each with what a reader must make of it.
FIRST_TELEGRAM = b"".join([
    bytes([0x04, 0x13]) + (10000).to_bytes(4, "little"),   # volume 10 m3 (32-bit integer)
    bytes([0x0C, 0x78]) + bcd(12345678, 4),                  # fabrication number (BCD)
    bytes([0x0A, 0x5A]) + bcd(212, 2),                       # flow temperature 21.2 C (BCD)
    bytes([0x05, 0x2B]) + bytes.fromhex("00004841"),         # power 12.5 W (real)
    bytes([0x04, 0x6D]) + bytes([30, 14, 15 | 7 << 5, 6 | 2 << 4]),  # 15/06/23 14:30 (type F)
    bytes([0x42, 0x6C]) + bytes([31, 12 | 1 << 4]),          # 31/12/08, storage 1 (type G)
    bytes([0x02, 0xFD, 0x17]) + bytes([0, 0]),               # error flags
])
SECOND_TELEGRAM = b"".join([
    bytes([0x84, 0x10, 0x03]) + (1000).to_bytes(4, "little"),  # energy 1000 Wh, tariff 1
    bytes([0x0D, 0xFD, 0x0C, 0x03]) + b"3.1",                   # release "1.3" (text, reversed)
])


# The radio meters a receiver hears: maker, version, medium, identifier.
HEARD = [("KAM", 1, 7, 87654321), ("SON", 2, 4, 11223344)]
RADIO_KEY = 0x7E3A0C9D4B2F6E15


def keystream(seed, count):
    """The maker's keystream: each bit is bits 1, 2, 11 and 31 of the state
    XORed, shifted into the state from the right and into the byte."""
    state, out = seed, bytearray()
    for _ in range(count):
        byte = 0
        for _ in range(8):
            bit = ((state >> 1) ^ (state >> 2) ^ (state >> 11) ^ (state >> 31)) & 1
            state = ((state << 1) | bit) & 0xFFFFFFFF
            byte = ((byte << 1) | bit) & 0xFF
        out.append(byte)
    return bytes(out)


def radio_body(maker, version, medium, ident, access, litres):
    """A radio meter's short-header body (CI 7A), its records encrypted."""
    records = (bytes([0x04, 0x13]) + litres.to_bytes(4, "little")   # volume (litres)
               + bytes([0x02, 0x5A]) + (215).to_bytes(2, "little")  # 21.5 C
               + bytes([0x02, 0xFD, 0x17, 0x00, 0x00]))             # error flags
    check = (sum(records) & 0xFF) | 0x10
    head = bytes([0x7A, access, 0x00, 0x00])
    code = manufacturer_code(maker)
    word_a = int.from_bytes(bytes([code & 0xFF, code >> 8, version, medium]), "big")
    word_b = int.from_bytes(bcd(ident, 4), "big")  # the identifier's bytes, low first
    word_c = int.from_bytes(head, "big")
    seed = word_a ^ word_b ^ word_c ^ (RADIO_KEY >> 32) ^ (RADIO_KEY & 0xFFFFFFFF)
    hidden = bytes(r ^ k for r, k in zip(records, keystream(seed, len(records))))
    return head + bytes([check]) + hidden


def device_list():
    """A receiver's list of the radio meters it hears, as a list frame."""
    entries = b"".join(
        [manufacturer_code(m).to_bytes(2, "little") + bytes([v, med]) + bcd(i, 4) for m, v, med, i in HEARD]
        + [manufacturer_code("KAM").to_bytes(2, "little") + bytes([1, 7]) + b"\xFF" * 4])
    body = bytes([0x72, 0x0F]) + entries
    n = len(body) - 1
    return (bytes([0xD8, n & 0xFF, n >> 8, 0x00, 0xD8]) + body
            + bytes([checksum(body), 0x16]))


class Meter:
    def __init__(self, write, offset=0):
        self.write = write
        self.address = int(option("--address", "5")) + offset
        self.ident = int(option("--ident", "12345678")) + offset
        self.manufacturer = manufacturer_code(option("--manufacturer", "KAM"))
        self.version, self.medium = 1, 7
        self.multi = "--multi" in sys.argv
        self.silent = "--silent" in sys.argv
        self.receiver = "--receiver" in sys.argv
        self.selected = False
        self.radio = None  # the heard meter the receiver is selected for
        self.access = 0
        self.telegram = 0
        self.last_fcb = None

    # ---- link layer -----------------------------------------------------

    def mine(self, a):
        return a == self.address or a == TEST_ADDRESS or (a == SELECTED_ADDRESS and self.selected)

    def answer(self, data):
        if self.silent:
            return
        log("answer " + data.hex())
        self.write(data)

    def short(self, c, a):
        function = c & 0x4F
        if function == 0x40 and a == SELECTED_ADDRESS:
            # SND_NKE to 253 ends the selection.
            if self.selected:
                self.selected = False
                log("deselected")
                self.answer(ACK)
            return
        if not self.mine(a):
            return
        if function == 0x40:
            self.telegram, self.last_fcb = 0, None
            self.answer(ACK)
        elif function == 0x4B:
            self.request_data(bool(c & 0x20))

    def request_data(self, fcb):
        if self.radio is not None:
            self.forward_radio()
            return
        # A new FCB takes the next telegram; the same one repeats the last.
        if self.last_fcb is not None and fcb != self.last_fcb and self.multi:
            self.telegram = (self.telegram + 1) % 2
        self.last_fcb = fcb
        self.access = (self.access + 1) & 0xFF
        if self.telegram == 0:
            records = FIRST_TELEGRAM + (b"\x1F" if self.multi else b"")
        else:
            records = SECOND_TELEGRAM
        header = (bcd(self.ident, 4) + self.manufacturer.to_bytes(2, "little")
                  + bytes([self.version, self.medium, self.access, 0, 0, 0]))
        self.answer(long_frame(0x08, self.address, CI_RESPONSE, header + records))

    def forward_radio(self):
        maker, version, medium, ident = self.radio
        self.access = (self.access + 1) & 0xFF
        header = (bcd(ident, 4) + manufacturer_code(maker).to_bytes(2, "little")
                  + bytes([version, medium, self.access, 0, 0, 0]))
        records = (bytes([0x0C, 0x78]) + bcd(self.ident, 4)
                   + bytes([0x0F]) + bytes(8)
                   + radio_body(maker, version, medium, ident, self.access, 123456 + self.access))
        self.answer(long_frame(0x08, self.address, CI_RESPONSE, header + records))

    def long(self, c, a, ci, data):
        if (c & 0x4F) != 0x43:
            return
        if ci == CI_SELECT and a == SELECTED_ADDRESS:
            self.select(data)
            return
        if not self.mine(a):
            return
        if ci == CI_RESET and self.receiver and bytes(data) == b"\xB1\x00":
            log("list")
            self.answer(device_list())
        elif ci == CI_RESET:
            self.telegram, self.last_fcb = 0, None
            self.answer(ACK)
        elif ci == CI_DATA:
            self.answer(ACK)
            if len(data) == 3 and data[0] == 0x01 and data[1] == 0x7A:
                self.address = data[2]
                log("address %d" % self.address)
            elif len(data) == 11 and data[8] == 0x01 and data[9] == 0x7A and self.matches(data[:8]):
                # The new address after the meter's secondary address.
                self.address = data[10]
                log("address %d" % self.address)
            else:
                log("write " + data.hex())

    def select(self, data):
        if len(data) < 8:
            return
        was = self.selected
        self.radio = self.heard(data)
        self.selected = self.radio is not None or self.matches(data[:8])
        if self.radio is not None:
            log("selected radio %d" % self.radio[3])
            self.answer(ACK)
        elif self.selected:
            log("selected")
            self.answer(ACK)
        elif was:
            log("deselected")

    def heard(self, data):
        """The radio meter a selection names through this receiver."""
        if not self.receiver or len(data) < 14 or data[8:10] != b"\x0C\x78" or data[10:14] != bcd(self.ident, 4):
            return None
        for meter in HEARD:
            if bcd(meter[3], 4) == data[:4]:
                return meter
        return None

    def matches(self, pattern):
        ident = bcd(self.ident, 4)
        for mine, wanted in zip(ident, pattern[:4]):
            for shift in (0, 4):
                nibble = (wanted >> shift) & 0xF
                if nibble != 0xF and nibble != (mine >> shift) & 0xF:
                    return False
        manufacturer = int.from_bytes(pattern[4:6], "little")
        if manufacturer != 0xFFFF and manufacturer != self.manufacturer:
            return False
        if pattern[6] != 0xFF and pattern[6] != self.version:
            return False
        return pattern[7] == 0xFF or pattern[7] == self.medium


class Bus:
    """The line: cuts frames out of the bytes and hands each to every meter."""

    def __init__(self, meters):
        self.meters = meters
        self.rx = b""

    def feed(self, data):
        self.rx += data
        while self.rx:
            start = self.rx[0]
            if start == 0x10:
                if len(self.rx) < 5:
                    return
                frame, self.rx = self.rx[:5], self.rx[5:]
                if frame[4] != 0x16 or checksum(frame[1:3]) != frame[3]:
                    log("bad " + frame.hex())
                    continue
                log("request " + frame.hex())
                for meter in self.meters:
                    meter.short(frame[1], frame[2])
            elif start == 0x68:
                if len(self.rx) < 4:
                    return
                total = self.rx[1] + 6
                if len(self.rx) < total:
                    return
                frame, self.rx = self.rx[:total], self.rx[total:]
                body = frame[4:-2]
                if (frame[2] != frame[1] or frame[3] != 0x68 or frame[-1] != 0x16
                        or len(body) < 3 or checksum(body) != frame[-2]):
                    log("bad " + frame.hex())
                    continue
                log("request " + frame.hex())
                for meter in self.meters:
                    meter.long(body[0], body[1], body[2], body[3:])
            else:
                self.rx = self.rx[1:]


def serve(device):
    fd = os.open(device, os.O_RDWR | os.O_NOCTTY)
    tty.setraw(fd)
    attrs = termios.tcgetattr(fd)
    attrs[3] &= ~termios.ECHO
    termios.tcsetattr(fd, termios.TCSANOW, attrs)
    log("ready")
    write = lambda data: os.write(fd, data)
    bus = Bus([Meter(write, i) for i in range(int(option("--count", "1")))])
    while True:
        data = os.read(fd, 4096)
        if data:
            bus.feed(data)


if __name__ == "__main__":
    serve(sys.argv[1])
