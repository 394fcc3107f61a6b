#!/usr/bin/env python3
"""A TAP paging service for tests (Telocator Alphanumeric Protocol), on a
TCP port of 127.0.0.1 or on a serial device, 7 data bits with even parity
unless told "8bit".

Usage: tap_service.py PORT|DEVICE tcp|serial [ANSWERS [PASSWORD [8bit]]]
PORT 0 takes a free port. ANSWERS is a comma-separated list, one per
log-on or block of the station, used in order (the last one repeats;
default "ack"):
  ack       the go-ahead ESC "[p" to a log-on, ACK to a block
  nak       NAK
  rs        RS (the block is refused for good at this service)
  eot       ESC EOT (the service hangs up)
  silent    no answer
  bare      the prompt "ID=" goes without its CR (the wake-up's answer)
The wake-up CR is answered "ID=" CR. A log-on with another password than
PASSWORD (default empty) is answered ESC EOT. Prints "ready PORT"; "wake";
"logon ok" or "logon bad"; for each block "V: ok" or "V: checksum" or
"V: parity" and "B: <id>|<message>"; "logoff" for EOT CR; "closed"; "end"."""
import sys

from paging_link import Answers, Line, out

STX, ETX, EOT, ACK, CR, NAK, ESC, RS = b"\x02", b"\x03", b"\x04", b"\x06", b"\r", b"\x15", b"\x1b", b"\x1e"


def even(byte):
    return bin(byte & 0x7F).count("1") % 2 == 0 and (byte & 0x80) == 0 or \
        bin(byte & 0x7F).count("1") % 2 == 1 and (byte & 0x80) != 0


def with_parity(data, seven):
    if not seven:
        return data
    return bytes((b & 0x7F) | (0x80 if bin(b & 0x7F).count("1") % 2 else 0) for b in data)


def checksum(data):
    total = sum(b & 0x7F for b in data)
    return bytes([0x30 + ((total >> 8) & 0xF), 0x30 + ((total >> 4) & 0xF), 0x30 + (total & 0xF)])


def session(line, answers, password, seven):
    held = b""
    parity_ok = True

    def send(data):
        line.send(with_parity(data, seven))

    def reply(kind, logon):
        if kind == "ack":
            send(ESC + b"[p" + CR if logon else ACK + CR)
        elif kind == "nak":
            send(NAK + CR)
        elif kind == "rs":
            send(RS + CR)
        elif kind == "eot":
            send(ESC + EOT + CR)

    prompt_bare = "bare" in answers.list
    while True:
        data = line.recv()
        if not data:
            return
        if seven:
            parity_ok = parity_ok and all(even(b) for b in data)
            data = bytes(b & 0x7F for b in data)
        held += data
        while True:
            if held[:1] == CR:
                held = held[1:]
                out("wake")
                send(b"ID=" if prompt_bare else b"ID=" + CR)
                continue
            if held[:1] == ESC:
                cr = held.find(CR)
                if cr < 0:
                    break
                given = held[4:cr].decode("latin-1")
                ok = held[1:4] == b"PG1" and given == password
                held = held[cr + 1:]
                out("logon " + ("ok" if ok else "bad"))
                if not ok:
                    send(ESC + EOT + CR)
                    continue
                kind = answers.next()
                reply("ack" if kind == "bare" else kind, True)
                continue
            if held[:1] == STX:
                etx = held.find(ETX)
                if etx < 0 or len(held) < etx + 5:
                    break
                block = held[:etx + 1]
                tail = held[etx + 1:etx + 5]
                held = held[etx + 5:]
                if not parity_ok:
                    out("V: parity")
                elif tail[:3] != checksum(block) or tail[3:4] != CR:
                    out("V: checksum")
                else:
                    out("V: ok")
                fields = block[1:-1].split(CR)
                out("B: %s|%s" % (fields[0].decode("latin-1"),
                                  fields[1].decode("latin-1") if len(fields) > 1 else ""))
                if len(fields) != 3 or fields[2] != b"":
                    out("fields %d" % len(fields))
                kind = answers.next()
                reply("ack" if kind == "bare" else kind, False)
                continue
            if held[:2] == EOT + CR:
                held = held[2:]
                out("logoff")
                if line.kind != "tcp":
                    return
                continue
            if held and held[:1] not in (EOT,):
                out("junk %02x" % held[0])
                held = held[1:]
                continue
            break


def main():
    line = Line(sys.argv[1], sys.argv[2])
    answers = Answers(sys.argv[3] if len(sys.argv) > 3 else "", "ack")
    password = sys.argv[4] if len(sys.argv) > 4 else ""
    seven = not (len(sys.argv) > 5 and sys.argv[5] == "8bit")
    if line.accept():
        session(line, answers, password, seven)
        line.end_session()
    out("end")


if __name__ == "__main__":
    main()
