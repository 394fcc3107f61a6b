#!/usr/bin/python3
"""A fake Euridis meter for the station's tests, written from the frame
format alone. It reads 12-byte requests on a serial line:

  0x0C, 6 address bytes, 0x00 0x01 command, CRC-16 (reflected 0xA001, low byte first)

and answers a request for its own address whose CRC checks with

  L, the 6 address bytes, 0x00, status 2, 0x00, data, CRC-16

--crc-start gives the CRC's start value of the transport (0xFFFF on the bus,
0 through a meter-reading module); a request checked with another start is
logged "bad crc" and left unanswered. The data are 32 bytes: byte i is i,
except bytes 14..16 which hold 10000 (0x10 0x27 0x00), index 1 of a blue
electronic meter. --status sends another status byte.
Log lines (stdout): "ready"; "request ADDRESS COMMAND"; "bad crc"; "other ADDRESS".

Usage: euridis_meter.py --serial DEVICE --address 012345678901 [--crc-start 0xFFFF] [--status 2]
"""

import sys

import serial


def option(name, default):
    if name in sys.argv:
        return sys.argv[sys.argv.index(name) + 1]
    return default


def log(text):
    print(text, flush=True)


def crc16(data, start):
    crc = start
    for byte in data:
        crc ^= byte
        for _ in range(8):
            crc = (crc >> 1) ^ 0xA001 if crc & 1 else crc >> 1
    return crc


def address_bytes(text):
    text = (text[:12] + "9" * 12)[:12]
    return bytes(int(text[10 - 2 * i:12 - 2 * i], 16) for i in range(6))


def main():
    line = serial.Serial(option("--serial", None), 1200, bytesize=serial.SEVENBITS, parity=serial.PARITY_EVEN,
                         timeout=0.1)
    start = int(option("--crc-start", "0xFFFF"), 16)
    status = int(option("--status", "2"))
    own = address_bytes(option("--address", "012345678901"))
    data = bytearray(range(32))
    data[14:17] = b"\x10\x27\x00"
    log("ready")
    pending = b""
    while True:
        pending += line.read(64)
        while len(pending) >= 12:
            if pending[0] != 12:
                pending = pending[1:]
                continue
            request, pending = pending[:12], pending[12:]
            if crc16(request, start) != 0:
                log("bad crc")
                continue
            if request[1:7] != own:
                log("other " + request[1:7].hex())
                continue
            log("request %s %02x" % (request[1:7].hex(), request[9]))
            body = bytes([12 + len(data)]) + own + bytes([0, status, 0]) + bytes(data)
            crc = crc16(body, start)
            line.write(body + bytes([crc & 0xFF, crc >> 8]))
            line.flush()


if __name__ == "__main__":
    main()
