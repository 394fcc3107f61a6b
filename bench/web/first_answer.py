#!/usr/bin/env python3
"""Start-to-first-answer of a server program, side by side with another.

    first_answer.py PORT PATH -- COMMAND...

Starts COMMAND, then asks http://127.0.0.1:PORT/PATH every millisecond (a
raw socket: no client program to start each time) until a 200 answer comes,
prints the milliseconds from the start and the milliseconds until the port
first took a connection ("<first-200> <listening>"), then kills the program
and its process group. Gives up after 10 s ("timeout").
"""
import os
import signal
import socket
import subprocess
import sys
import time


def ask(port, path):
    """'200', 'other' (an answer, not 200) or None (no listener yet)."""
    try:
        s = socket.create_connection(("127.0.0.1", port), timeout=2)
    except OSError:
        return None
    try:
        s.sendall(f"GET {path} HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n\r\n".encode())
        got = s.recv(64)
        return "200" if got.startswith(b"HTTP/1.1 200") else "other"
    except OSError:
        return "other"
    finally:
        s.close()


def main():
    port, path = int(sys.argv[1]), sys.argv[2]
    command = sys.argv[sys.argv.index("--") + 1:]
    start = time.monotonic()
    proc = subprocess.Popen(command, stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                            stderr=subprocess.DEVNULL, start_new_session=True)
    listening = None
    result = "timeout"
    try:
        while time.monotonic() - start < 10:
            got = ask(port, path)
            now = (time.monotonic() - start) * 1000
            if got is not None and listening is None:
                listening = now
            if got == "200":
                result = f"{now:.1f} {listening:.1f}"
                break
            time.sleep(0.001)
    finally:
        try:
            os.killpg(proc.pid, signal.SIGKILL)
        except ProcessLookupError:
            pass
        proc.wait()
    print(result)


main()
