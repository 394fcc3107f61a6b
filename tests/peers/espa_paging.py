#!/usr/bin/env python3
"""An ESPA 4.4.4 paging system for tests, on a TCP port of 127.0.0.1 or on a
serial device.

Usage: espa_paging.py PORT|DEVICE tcp|serial [ANSWERS [SESSIONS]]
PORT 0 takes a free port. ANSWERS is a comma-separated list, one per step
of the station (a call-up "1" ENQ "2" ENQ, or a paging block), used in order
(the last one repeats; default "ack"):
  ack       ACK
  nak       NAK
  nak1      "1" NAK (transmission error)
  badbcc    a status block whose BCC is wrong, then ACK
  silent    no answer
  report    ACK, and once the station has sent EOT the paging system calls
            the station in turn ("1" ENQ), sends a status block and ends
            with EOT; "station-ack" for each ACK the station answers,
            "report-done" at the end (or "report-unanswered")
Prints "ready PORT" once listening; "callup" for each call-up; for each
block "V: ok" or "V: bcc" (its BCC was wrong) and each record as
"R<n>=<value>" (control bytes shown as <xx>); "eot" for EOT; "closed" when
the station closed its TCP connection; "end" after SESSIONS sessions
(default 1) or 20 s without traffic."""
import sys

from paging_link import Answers, Line, out

SOH, STX, ETX, EOT, ENQ, ACK, NAK, RS, US = b"\x01", b"\x02", b"\x03", b"\x04", b"\x05", b"\x06", b"\x15", b"\x1e", b"\x1f"
CALLUP = b"1" + ENQ + b"2" + ENQ


def bcc(data):
    x = 0
    for b in data:
        x ^= b
    return x


def shown(value):
    return "".join(c if 0x20 <= ord(c) < 0x7F or ord(c) >= 0xA0 else "<%02x>" % ord(c)
                   for c in value.decode("latin-1"))


def report_block(body, ok):
    """body: the bytes after SOH through ETX."""
    out("V: " + ("ok" if ok else "bcc"))
    text = body[:-1]
    if text[:2] == b"1" + STX:
        text = text[2:]
    for record in text.split(RS):
        number, _, value = record.partition(US)
        out("R%s=%s" % (shown(number), shown(value)))


def expect_ack(line):
    data = line.recv(15)
    if data and data[:1] == ACK:
        out("station-ack")
        return True
    out("report-unanswered")
    return False


def report(line):
    """The paging system's own call: "1" ENQ, a status block, EOT."""
    line.send(b"1" + ENQ)
    if not expect_ack(line):
        return
    status = b"2" + STX + b"1" + US + b"100" + RS + b"7" + US + b"3" + ETX
    line.send(SOH + status + bytes([bcc(status)]))
    if not expect_ack(line):
        return
    line.send(EOT)
    out("report-done")


def answer(line, kind):
    if kind in ("ack", "report"):
        line.send(ACK)
    elif kind == "nak":
        line.send(NAK)
    elif kind == "nak1":
        line.send(b"1" + NAK)
    elif kind == "badbcc":
        status = b"2" + STX + b"1" + US + b"100" + RS + b"7" + US + b"3" + ETX
        line.send(SOH + status + bytes([bcc(status) ^ 0x55]))
        line.send(ACK)


def session(line, answers):
    held = b""
    reporting = False
    while True:
        data = line.recv()
        if not data:
            return
        held += data
        while True:
            if held.startswith(CALLUP):
                held = held[len(CALLUP):]
                out("callup")
                answer(line, answers.next())
                continue
            if held[:1] == EOT:
                held = held[1:]
                out("eot")
                if reporting:
                    reporting = False
                    report(line)
                if line.kind != "tcp":
                    return  # a serial line has no end of its own
                continue
            if held[:1] == SOH:
                etx = held.find(ETX)
                if etx < 0 or etx + 1 >= len(held):
                    break
                body = held[1:etx + 1]
                ok = held[etx + 1] == bcc(body)
                held = held[etx + 2:]
                report_block(body, ok)
                if ok:
                    kind = answers.next()
                    reporting = reporting or kind == "report"
                    answer(line, kind)
                else:
                    line.send(NAK)
                continue
            if held and held[:1] not in (b"1", SOH, EOT):
                out("junk %02x" % held[0])
                held = held[1:]
                continue
            break


def main():
    line = Line(sys.argv[1], sys.argv[2])
    answers = Answers(sys.argv[3] if len(sys.argv) > 3 else "", "ack")
    sessions = int(sys.argv[4]) if len(sys.argv) > 4 else 1
    for _ in range(sessions):
        if not line.accept():
            break
        session(line, answers)
        line.end_session()
    out("end")


if __name__ == "__main__":
    main()
