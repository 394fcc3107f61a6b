#!/usr/bin/python3
"""A Modbus TCP server that never answers: it logs every request it gets.

Usage: silent_server.py PORT
Prints "ready" once it listens, then one line per request received:
"request SECONDS TRANSACTION UNIT FUNCTION" (seconds of a monotonic clock).
"""

import socket
import sys
import time


def main():
    port = int(sys.argv[1])
    listener = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
    listener.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
    listener.bind(("127.0.0.1", port))
    listener.listen(4)
    print("ready", flush=True)
    while True:
        conn, _ = listener.accept()
        pending = b""
        while True:
            data = conn.recv(4096)
            if not data:
                break
            pending += data
            while len(pending) >= 7:
                length = int.from_bytes(pending[4:6], "big")
                if len(pending) < 6 + length:
                    break
                frame, pending = pending[:6 + length], pending[6 + length:]
                print("request %.3f %d %d %d" % (time.monotonic(),
                                                 int.from_bytes(frame[0:2], "big"), frame[6],
                                                 frame[7]), flush=True)
        conn.close()


if __name__ == "__main__":
    main()
