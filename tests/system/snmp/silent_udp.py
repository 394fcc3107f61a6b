#!/usr/bin/python3
"""A UDP peer that never answers: it logs every datagram it gets.

Usage: silent_udp.py PORT
Prints "ready" once bound, then one line per datagram received:
"request SECONDS HEX" (seconds of a monotonic clock, the bytes in hex).
"""

import socket
import sys
import time


def main():
    port = int(sys.argv[1])
    sock = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
    sock.bind(("127.0.0.1", port))
    print("ready", flush=True)
    while True:
        data, _ = sock.recvfrom(65536)
        print("request %.3f %s" % (time.monotonic(), data.hex()), flush=True)


if __name__ == "__main__":
    main()
