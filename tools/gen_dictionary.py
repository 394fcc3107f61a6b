#!/usr/bin/env python3
"""Builds the compiled-in text dictionary block from data/dictionary/*.tsv.

Each table row is: id, then the texts fr, en, de, it, es, ca (UTF-8, tab
separated; missing trailing columns are empty). The block is laid out so that
an entry starts at byte offset id - 1: one counted text (length byte 0..254,
Windows-1252 bytes) per column up to the last non-empty one, then the end
byte 255 unless all six columns are present. Bytes outside entries are 255,
so an unknown id reads as an empty text.

A table line "#open-end<TAB>id" lets the entry of that id leave out its end
byte when it exactly fills the space before the next id (a first text only,
read as a name; a lookup in another language then reads past it).

Fails (exit status 1) when an entry would run into the next id or past the
block, when one id has two different texts (in one table or across tables),
when a text cannot be written in Windows-1252 or passes 254 bytes, or when an
entry has no French text (French is the fall-back and the property name).

Writes a C++ source defining DictionaryBlock() and, with --ids-out, a source
defining DictionaryEntryIds() (the sorted ids placed) for the tests.
"""

import argparse
import os
import sys

BLOCK_SIZE = 427640
COLUMNS = ("fr", "en", "de", "it", "es", "ca")
END = 255


class Row:
    def __init__(self, ident, texts, origin):
        self.id = ident
        self.texts = texts
        self.origin = origin


def fail(errors):
    for e in errors:
        print("gen_dictionary: " + e, file=sys.stderr)
    sys.exit(1)


def read_table(path, errors, open_end):
    rows = []
    with open(path, encoding="utf-8", newline="") as f:
        lines = f.read().split("\n")
    header_seen = False
    for number, line in enumerate(lines, 1):
        line = line.rstrip("\r")
        if line.startswith("#open-end\t"):
            try:
                open_end.add(int(line.split("\t")[1]))
            except ValueError:
                errors.append("%s:%d: bad #open-end line" % (path, number))
            continue
        if not line or line.startswith("#"):
            continue
        cells = line.split("\t")
        if not header_seen:
            header_seen = True
            if cells[0] == "id":
                if tuple(cells[1:]) != COLUMNS:
                    errors.append("%s:%d: header must be id, %s" % (path, number, ", ".join(COLUMNS)))
                continue
        origin = "%s:%d" % (os.path.basename(path), number)
        if len(cells) > 1 + len(COLUMNS):
            errors.append("%s: more than %d columns" % (origin, 1 + len(COLUMNS)))
            continue
        try:
            ident = int(cells[0])
        except ValueError:
            errors.append("%s: bad id %r" % (origin, cells[0]))
            continue
        if not 1 <= ident < BLOCK_SIZE:
            errors.append("%s: id %d outside 1..%d" % (origin, ident, BLOCK_SIZE - 1))
            continue
        texts = cells[1:] + [""] * (1 + len(COLUMNS) - len(cells))
        rows.append(Row(ident, texts, origin))
    return rows


def encode_entry(row, errors):
    encoded = []
    for column, text in zip(COLUMNS, row.texts):
        try:
            data = text.encode("cp1252")
        except UnicodeEncodeError as e:
            errors.append("%s: id %d %s: %r is not Windows-1252" % (row.origin, row.id, column, text[e.start:e.end]))
            return None
        if len(data) > 254:
            errors.append("%s: id %d %s: text of %d bytes (254 at most)" % (row.origin, row.id, column, len(data)))
            return None
        encoded.append(data)
    if not encoded[0]:
        errors.append("%s: id %d has no French text" % (row.origin, row.id))
        return None
    while encoded and not encoded[-1]:
        encoded.pop()
    out = bytearray()
    for data in encoded:
        out.append(len(data))
        out += data
    ended = len(encoded) < len(COLUMNS)
    if ended:
        out.append(END)
    return bytes(out), ended


def merge(tables, errors):
    by_id = {}
    for rows in tables:
        for row in rows:
            other = by_id.get(row.id)
            if other is None:
                by_id[row.id] = row
            elif other.texts != row.texts:
                errors.append("id %d has two different texts: %s %r and %s %r"
                              % (row.id, other.origin, other.texts, row.origin, row.texts))
    return by_id


def layout(by_id, errors, open_end):
    block = bytearray([END]) * BLOCK_SIZE
    ids = sorted(by_id)
    for i, ident in enumerate(ids):
        row = by_id[ident]
        encoded = encode_entry(row, errors)
        if encoded is None:
            continue
        entry, ended = encoded
        start = ident - 1
        limit = ids[i + 1] - 1 if i + 1 < len(ids) else BLOCK_SIZE
        if ident in open_end and ended and start + len(entry) - 1 == limit:
            entry = entry[:-1]
        if start + len(entry) > limit:
            what = "id %d" % ids[i + 1] if i + 1 < len(ids) else "the end of the block"
            errors.append("%s: entry %d (%d bytes) runs into %s" % (row.origin, ident, len(entry), what))
            continue
        block[start:start + len(entry)] = entry
    return block, ids


def c_literal_lines(data, width=76):
    """The bytes as adjacent string literals; 3-digit octal escapes so that no
    escape can swallow a following digit, and no '?' pairs (trigraphs)."""
    lines = []
    line = []
    size = 0
    for b in data:
        if 0x20 <= b < 0x7F and b not in (0x22, 0x5C, 0x3F):
            piece = chr(b)
        else:
            piece = "\\%03o" % b
        line.append(piece)
        size += len(piece)
        if size >= width:
            lines.append('"' + "".join(line) + '"')
            line = []
            size = 0
    if line:
        lines.append('"' + "".join(line) + '"')
    return lines


def write_file(path, text):
    tmp = path + ".tmp"
    with open(tmp, "w", encoding="ascii", newline="\n") as f:
        f.write(text)
    os.replace(tmp, path)


def block_source(block):
    out = ["// Generated by tools/gen_dictionary.py from data/dictionary/*.tsv. Do not edit.",
           '#include "kernel/lib/dictionary.h"',
           "",
           "namespace {",
           "// One string literal compiles fast; the terminating NUL is not part of the block.",
           "const unsigned char kBlock[%d] =" % (len(block) + 1)]
    out += c_literal_lines(block)
    out[-1] += ";"
    out += ["}  // namespace",
            "",
            "std::span<const uint8_t> DictionaryBlock() { return {kBlock, %d}; }" % len(block),
            ""]
    return "\n".join(out)


def ids_source(ids):
    out = ["// Generated by tools/gen_dictionary.py: ids of the dictionary entries. Do not edit.",
           "#include <cstdint>",
           "#include <span>",
           "",
           "namespace {",
           "const uint32_t kIds[] = {"]
    for i in range(0, len(ids), 10):
        out.append("    " + ", ".join(str(x) for x in ids[i:i + 10]) + ",")
    out += ["};",
            "}  // namespace",
            "",
            "std::span<const uint32_t> DictionaryEntryIds() { return kIds; }",
            ""]
    return "\n".join(out)


def self_test():
    """Runs the generator's checks on small tables; exit status 0 when all hold."""
    import tempfile

    header = "id\t" + "\t".join(COLUMNS) + "\n"

    def run(*tables):
        with tempfile.TemporaryDirectory() as tmp:
            paths = []
            for n, body in enumerate(tables):
                path = os.path.join(tmp, "t%d.tsv" % n)
                with open(path, "w", encoding="utf-8") as f:
                    f.write(header + body)
                paths.append(path)
            errors = []
            open_end = set()
            by_id = merge([read_table(p, errors, open_end) for p in paths], errors)
            block, _ = layout(by_id, errors, open_end)
            return block, errors

    failures = []

    def expect(name, ok):
        if not ok:
            failures.append(name)

    block, errors = run("1\tFrancais\tEnglish\n19\tMai\t\t\tMaggio\n")
    expect("layout", not errors and block[0:18] == b"\x08Francais\x07English\xff" and
           block[18:32] == b"\x03Mai\x00\x00\x06Maggio\xff" and block[32] == END)
    block, errors = run("1\t" + "\t".join("abcdef") + "\n")
    expect("six columns have no end byte", not errors and block[12] == END and block[11] == ord("f"))
    _, errors = run("1\tabcdef\n8\tx\n")
    expect("entry running into the next id", any("runs into id 8" in e for e in errors))
    _, errors = run("1\tabcdef\n9\tx\n")
    expect("entry ending right before the next id", not errors)
    _, errors = run("427630\tabcdefghijk\n")
    expect("entry running past the block", any("end of the block" in e for e in errors))
    _, errors = run("5\tOui\tYes\n", "5\tOui\tYeah\n")
    expect("two texts for one id across tables", any("two different texts" in e for e in errors))
    _, errors = run("5\tOui\tYes\n", "5\tOui\tYes\n")
    expect("the same text twice is allowed", not errors)
    _, errors = run("5\t\u20ac\u0153\n20\tx\u2603\n")
    expect("only Windows-1252", len(errors) == 1 and "id 20" in errors[0])
    _, errors = run("5\t\tYes\n")
    expect("French required", any("no French text" in e for e in errors))
    _, errors = run("5\t" + "x" * 255 + "\n")
    expect("254 bytes at most", any("254 at most" in e for e in errors))
    _, errors = run("0\tx\n427640\ty\nabc\tz\n")
    expect("bad ids", len(errors) == 3)
    block, errors = run("#open-end\t5\n5\tName\n10\tNext\n")
    expect("open-ended name", not errors and block[4:11] == b"\x04Name\x04N")
    _, errors = run("5\tName\n10\tNext\n")
    expect("no end byte only when allowed", any("runs into id 10" in e for e in errors))
    for name in failures:
        print("gen_dictionary self-test failed: " + name, file=sys.stderr)
    return 1 if failures else 0


def main():
    if sys.argv[1:] == ["--self-test"]:
        return self_test()
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--out", required=True, help="generated C++ source of the block")
    parser.add_argument("--ids-out", help="generated C++ source of the entry ids")
    parser.add_argument("tables", nargs="+")
    args = parser.parse_args()

    errors = []
    open_end = set()
    tables = [read_table(path, errors, open_end) for path in sorted(args.tables)]
    by_id = merge(tables, errors)
    block, ids = layout(by_id, errors, open_end)
    if errors:
        fail(errors)
    write_file(args.out, block_source(block))
    if args.ids_out:
        write_file(args.ids_out, ids_source(ids))
    return 0


if __name__ == "__main__":
    sys.exit(main())
