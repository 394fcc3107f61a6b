#!/usr/bin/env python3
"""A small POP3 server (RFC 1939) for tests, on 127.0.0.1.

Usage: pop3_responder.py [options]
  --user NAME --password SECRET   the mailbox's credentials (default u / p)
  --mail FILE                     a message (raw bytes, LF or CRLF lines);
                                  may be given several times
  --count N                       N generated messages besides (From:
                                  sender-K@test, Subject: Message K)
  --chunk N                       send RETR replies in pieces of N bytes,
                                  with a pause between pieces
  --drop-at CMD                   close the connection, without a reply,
                                  when the command CMD arrives
  --sessions N                    serve N connections, then exit (default 1)

Prints "ready PORT" once listening, then one line per command received
("C: ..."), and "end" when done. Messages are dot-stuffed when sent and
end with the "." line; DELE marks a message, QUIT removes the marked ones.
"""
import argparse
import socket
import sys
import time


def out(text):
    sys.stdout.write(text + "\n")
    sys.stdout.flush()


def crlf(data):
    return data.replace(b"\r\n", b"\n").replace(b"\n", b"\r\n")


def stuffed(message):
    lines = crlf(message).split(b"\r\n")
    if lines and lines[-1] == b"":
        lines.pop()
    body = b"".join((b"." + l if l.startswith(b".") else l) + b"\r\n" for l in lines)
    return body + b".\r\n"


def serve(conn, args, mailbox):
    conn.settimeout(30)
    conn.sendall(b"+OK test POP3 server ready\r\n")
    authorised = False
    user = None
    deleted = set()
    pending = b""
    while True:
        while b"\n" not in pending:
            chunk = conn.recv(4096)
            if not chunk:
                return
            pending += chunk
        line, pending = pending.split(b"\n", 1)
        line = line.rstrip(b"\r").decode("latin-1")
        out("C: " + line)
        word = line.split(" ", 1)[0].upper()
        arg = line[len(word) + 1:] if " " in line else ""
        if args.drop_at and word == args.drop_at.upper():
            return
        if word == "USER":
            user = arg
            conn.sendall(b"+OK\r\n")
        elif word == "PASS":
            if user == args.user and arg == args.password:
                authorised = True
                conn.sendall(b"+OK logged in\r\n")
            else:
                conn.sendall(b"-ERR invalid login\r\n")
        elif word == "QUIT":
            for n in sorted(deleted, reverse=True):
                del mailbox[n - 1]
            conn.sendall(b"+OK bye\r\n")
            return
        elif not authorised:
            conn.sendall(b"-ERR log in first\r\n")
        elif word == "STAT":
            live = [m for i, m in enumerate(mailbox, 1) if i not in deleted]
            size = sum(len(m) for m in live)
            conn.sendall(b"+OK %d %d\r\n" % (len(live), size))
        elif word == "RETR":
            n = int(arg) if arg.isdigit() else 0
            if n < 1 or n > len(mailbox) or n in deleted:
                conn.sendall(b"-ERR no such message\r\n")
                continue
            reply = b"+OK %d octets\r\n" % len(mailbox[n - 1]) + stuffed(mailbox[n - 1])
            if args.chunk:
                for i in range(0, len(reply), args.chunk):
                    conn.sendall(reply[i:i + args.chunk])
                    time.sleep(0.05)
            else:
                conn.sendall(reply)
        elif word == "DELE":
            n = int(arg) if arg.isdigit() else 0
            if n < 1 or n > len(mailbox) or n in deleted:
                conn.sendall(b"-ERR no such message\r\n")
            else:
                deleted.add(n)
                conn.sendall(b"+OK deleted\r\n")
        elif word == "NOOP":
            conn.sendall(b"+OK\r\n")
        else:
            conn.sendall(b"-ERR unknown command\r\n")


def main():
    p = argparse.ArgumentParser()
    p.add_argument("--user", default="u")
    p.add_argument("--password", default="p")
    p.add_argument("--mail", action="append", default=[])
    p.add_argument("--count", type=int, default=0)
    p.add_argument("--chunk", type=int, default=0)
    p.add_argument("--drop-at", default="")
    p.add_argument("--sessions", type=int, default=1)
    args = p.parse_args()
    mailbox = []
    for path in args.mail:
        with open(path, "rb") as f:
            mailbox.append(f.read())
    for k in range(1, args.count + 1):
        mailbox.append(b"From: sender-%d@test\r\nSubject: Message %d\r\n\r\nBody %d\r\n"
                       % (k, k, k))
    with socket.socket() as srv:
        srv.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
        srv.bind(("127.0.0.1", 0))
        srv.listen(1)
        srv.settimeout(30)
        out("ready %d" % srv.getsockname()[1])
        for _ in range(args.sessions):
            try:
                conn, _ = srv.accept()
            except socket.timeout:
                break
            with conn:
                try:
                    serve(conn, args, mailbox)
                except (socket.timeout, ConnectionError):
                    pass
            out("session end")
    out("end")


if __name__ == "__main__":
    main()
