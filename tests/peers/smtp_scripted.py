#!/usr/bin/env python3
"""A scripted SMTP server for tests, on 127.0.0.1: it answers each command
with the next reply of a script, so that a test can give the replies a
well-behaved server seldom sends (421, 451, 452, 552, multi-line answers, a
CRAM-MD5 challenge).

Usage: smtp_scripted.py --script FILE [--cram-password SECRET]
  FILE holds one reply per line: the greeting first, then the reply to each
  command in turn. "\\n" inside a reply separates its lines (each sent with
  CR LF). Special replies:
    <silent>   no reply to this command
    <close>    close the connection instead of replying
  After a reply starting with "354" the mail's lines are read up to the
  closing "." line; the next reply of the script answers them.
  --cram-password: the client line that follows the "334" reply to AUTH
  CRAM-MD5 or AUTH DIGEST-MD5 is checked as the mechanism's answer (RFC 2195,
  RFC 2831) to that challenge under this password.

Prints "ready PORT" once listening, one line per command ("C: ..."), one
per mail line ("L: ..." as received, dot-stuffing kept), "CRAM ok" or
"CRAM bad", "DIGEST ok" or "DIGEST bad", and "end" when the client has gone or the script ran out.
"""
import argparse
import base64
import hashlib
import hmac
import socket
import sys


def out(text):
    sys.stdout.write(text + "\n")
    sys.stdout.flush()


def lines_of(conn):
    pending = b""
    while True:
        while b"\n" not in pending:
            chunk = conn.recv(65536)
            if not chunk:
                return
            pending += chunk
        line, pending = pending.split(b"\n", 1)
        yield line.rstrip(b"\r").decode("latin-1")


def send(conn, reply):
    conn.sendall(b"".join(l.encode("latin-1") + b"\r\n" for l in reply.split("\\n")))


def directives(text):
    out, at = {}, 0
    while at < len(text):
        while at < len(text) and text[at] in ", ":
            at += 1
        eq = text.find("=", at)
        if eq < 0:
            break
        key = text[at:eq].strip().lower()
        at = eq + 1
        if at < len(text) and text[at] == '"':
            end = text.index('"', at + 1)
            out[key] = text[at + 1:end]
            at = end + 1
        else:
            end = text.find(",", at)
            end = len(text) if end < 0 else end
            out[key] = text[at:end]
            at = end
    return out


def digest_ok(challenge, answer, password):
    c = directives(base64.b64decode(challenge).decode("latin-1"))
    a = directives(base64.b64decode(answer).decode("latin-1"))
    md5 = lambda b: hashlib.md5(b).digest()
    hexmd5 = lambda b: hashlib.md5(b).hexdigest()
    a1 = md5(("%s:%s:%s" % (a["username"], c.get("realm", ""), password)).encode()) + \
        (":%s:%s" % (c["nonce"], a["cnonce"])).encode()
    a2 = ("AUTHENTICATE:%s" % a["digest-uri"]).encode()
    want = hexmd5(("%s:%s:%s:%s:auth:%s" % (hexmd5(a1), c["nonce"], a["nc"], a["cnonce"],
                                              hexmd5(a2))).encode())
    return a.get("response") == want and a.get("nonce") == c["nonce"]


def serve(conn, script, cram_password):
    conn.settimeout(60)
    send(conn, script[0])
    step = 1
    in_data = False
    challenge = None
    mechanism = None
    for line in lines_of(conn):
        if in_data:
            if line == ".":
                in_data = False
            else:
                out("L: " + line)
                continue
        else:
            out("C: " + line)
        if challenge is not None and cram_password is not None and mechanism == "DIGEST-MD5":
            out("DIGEST ok" if digest_ok(challenge, line, cram_password) else "DIGEST bad")
        elif challenge is not None and cram_password is not None:
            want = base64.b64decode(challenge)
            user, _, digest = base64.b64decode(line).decode("latin-1").rpartition(" ")
            good = hmac.new(cram_password.encode(), want, hashlib.md5).hexdigest()
            out("CRAM ok" if digest == good and user else "CRAM bad")
        challenge = None
        if step >= len(script):
            return
        reply = script[step]
        step += 1
        if reply == "<close>":
            return
        if reply == "<silent>":
            continue
        send(conn, reply)
        if reply.startswith("334 ") and line.upper() in ("AUTH CRAM-MD5", "AUTH DIGEST-MD5"):
            challenge = reply[4:].strip()
            mechanism = line.upper()[5:]
        if reply.startswith("354"):
            in_data = True


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--script", required=True)
    parser.add_argument("--cram-password")
    args = parser.parse_args()
    with open(args.script, encoding="latin-1") as f:
        script = [l.rstrip("\n") for l in f if l.strip()]
    server = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
    server.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
    server.bind(("127.0.0.1", 0))
    server.listen(1)
    server.settimeout(60)
    out("ready %d" % server.getsockname()[1])
    try:
        conn, _ = server.accept()
        with conn:
            serve(conn, script, args.cram_password)
    except (socket.timeout, ConnectionError):
        pass
    out("end")


if __name__ == "__main__":
    main()
