#!/usr/bin/env python3
"""Test peer: a listener on 127.0.0.1:PORT that never accepts, its backlog
filled, so the host drops further connection attempts (a silent address).
Prints "ready" once filled and stays until the file STOP exists (60 s at
most)."""
import os
import socket
import sys
import time


def main():
    port = int(sys.argv[1])
    stop = sys.argv[2]
    srv = socket.socket()
    srv.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
    srv.bind(("127.0.0.1", port))
    srv.listen(0)
    fillers = []
    for _ in range(3):
        c = socket.socket()
        c.setblocking(False)
        c.connect_ex(("127.0.0.1", port))
        fillers.append(c)
    print("ready", flush=True)
    deadline = time.monotonic() + 60
    while not os.path.exists(stop) and time.monotonic() < deadline:
        time.sleep(0.05)


if __name__ == "__main__":
    main()
