#!/usr/bin/env python3
"""Counts the code that reaches the request in flight outside the HTTP server.

A page writer (page, section, tab, grid, sprite, actor, JSON answer) is
handed the request it reads and the answer it writes, as arguments; the
record of the request in flight (CurrentPageBuffer, SetCurrentPageBuffer)
belongs to the dispatcher in web/server alone. Every call of either outside
web/server (tests included) is counted, and the check fails when there are
more than ALLOWED: code still being moved to explicit arguments is listed,
and ALLOWED only ever goes down.

Usage: check_page_buffer.py [TOP]     (default: the folder above scripts/)
       check_page_buffer.py --self-test
Exit status 0 within the allowance; otherwise 1, with one line per call.
"""

import os
import re
import sys

# Calls outside web/server: tests, benches and fuzz targets that play the
# dispatcher (a request in flight while another answer is written).
# No page writer reaches it any more.
ALLOWED = 22

CALL = re.compile(r"\b(?:Set)?CurrentPageBuffer\s*\(")
# The declaration and the definition are not calls.
DECLARATION = re.compile(r"^\s*(?:THTMLBuffer\s*\*|void)\s+(?:Set)?CurrentPageBuffer\s*\(")
OWNER = "web/server/"
SKIPPED_DIRS = {"build", ".git", "node_modules"}


def calls_in(text):
    """Line numbers of the calls in one file's text."""
    lines = []
    for n, line in enumerate(text.splitlines(), 1):
        code = line.split("//", 1)[0]
        if DECLARATION.match(code):
            continue
        lines.extend([n] * len(CALL.findall(code)))
    return lines


def scan(top):
    found = []
    for root, dirs, files in os.walk(top):
        dirs[:] = sorted(d for d in dirs if d not in SKIPPED_DIRS)
        rel_root = os.path.relpath(root, top).replace(os.sep, "/")
        for name in sorted(files):
            if not name.endswith((".cpp", ".h")):
                continue
            rel = name if rel_root == "." else rel_root + "/" + name
            if rel.startswith(OWNER):
                continue
            with open(os.path.join(root, name), encoding="latin-1") as f:
                for n in calls_in(f.read()):
                    found.append(f"{rel}:{n}")
    return found


def self_test():
    cases = [
        ("THTMLBuffer* CurrentPageBuffer();", 0),
        ("void SetCurrentPageBuffer(THTMLBuffer* page);", 0),
        ("  THTMLBuffer* page = CurrentPageBuffer();", 1),
        ("  SetCurrentPageBuffer(&page); x = CurrentPageBuffer ();", 2),
        ("  // CurrentPageBuffer() in a comment", 0),
        ("  MyCurrentPageBuffer();", 0),
    ]
    bad = [(t, want, len(calls_in(t))) for t, want in cases if len(calls_in(t)) != want]
    for text, want, got in bad:
        print(f"self-test: {text!r}: {got} calls, expected {want}")
    return 1 if bad else 0


def main(argv):
    if len(argv) > 1 and argv[1] == "--self-test":
        return self_test()
    top = argv[1] if len(argv) > 1 else os.path.join(os.path.dirname(__file__), "..")
    found = scan(top)
    if len(found) > ALLOWED:
        for where in found:
            print(f"{where}: the request in flight reached outside web/server")
        print(f"check_page_buffer: {len(found)} calls outside web/server, {ALLOWED} allowed")
        return 1
    if len(found) < ALLOWED:
        print(f"check_page_buffer: {len(found)} calls left; lower ALLOWED to {len(found)}")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
