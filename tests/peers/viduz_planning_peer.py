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

Usage: viduz_planning_peer.py PORT IDENTITY GRID
  GRID: comma-separated position=value pairs (the other positions 0).
"""

import socket
import sys

sys.path.insert(0, __import__("os").path.dirname(__file__))
from viduz_client import STRIP, check_line, frame  # noqa: E402

GRID_DAYS = 371


def answer(fields, identity, grid):
    head = fields[0] if fields else ""
    if head == "IDENT?":
        return ["IDENT=", identity, "10.2.3", "20"]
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


def serve(conn, identity, grid):
    pending = b""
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
            reply = "\t".join(answer(fields, identity, grid)).encode("latin-1")
            conn.sendall(frame(reply, number, wake_up=False))


def main():
    port, identity, spec = int(sys.argv[1]), sys.argv[2], sys.argv[3]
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
            serve(conn, identity, grid)
        except OSError:
            pass
        finally:
            conn.close()


if __name__ == "__main__":
    main()
