#!/usr/bin/env python3
"""A data centre that takes record-table uploads over the VEP exchange (stdlib only).

Usage: vca_data_centre.py --port PORT --identity CODE --log FILE [--cut N]

Listens on 127.0.0.1:PORT for a station's VEP customer posting to
/brix/VEPServer. Each request's records are answered as a centre does:
  VID       status 1, with the time and a session key;
  VCANew    status 1, ARG the table's identity CODE (a VCI code) and "|";
  VCAData   status 1, ARG as the request's (identity | schema key |);
  VCACancel status 1, ARG as the request's;
  anything else status 2.
Each reply record carries the request record's ID. With --cut N the N-th
request holding a VCAData record (from 1) gets no answer: the connection is
closed half-way, after part of the reply's header.

The centre keeps connections alive ("Connection: Keep-Alive"). FILE gets
"request C N" for the N-th request of the C-th connection, one line per
VCAData record: "upload N cut|ok LINES FIRST LAST",
LINES the number of record lines of its "[VCAD]" block and FIRST and LAST
the first field (the record's time) of its first and last record lines;
and "new ARG" for each VCANew.
"""
import argparse
import base64
import http.server
import re
import sys
import time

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
        out.append((attrs, data))


def record(rid, cmd, st="", arg="", data=b""):
    tag = '\r<VEP CMD="%s" ID="%s"' % (cmd, rid)
    if st:
        tag += ' ST="%s"' % st
    if arg:
        tag += ' ARG="%s"' % arg
    coded = base64.b64encode(data) if data else b""
    if coded:
        tag += ' DATA="%d|B|"' % len(coded)
    return tag.encode("latin-1") + b"/>" + coded


def record_lines(data):
    """The record lines of an upload's [VCAD] block."""
    text = data.decode("latin-1")
    at = text.find("[VCAD]")
    if at < 0:
        return []
    lines = text[at:].split("\r")[1:]
    return [line for line in lines if line.strip("\n")]


class Centre(http.server.BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"
    uploads = 0
    connections = 0
    args = None

    def setup(self):
        super().setup()
        Centre.connections += 1
        self.connection_number = Centre.connections
        self.served = 0

    def log_message(self, *_):
        pass

    def note(self, text):
        with open(self.args.log, "a") as f:
            f.write(text + "\n")

    def do_POST(self):
        length = int(self.headers.get("Content-Length", "0"))
        body = self.rfile.read(length)
        self.served += 1
        self.note("request %d %d" % (self.connection_number, self.served))
        reply = b""
        now = time.strftime("%Y%m%d%H%M%S", time.gmtime())
        cut = False
        for attrs, data in parse(body):
            cmd, rid, arg = attrs.get("CMD", ""), attrs.get("ID", ""), attrs.get("ARG", "")
            if cmd == "VID":
                reply += record(rid, "VID", "1|%s|KEY%d" % (now, Centre.uploads + 1))
            elif cmd == "VCANew":
                self.note("new " + arg)
                reply += record(rid, cmd, "1|", self.args.identity + "|")
            elif cmd == "VCAData":
                Centre.uploads += 1
                lines = record_lines(data)
                cut = Centre.uploads == self.args.cut
                first = lines[0].split("\t")[0] if lines else "-"
                last = lines[-1].split("\t")[0] if lines else "-"
                self.note("upload %d %s %d %s %s" % (Centre.uploads, "cut" if cut else "ok",
                                                     len(lines), first, last))
                reply += record(rid, cmd, "1|", arg)
            elif cmd == "VCACancel":
                reply += record(rid, cmd, "1|", arg)
            else:
                reply += record(rid, cmd, "2|")
        if cut:
            # Half an answer, then the connection goes.
            self.wfile.write(b"HTTP/1.1 200 OK\r\nContent-Len")
            self.wfile.flush()
            self.close_connection = True
            return
        self.send_response(200)
        self.send_header("Connection", "Keep-Alive")
        self.send_header("Content-Type", "text/html")
        self.send_header("Content-Length", str(len(reply)))
        self.end_headers()
        self.wfile.write(reply)


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--port", type=int, required=True)
    ap.add_argument("--identity", required=True)
    ap.add_argument("--log", required=True)
    ap.add_argument("--cut", type=int, default=0)
    Centre.args = ap.parse_args()
    open(Centre.args.log, "w").close()
    server = http.server.HTTPServer(("127.0.0.1", Centre.args.port), Centre)
    print("listening", flush=True)
    server.serve_forever()
    return 0


if __name__ == "__main__":
    sys.exit(main())
