#!/usr/bin/env python3
"""A cellular router's web API for tests (log-in, SMS outbox, log-out), on
127.0.0.1 with Python's http.server, HTTP/1.1 with kept-alive connections.

Usage: router_api.py PORT USER PASSWORD [MODES]
PORT 0 takes a free port. MODES, comma-separated:
  split        every answer's body goes in a second piece, after a pause
  refuse       the outbox answers 400 {"code":400,"status":"fail"}
  nologout     the log-out answers 401
  big          the log-in answer announces a body of 10 MB
  keep         a log-out does not end the stub (for a series of messages)
A log-in with another user or password answers 401 {"code":401,"status":
"fail"}. Prints "ready PORT"; for each request "GET <path>" with the
password shown as given; for each message taken "SMS: <recipient>|<text>";
"end" once a log-out was answered (unless keep) or after 20 s without a
request."""
import json
import sys
import time
import urllib.parse
from http.server import BaseHTTPRequestHandler, HTTPServer

TOKEN = 'tok"en\\1'


def out(text):
    sys.stdout.write(text + "\n")
    sys.stdout.flush()


class Handler(BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"
    timeout = 20

    def log_message(self, *args):
        pass

    def answer(self, status, document, announced=None):
        body = json.dumps(document).encode()
        self.send_response(status)
        self.send_header("Content-Type", "application/json")
        self.send_header("Content-Length", str(announced if announced else len(body)))
        self.end_headers()
        if "split" in self.server.modes:
            self.wfile.flush()
            time.sleep(0.3)
        if announced is None:
            self.wfile.write(body)
        self.wfile.flush()

    def do_GET(self):
        out("GET " + self.path)
        url = urllib.parse.urlsplit(self.path)
        query = urllib.parse.parse_qs(url.query)
        modes = self.server.modes
        if url.path == "/api/login":
            if "big" in modes:
                self.answer(200, {}, announced=10 * 1024 * 1024)
                self.server.done = True
                return
            if query.get("username") == [self.server.user] and query.get("password") == [self.server.password]:
                self.answer(200, {"code": 200, "status": "success",
                                  "result": {"token": TOKEN, "timestamp": "2026-12-16T21:00:00"}})
            else:
                self.answer(401, {"code": 401, "status": "fail"})
                self.server.done = True
            return
        if query.get("token") != [TOKEN]:
            self.answer(401, {"code": 401, "status": "fail"})
            return
        if url.path == "/api/sms/outbox":
            if query.get("method") != ["POST"] or "data" not in query:
                self.answer(400, {"code": 400, "status": "fail"})
                return
            data = json.loads(query["data"][0])
            out("SMS: %s|%s" % ("+".join(data["recipients"]), data["message"]))
            if "refuse" in modes:
                self.answer(400, {"code": 400, "status": "fail"})
            else:
                self.answer(200, {"code": 200, "status": "success", "result": {"id": 7}})
            return
        if url.path == "/api/logout":
            if "nologout" in modes:
                self.answer(401, {"code": 401, "status": "fail"})
            else:
                self.answer(200, {"code": 200, "status": "success"})
            if "keep" not in modes:
                self.server.done = True
            return
        self.answer(404, {"code": 404, "status": "fail"})


class Server(HTTPServer):
    def handle_timeout(self):
        self.done = True


def main():
    server = Server(("127.0.0.1", int(sys.argv[1])), Handler)
    server.user = sys.argv[2]
    server.password = sys.argv[3]
    server.modes = sys.argv[4].split(",") if len(sys.argv) > 4 else []
    server.done = False
    server.timeout = 20
    out("ready %d" % server.server_address[1])
    start = time.time()
    while not server.done and time.time() - start < 60:
        server.handle_request()
        if server.done:
            break
    out("end")


if __name__ == "__main__":
    main()
