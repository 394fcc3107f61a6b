#!/usr/bin/env python3
"""A remote unit that calls a VDC server over the VEP exchange (stdlib only).

Usage: vep_unit.py --port PORT --vid VID [--key-file FILE] [--no-vid]
                   [--lie] [RECORD ...]

Posts one request to http://127.0.0.1:PORT/brix/VEPServer: a VID record
first (with the session key kept in FILE by the previous call when there is
one, else with the unit's birth text), then each RECORD, given as
"CMD|ST|ARG|DATA" where DATA may hold \\t, \\r and \\x18 (CAN). --no-vid
leaves the VID out; --lie makes the last record's DATA length run past the
body. Prints one line per reply record, "CMD status ARG data" with the data
escaped the same way; "<no reply>" when the server closed the connection
without answering, "<http STATUS>" for an answer without records; the
reply's key goes into FILE.
"""
import argparse
import base64
import http.client
import re
import struct
import sys
import time

# The scramble key and the check of the birth text, as the station's
# identity codes use them.
SCRAMBLE_KEY = b"VFfMb(dtIy8zPIKoDnChaKybxhL_xvCa{>%:pX[u%,=/Q?1AF](4Oj@p?|=:"


def super_fast_hash(data):
    if not data:
        return 0
    mask = 0xFFFFFFFF
    h = len(data)
    i = 0
    for _ in range(len(data) // 4):
        h = (h + (data[i] | data[i + 1] << 8)) & mask
        tmp = (((data[i + 2] | data[i + 3] << 8) << 11) ^ h) & mask
        h = ((h << 16) ^ tmp) & mask
        h = (h + (h >> 11)) & mask
        i += 4
    rest = len(data) & 3
    if rest == 3:
        h = (h + (data[i] | data[i + 1] << 8)) & mask
        h ^= (h << 16) & mask
        h ^= (data[i + 2] << 18) & mask
        h = (h + (h >> 11)) & mask
    elif rest == 2:
        h = (h + (data[i] | data[i + 1] << 8)) & mask
        h ^= (h << 11) & mask
        h = (h + (h >> 17)) & mask
    elif rest == 1:
        h = (h + data[i]) & mask
        h ^= (h << 10) & mask
        h = (h + (h >> 1)) & mask
    h ^= (h << 3) & mask
    h = (h + (h >> 5)) & mask
    h ^= (h << 4) & mask
    h = (h + (h >> 17)) & mask
    h ^= (h << 25) & mask
    h = (h + (h >> 6)) & mask
    return h


def birth_text(vid, account=7, sequence=1):
    record = bytearray(60)
    struct.pack_into("<I", record, 0, int(time.time()) - 946684800)
    struct.pack_into("<I", record, 4, vid)
    struct.pack_into("<H", record, 8, sequence)
    struct.pack_into("<I", record, 40, account)
    struct.pack_into("<I", record, 36, super_fast_hash(bytes(record)))
    record = record[30:] + record[:30]
    record = bytes(b ^ k for b, k in zip(record, SCRAMBLE_KEY))
    r = 123
    text = bytes([r >> 8]) + record[:10] + bytes([r & 0xFF]) + record[10:]
    return text.hex().upper()


def unescape(text):
    return text.replace("\\t", "\t").replace("\\r", "\r").replace("\\x18", "\x18").encode("latin-1")


def escape(data):
    return data.decode("latin-1").replace("\t", "\\t").replace("\r", "\\r").replace("\x18", "\\x18")


def record(rid, cmd, st="", arg="", data=b"", lie=False):
    tag = '\r<VEP CMD="%s" ID="%s"' % (cmd, rid)
    if st:
        tag += ' ST="%s"' % st
    if arg:
        tag += ' ARG="%s"' % arg
    coded = base64.b64encode(data) if data else b""
    if coded or lie:
        tag += ' DATA="%d|B|"' % (len(coded) + (5000 if lie else 0))
    return tag.encode("latin-1") + b"/>" + coded


TAG = re.compile(rb"<VEP ([^>]*)/>")
ATTR = re.compile(rb'(\w+)="([^"]*)"')


def parse(body):
    out = []
    at = 0
    while True:
        m = TAG.search(body, at)
        if not m:
            return out
        attrs = {k.decode(): v.decode("latin-1") for k, v in ATTR.findall(m.group(1))}
        at = m.end()
        data = b""
        if "DATA" in attrs:
            length = int(attrs["DATA"].split("|")[0])
            data = base64.b64decode(body[at:at + length])
            at += length
        out.append((attrs.get("CMD", ""), attrs.get("ST", ""), attrs.get("ARG", ""), data))


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--port", type=int, required=True)
    ap.add_argument("--vid", type=int, required=True)
    ap.add_argument("--key-file")
    ap.add_argument("--no-vid", action="store_true")
    ap.add_argument("--lie", action="store_true")
    ap.add_argument("records", nargs="*")
    args = ap.parse_args()

    key = ""
    if args.key_file:
        try:
            with open(args.key_file) as f:
                key = f.read().strip()
        except OSError:
            key = ""
    now = time.strftime("%Y%m%d%H%M%S", time.gmtime())
    body = b""
    if not args.no_vid:
        info = b"SoftName=vep_unit\tSoftVersion=1.0\t"
        body += record("ID1", "VID", now + "|" + key, "" if key else birth_text(args.vid), info)
    for n, spec in enumerate(args.records):
        cmd, st, arg, data = (spec.split("|", 3) + ["", "", ""])[:4]
        # Fields of ST and ARG are "|"-separated too: "~" stands for "|".
        last = n == len(args.records) - 1
        body += record("IDS%d" % n, cmd, st.replace("~", "|"), arg.replace("~", "|"),
                       unescape(data), lie=args.lie and last)

    conn = http.client.HTTPConnection("127.0.0.1", args.port, timeout=30)
    try:
        conn.request("POST", "/brix/VEPServer", body=body, headers={
            "Accept": "*/*", "Content-Type": "application/x-www-form-urlencoded",
            "Connection": "Keep-Alive"})
        response = conn.getresponse()
        reply = response.read()
    except (http.client.HTTPException, ConnectionError):
        print("<no reply>")
        return 0
    finally:
        conn.close()
    records = parse(reply)
    if not records:
        # An HTTP answer that carries no record (a page, an error).
        print("<http %d>" % response.status)
        return 0
    for cmd, st, arg, data in records:
        status = st.split("|")[0]
        print(cmd, status, arg, escape(data))
        if cmd == "VID" and args.key_file:
            with open(args.key_file, "w") as f:
                f.write(st.split("|")[2] if st.count("|") >= 2 else "")
    return 0


if __name__ == "__main__":
    sys.exit(main())
