#!/usr/bin/env python3
"""Test peer: listens on 127.0.0.1:PORT, accepts one client, sends TEXT
(escapes allowed), reads until EXPECT has arrived (or the client closes),
prints what came and closes."""
import socket
import sys


def main():
    port = int(sys.argv[1])
    text = sys.argv[2].encode("latin-1").decode("unicode_escape").encode("latin-1")
    expect = sys.argv[3].encode("latin-1").decode("unicode_escape").encode("latin-1")
    with socket.socket() as srv:
        srv.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
        srv.bind(("127.0.0.1", port))
        srv.listen(1)
        srv.settimeout(20)
        conn, _ = srv.accept()
        with conn:
            conn.settimeout(10)
            conn.sendall(text)
            got = b""
            while expect not in got:
                chunk = conn.recv(65536)
                if not chunk:
                    break
                got += chunk
    sys.stdout.write(got.decode("latin-1"))


if __name__ == "__main__":
    main()
