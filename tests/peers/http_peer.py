#!/usr/bin/env python3
"""An HTTP server for the station's HTTP client (http.server on 127.0.0.1).

Usage: http_peer.py STOP
Prints "ready PORT" once listening on a free port, then serves until the
file STOP exists or 120 s have passed.

Paths:
  /length    200 with Content-Length, one write
  /close     200 without Content-Length, the body ended by closing
  /chunked   200 chunked, the chunks in separate writes (a chunk-size line
             split in two), an extension and a trailer
  /split     200 with Content-Length 30, the body in three writes a moment
             apart, then bytes past the announced length
  /missing   404 with Content-Length, the body a byte per write after the header
  /broken    500 without Content-Length, the body a byte per write, ended by closing
  /echo      200 echoing the method, the Host line and the request body
  /silent    accepts the request and never answers (until the test ends)
"""
import http.server
import os
import socketserver
import sys
import threading
import time

quit_event = threading.Event()


class Handler(http.server.BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"

    def log_message(self, *args):
        pass

    def send(self, data):
        self.wfile.write(data)
        self.wfile.flush()

    def send_bytewise(self, data):
        for i in range(len(data)):
            time.sleep(0.02)
            self.send(data[i:i + 1])

    def do_HEAD(self):
        self.send_response(200)
        self.send_header("Content-Length", "1000")
        self.end_headers()

    def do_POST(self):
        self.do_GET()

    def do_GET(self):
        path = self.path
        if path == "/length":
            body = b"hello length"
            self.send_response(200)
            self.send_header("Content-Length", str(len(body)))
            self.end_headers()
            self.send(body)
        elif path == "/keep":
            # The number of requests this connection carried, on a kept
            # connection.
            self.served = getattr(self, "served", 0) + 1
            body = b"request %d" % self.served
            self.send_response(200)
            self.send_header("Connection", "Keep-Alive")
            self.send_header("Content-Length", str(len(body)))
            self.end_headers()
            self.send(body)
        elif path == "/close":
            self.close_connection = True
            self.send_response(200)
            self.send_header("Connection", "close")
            self.end_headers()
            self.send(b"first part, ")
            time.sleep(0.2)
            self.send(b"second part")
        elif path == "/chunked":
            self.send_response(200)
            self.send_header("Transfer-Encoding", "chunked")
            self.end_headers()
            self.send(b"5\r\nhello\r\n")
            time.sleep(0.1)
            self.send(b"1")
            time.sleep(0.1)
            self.send(b"0;name=x\r\n, chunked world!\r\n")
            time.sleep(0.1)
            self.send(b"0\r\nX-Trailer: 1\r\n\r\n")
        elif path == "/split":
            self.send_response(200)
            self.send_header("Content-Length", "30")
            self.end_headers()
            for piece in (b"0123456789", b"abcdefghij", b"KLMNOPQRST" + b"EXTRA"):
                self.send(piece)
                time.sleep(0.2)
        elif path == "/missing":
            # The header, then the body a byte per write: a refused answer
            # is read whole, whatever the segments.
            self.send_response(404)
            self.send_header("Content-Length", "12")
            self.end_headers()
            self.send_bytewise(b"no such page")
        elif path == "/broken":
            self.close_connection = True
            self.send_response(500)
            self.send_header("Connection", "close")
            self.end_headers()
            self.send_bytewise(b"server broke")
        elif path == "/echo":
            length = int(self.headers.get("Content-Length", "0"))
            data = self.rfile.read(length) if length else b""
            body = (self.command + "|" + self.headers.get("Host", "") + "|").encode() + data
            if self.headers.get("Content-Length") is None:
                body += b"|no length"
            self.send_response(200)
            self.send_header("Content-Length", str(len(body)))
            self.end_headers()
            self.send(body)
        elif path == "/silent":
            quit_event.wait(120)
        else:
            self.send_error(400)


class Server(socketserver.ThreadingMixIn, http.server.HTTPServer):
    daemon_threads = True
    allow_reuse_address = True


def main():
    server = Server(("127.0.0.1", 0), Handler)
    threading.Thread(target=server.serve_forever, daemon=True).start()
    print("ready %d" % server.server_address[1], flush=True)
    deadline = time.monotonic() + 120
    while not os.path.exists(sys.argv[1]) and time.monotonic() < deadline:
        time.sleep(0.05)
    quit_event.set()
    server.shutdown()


if __name__ == "__main__":
    main()
