#!/usr/bin/env python3
"""A small DNS responder for tests, on 127.0.0.1 (UDP): it answers one
query the way a test asks, well or badly.

Usage: dns_responder.py --mode MODE
  good            the A record 10.1.2.3
  wrong-id        an answer (10.6.6.6) with another id, nothing else
  wrong-id-good   first an answer with another id (10.6.6.6), then the
                  right one (10.1.2.3)
  stranger-good   first an answer from another port (10.6.6.6), then the
                  right one from the server's port (10.1.2.3)
  self-pointer    an answer whose record name points at itself
  truncated       the good answer cut in the middle of its record
  nx              "no such name" (response code 3)
  alias-only      a whole answer with a CNAME and no A record

Prints "ready PORT", "Q: name id=N" for the query, and "end".
"""
import argparse
import socket
import struct
import sys


def out(text):
    sys.stdout.write(text + "\n")
    sys.stdout.flush()


def question_end(query):
    at = 12
    while query[at] != 0:
        at += 1 + query[at]
    return at + 5


def qname(query):
    at, labels = 12, []
    while query[at] != 0:
        labels.append(query[at + 1:at + 1 + query[at]].decode("latin-1"))
        at += 1 + query[at]
    return ".".join(labels)


def answer(query, qid, rcode=0, records=b"", count=1, flags=0x8180):
    head = struct.pack(">HHHHHH", qid, flags | rcode, 1, count, 0, 0)
    return head + query[12:question_end(query)] + records


def a_record(address):
    return b"\xc0\x0c" + struct.pack(">HHIH", 1, 1, 60, 4) + socket.inet_aton(address)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--mode", required=True)
    args = parser.parse_args()
    sock = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
    sock.bind(("127.0.0.1", 0))
    sock.settimeout(30)
    out("ready %d" % sock.getsockname()[1])
    try:
        query, peer = sock.recvfrom(512)
    except socket.timeout:
        out("end")
        return
    qid = struct.unpack(">H", query[:2])[0]
    out("Q: %s id=%d" % (qname(query), qid))
    good = answer(query, qid, records=a_record("10.1.2.3"))
    wrong = answer(query, qid ^ 0x5A5A, records=a_record("10.6.6.6"))
    mode = args.mode
    if mode == "good":
        sock.sendto(good, peer)
    elif mode == "wrong-id":
        sock.sendto(wrong, peer)
    elif mode == "wrong-id-good":
        sock.sendto(wrong, peer)
        sock.sendto(good, peer)
    elif mode == "stranger-good":
        stranger = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
        stranger.sendto(answer(query, qid, records=a_record("10.6.6.6")), peer)
        stranger.close()
        sock.sendto(good, peer)
    elif mode == "self-pointer":
        at = 12 + len(query[12:question_end(query)])
        record = struct.pack(">H", 0xC000 | at) + struct.pack(">HHIH", 1, 1, 60, 4) + bytes(4)
        sock.sendto(answer(query, qid, records=record), peer)
    elif mode == "truncated":
        sock.sendto(good[:-6], peer)
    elif mode == "nx":
        sock.sendto(answer(query, qid, rcode=3, count=0), peer)
    elif mode == "alias-only":
        cname = b"\xc0\x0c" + struct.pack(">HHIH", 5, 1, 60, 4) + b"\x01c\xc0\x0e"
        sock.sendto(answer(query, qid, records=cname), peer)
    out("end")


if __name__ == "__main__":
    main()
