"""The line a paging peer listens on: a TCP port on 127.0.0.1 or a serial
device (one end of a socat pty pair, already raw). Shared by the ESPA
paging system, the TAP service and the UCP message centre of this folder."""
import os
import select
import socket
import sys

# Seconds of silence that end a session (PAGING_PEER_IDLE: a line that
# several calls reach in turn stays quiet while the modem hangs up and dials).
TIMEOUT = int(os.environ.get("PAGING_PEER_IDLE", "20"))


def out(text):
    sys.stdout.write(text + "\n")
    sys.stdout.flush()


class Line:
    """recv(n) -> bytes (b"" at the end), send(bytes), close()."""

    def __init__(self, where, kind):
        self.kind = kind
        self.conn = None
        self.srv = None
        self.fd = None
        if kind == "tcp":
            self.srv = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
            self.srv.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
            self.srv.bind(("127.0.0.1", int(where)))
            self.srv.listen(4)
            self.srv.settimeout(TIMEOUT)
            out("ready %d" % self.srv.getsockname()[1])
        else:
            self.fd = os.open(where, os.O_RDWR | os.O_NOCTTY)
            out("ready 1")

    def accept(self):
        """Waits for the next session; False when none came."""
        if self.kind != "tcp":
            return True
        try:
            self.conn, _ = self.srv.accept()
        except socket.timeout:
            return False
        self.conn.settimeout(TIMEOUT)
        out("connection")
        return True

    def recv(self, timeout=TIMEOUT):
        """Bytes received; None after timeout seconds of silence; b"" at the end."""
        if self.kind == "tcp":
            self.conn.settimeout(timeout)
            try:
                return self.conn.recv(4096)
            except socket.timeout:
                return None
        ready, _, _ = select.select([self.fd], [], [], timeout)
        if not ready:
            return None
        return os.read(self.fd, 4096)

    def send(self, data):
        if self.kind == "tcp":
            self.conn.sendall(data)
        else:
            os.write(self.fd, data)

    def end_session(self):
        if self.conn is not None:
            self.conn.close()
            self.conn = None
            out("closed")


class Answers:
    """A comma-separated list of answers used in order; the last repeats."""

    def __init__(self, text, default):
        self.list = text.split(",") if text else [default]
        self.n = 0

    def next(self):
        kind = self.list[min(self.n, len(self.list) - 1)]
        self.n += 1
        return kind
