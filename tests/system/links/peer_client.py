#!/usr/bin/env python3
"""Test peer: connects to 127.0.0.1:PORT, sends TEXT (escapes allowed),
ends its side, prints everything the station sends until it closes."""
import socket
import sys


def main():
    port = int(sys.argv[1])
    text = sys.argv[2].encode("latin-1").decode("unicode_escape").encode("latin-1")
    with socket.create_connection(("127.0.0.1", port), timeout=10) as s:
        s.sendall(text)
        s.shutdown(socket.SHUT_WR)
        got = b""
        while True:
            chunk = s.recv(65536)
            if not chunk:
                break
            got += chunk
    sys.stdout.write(got.decode("latin-1"))


if __name__ == "__main__":
    main()
