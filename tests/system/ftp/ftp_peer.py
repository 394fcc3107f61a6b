#!/usr/bin/env python3
"""An FTP server for the station's transfer jobs: pyftpdlib on 127.0.0.1,
one user with every right on the given folder. Prints "ready" once it
listens and "control connection" for each client that connects. Usage:
ftp_peer.py PORT ROOT USER PASSWORD"""
import sys

from pyftpdlib.authorizers import DummyAuthorizer
from pyftpdlib.handlers import FTPHandler
from pyftpdlib.servers import FTPServer


class CountingHandler(FTPHandler):
    def on_connect(self):
        print("control connection", flush=True)


def main():
    port, root, user, password = int(sys.argv[1]), sys.argv[2], sys.argv[3], sys.argv[4]
    authorizer = DummyAuthorizer()
    authorizer.add_user(user, password, root, perm="elradfmwMT")
    handler = CountingHandler
    handler.authorizer = authorizer
    handler.passive_ports = None
    server = FTPServer(("127.0.0.1", port), handler)
    print("ready", flush=True)
    server.serve_forever()


if __name__ == "__main__":
    main()
