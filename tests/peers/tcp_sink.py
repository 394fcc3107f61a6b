#!/usr/bin/env python3
"""A TCP sink for tests: listens on 127.0.0.1 (PORT, or a free port when 0),
accepts connections one after the other and prints what each sends.

Usage: tcp_sink.py PORT [SESSIONS [CLOSE_AFTER]]
Prints "ready PORT" once listening, then "D: " and the hex of every chunk
received, "session end" when a client closes (or, with CLOSE_AFTER, once a
session brought that many bytes the sink closes it, after showing what
else already came), and "end" after
SESSIONS sessions (default 1) or 30 s without a client."""
import socket
import sys


def out(text):
    sys.stdout.write(text + "\n")
    sys.stdout.flush()


def main():
    port = int(sys.argv[1])
    sessions = int(sys.argv[2]) if len(sys.argv) > 2 else 1
    close_after = int(sys.argv[3]) if len(sys.argv) > 3 else 0
    with socket.socket() as srv:
        srv.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
        srv.bind(("127.0.0.1", port))
        srv.listen(1)
        srv.settimeout(30)
        out("ready %d" % srv.getsockname()[1])
        for _ in range(sessions):
            try:
                conn, _ = srv.accept()
            except socket.timeout:
                break
            with conn:
                conn.settimeout(30)
                got = 0
                try:
                    while True:
                        chunk = conn.recv(65536)
                        if not chunk:
                            break
                        out("D: " + chunk.hex())
                        got += len(chunk)
                        if close_after and got >= close_after:
                            # What came meanwhile was acknowledged to the
                            # client: it is shown, not dropped unseen.
                            conn.setblocking(False)
                            try:
                                while True:
                                    chunk = conn.recv(65536)
                                    if not chunk:
                                        break
                                    out("D: " + chunk.hex())
                            except BlockingIOError:
                                pass
                            break
                except (socket.timeout, ConnectionError):
                    pass
            out("session end")
    out("end")


if __name__ == "__main__":
    main()
