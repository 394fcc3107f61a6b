#!/usr/bin/env python3
"""A small VidUZ station that holds one yearly planning: the answering side
of the line protocol over TCP, for a calling station's planning point.

It answers IDENT? (its identity, release 10.2.3, product "20"), ACCES
(any password), ETAT? (the letter A and the value 0 for every number),
PA? (its grid of 371 days from position 0: "PA=", 1, 0, then one value
each) and PA! (the values stored from the position after "#", then
"STATUT 000 Ok"); anything else gets "STATUT 001 Fin". Every request is
printed on a line of its own (fields joined by "|"), so a test can follow
the exchange in the log.

With a product code other than "20" it plays two stations this station
does not serve either:
- "29", a DORLE device: RESS? lists resource 0 "Temperature", 1 without
  caption and 2 "Pump", then "STATUT 001 Fin"; R? gives the register
  record of 0 (type 9, limits -10 and 10, class 3) and of 2 (type 4,
  both ways); TP? 001 describes the trace "Boiler", the others get
  "STATUT 133" (no such trace);
- "16", a concentrator: JRNL? "<" gives the first line of its journal,
  an event of resource 5 of STATION-C; JRNL? "+" the next one, an event of
  resource 7 of STATION-C, then "STATUT 001 Fin".

Usage: viduz_planning_peer.py PORT IDENTITY GRID [PRODUCT]
  GRID: comma-separated position=value pairs (the other positions 0).
  PORT: a TCP port on loopback, or the path of a serial device (a pty),
  where it answers the lines it reads (the far end of a modem call).
"""

import os
import socket
import sys

sys.path.insert(0, __import__("os").path.dirname(__file__))
from viduz_client import STRIP, check_line, frame  # noqa: E402

GRID_DAYS = 371


# The register records of the DORLE device (fields 2 on): number, type, an
# integer, B5, B6, B7 (hex), caption, three unused fields, the unit text.
DORLE_RECORDS = {
    0: ["000", "9", "1", "41200000C1200000", "0003" + "00" * 12, "00",
        "Temperature", "", "", "", "=C:12,5"],
    2: ["002", "4", "0", "4D617263686520204172726574202020",
        "00" * 16, "00", "Pump"],
}

# The concentrator's journal lines: field 7 the station, 9 "Evenement",
# 11 date, 12 time, 13 resource number, 15 letter, 16 text, 17 label.
CONCENTRATOR_LINES = [
    ["x", "x", "x", "x", "STATION-C", "x", "Evenement", "x", "16/12/26",
     "09:30:05", "005", "x", "A", "Niveau haut", "Pompe"],
    ["x", "x", "x", "x", "STATION-C", "x", "Evenement", "x", "16/12/26",
     "09:31:00", "007", "x", "D", "Fin", "Vanne"],
]


def answer(fields, identity, grid, product="20", state=None):
    head = fields[0] if fields else ""
    if state is None:
        state = {}
    if head == "IDENT?":
        return ["IDENT=", identity, "10.2.3", product]
    if product == "29" and head == "RESS?" and len(fields) >= 2:
        if int(fields[1] or 0) > 0:
            return ["STATUT", "001", "Fin"]
        return ["RESS=", "000", "L", "A", "0", "Temperature", "L", "A", "0", "",
                "L", "A", "0", "Pump"]
    if product == "29" and head == "R?" and len(fields) >= 2:
        record = DORLE_RECORDS.get(int(fields[1] or 0))
        return ["R="] + record if record else ["STATUT", "133", "Param"]
    if product == "29" and head == "TP?" and len(fields) >= 2:
        if int(fields[1] or 0) == 1:
            return ["TP=", "001", "A", "Boiler", "", "", "", "", "", "0"]
        return ["STATUT", "133", "Param"]
    if product == "16" and head == "JRNL?" and len(fields) >= 2:
        at = 0 if fields[1] == "<" else state.get("at", 0) + (1 if fields[1] == "+" else 0)
        state["at"] = at
        if at >= len(CONCENTRATOR_LINES):
            return ["STATUT", "001", "Fin"]
        return ["JRNL=", fields[1]] + CONCENTRATOR_LINES[at]
    if head == "ACCES":
        return ["STATUT", "000", "Ok"]
    if head == "ETAT?" and len(fields) >= 3:
        first, count = int(fields[1] or 0), int(fields[2] or 1)
        return ["ETAT=", "%03d" % first] + ["A", "0"] * max(1, min(count, 100))
    if head == "PA?":
        return ["PA=", "1", "0"] + ["%03d" % v for v in grid]
    if head == "PA!" and len(fields) >= 3 and fields[2].startswith("#"):
        at = int(fields[2][1:] or 0)
        for v in fields[3:]:
            if 0 <= at < GRID_DAYS:
                grid[at] = int(v or 0)
            at += 1
        return ["STATUT", "000", "Ok"]
    return ["STATUT", "001", "Fin"]


def serve(conn, identity, grid, product):
    pending = b""
    state = {}
    while True:
        data = conn.recv(4096)
        if not data:
            return
        pending += data.translate(STRIP)
        while b"\r" in pending:
            i = pending.index(b"\r")
            line, pending = pending[: i + 1], pending[i + 1:]
            if i < 2:
                continue  # the wake-up CR
            payload = check_line(line)
            if payload is None:
                continue
            fields = [f.decode("latin-1") for f in payload.split(b"\t")]
            if fields and fields[-1] == "":
                fields = fields[:-1]
            number = None
            if fields and fields[0].startswith("#"):
                number = int(fields[0][1:] or 0)
                fields = fields[1:]
            print("|".join(fields), flush=True)
            reply = "\t".join(answer(fields, identity, grid, product, state)).encode("latin-1")
            conn.sendall(frame(reply, number, wake_up=False))


class SerialPort:
    """A raw serial device with the two calls serve() makes."""

    def __init__(self, path):
        import termios
        import tty
        self.fd = os.open(path, os.O_RDWR | os.O_NOCTTY)
        tty.setraw(self.fd)
        attrs = termios.tcgetattr(self.fd)
        attrs[3] &= ~termios.ECHO
        termios.tcsetattr(self.fd, termios.TCSANOW, attrs)

    def recv(self, n):
        return os.read(self.fd, n)

    def sendall(self, data):
        while data:
            data = data[os.write(self.fd, data):]


def main():
    if sys.argv[1].startswith("/"):
        identity, spec = sys.argv[2], sys.argv[3]
        product = sys.argv[4] if len(sys.argv) > 4 else "20"
        grid = [0] * GRID_DAYS
        port = SerialPort(sys.argv[1])
        print("listening", flush=True)
        serve(port, identity, grid, product)
        return
    port, identity, spec = int(sys.argv[1]), sys.argv[2], sys.argv[3]
    product = sys.argv[4] if len(sys.argv) > 4 else "20"
    grid = [0] * GRID_DAYS
    for pair in filter(None, spec.split(",")):
        at, value = pair.split("=")
        grid[int(at)] = int(value)
    server = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
    server.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
    server.bind(("127.0.0.1", port))
    server.listen(1)
    print("listening", flush=True)
    while True:
        conn, _ = server.accept()
        try:
            serve(conn, identity, grid, product)
        except OSError:
            pass
        finally:
            conn.close()


if __name__ == "__main__":
    main()
