#!/usr/bin/env python3
"""Builds the compiled-in built-in file table from data/files/.

Every file data/files/<id>-<name>.<ext> is one built-in file. Its id is the
1-based offset of its 32-bit length word in the file block, so the file with
its length word takes the block bytes id-1 .. id+3+length-1. The generator
emits a table sorted by id (id, length, offset of the bytes in one array);
the gaps between files (files this program does not carry) are not stored.

Also emits the picture table (data/files/image_table.tsv: entry, file id,
type word; 574 entries, missing ones empty), the four bitmap fonts and the six
cursors of the display terminals (tools/gen_terminal_bitmaps.py).

Fails (exit status 1) when a file would run into the next file or past the
block, when an id appears twice, when a file is empty, when a picture-table
entry names a file that is not there, or when a constant of
kernel/lib/file_ids.h names a missing file.
"""

import argparse
import os
import re
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import gen_terminal_bitmaps  # noqa: E402

BLOCK_SIZE = 4203039
IMAGE_TABLE_SIZE = 574
NAME_RE = re.compile(r"^(\d+)-[A-Za-z0-9_.+-]+\.[A-Za-z0-9]+$")


def fail(errors):
    for e in errors:
        print("gen_files: " + e, file=sys.stderr)
    sys.exit(1)


def read_files(folder, errors):
    files = {}
    for name in sorted(os.listdir(folder)):
        path = os.path.join(folder, name)
        if not os.path.isfile(path):
            continue
        m = NAME_RE.match(name)
        if not m:
            continue
        ident = int(m.group(1))
        with open(path, "rb") as f:
            data = f.read()
        if ident in files:
            errors.append("id %d twice: %s and %s" % (ident, files[ident][0], name))
            continue
        if not data:
            errors.append("%s is empty" % name)
            continue
        files[ident] = (name, data)
    ids = sorted(files)
    for i, ident in enumerate(ids):
        name, data = files[ident]
        end = ident - 1 + 4 + len(data)  # first block offset after the file
        if ident < 1:
            errors.append("%s: id 0 is no file" % name)
        if end > BLOCK_SIZE:
            errors.append("%s: runs past the block (%d > %d)" % (name, end, BLOCK_SIZE))
        if i + 1 < len(ids) and end > ids[i + 1] - 1:
            errors.append("%s (%d bytes) runs %d bytes into file %d" %
                          (name, len(data), end - (ids[i + 1] - 1), ids[i + 1]))
    return files


def read_image_table(path, files, errors):
    table = [(0, 0)] * (IMAGE_TABLE_SIZE + 1)
    if not os.path.exists(path):
        return table
    with open(path, encoding="utf-8") as f:
        for number, line in enumerate(f, 1):
            line = line.strip()
            if not line or line.startswith("#") or line.startswith("entry"):
                continue
            cells = line.split("\t")
            try:
                n, ident, kind = int(cells[0]), int(cells[1]), int(cells[2], 0)
            except (ValueError, IndexError):
                errors.append("image_table.tsv:%d: want entry, file id, type word" % number)
                continue
            if not 1 <= n <= IMAGE_TABLE_SIZE:
                errors.append("image_table.tsv:%d: entry %d outside 1..%d" % (number, n, IMAGE_TABLE_SIZE))
            elif table[n] != (0, 0):
                errors.append("image_table.tsv:%d: entry %d twice" % (number, n))
            elif ident not in files:
                errors.append("image_table.tsv:%d: no file %d" % (number, ident))
            else:
                table[n] = (ident, kind)
    return table


def check_named_ids(header, files, errors):
    if not header or not os.path.exists(header):
        return
    with open(header, encoding="utf-8") as f:
        for m in re.finditer(r"constexpr\s+uint32_t\s+(\w+)\s*=\s*(\d+)\s*;", f.read()):
            if int(m.group(2)) not in files:
                errors.append("file_ids.h: %s = %s has no file" % (m.group(1), m.group(2)))


def c_bytes(data, indent="  "):
    out = []
    for i in range(0, len(data), 24):
        out.append(indent + ",".join(str(b) for b in data[i:i + 24]) + ",")
    return "\n".join(out)


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--files", required=True, help="data/files folder")
    ap.add_argument("--ids-header", help="kernel/lib/file_ids.h, checked against the files")
    ap.add_argument("--fonts", required=True, help="folder of the console fonts")
    ap.add_argument("--out", required=True)
    args = ap.parse_args()

    errors = []
    files = read_files(args.files, errors)
    table = read_image_table(os.path.join(args.files, "image_table.tsv"), files, errors)
    check_named_ids(args.ids_header, files, errors)
    try:
        fonts = gen_terminal_bitmaps.font_records(args.fonts)
        cursors = gen_terminal_bitmaps.cursor_records()
    except (OSError, ValueError) as e:
        errors.append(str(e))
    if errors:
        fail(errors)

    blob = bytearray()
    entries = []
    for ident in sorted(files):
        data = files[ident][1]
        entries.append((ident, len(data), len(blob), files[ident][0]))
        blob += data
    font_offsets = []
    for rec in fonts:
        font_offsets.append((len(blob), len(rec)))
        blob += rec
    cursor_offsets = []
    for rec in cursors:
        cursor_offsets.append((len(blob), len(rec)))
        blob += rec

    lines = [
        "// Generated by tools/gen_files.py from data/files/; do not edit.",
        '#include "kernel/lib/embedded_files_data.h"',
        "",
        "namespace embedded_data {",
        "",
        "alignas(8) const uint8_t kBytes[] = {",
        c_bytes(blob),
        "};",
        "",
        "const FileEntry kFiles[] = {",
    ]
    for ident, length, offset, name in entries:
        lines.append("  {%d, %d, %d},  // %s" % (ident, length, offset, name))
    lines += [
        "};",
        "const size_t kFileCount = %d;" % len(entries),
        "",
        "const ImageRow kImageTable[kImageRows] = {",
    ]
    for n in range(1, IMAGE_TABLE_SIZE + 1):
        lines.append("  {%d, 0x%X}," % table[n])
    lines += [
        "};",
        "",
        "const Record kFonts[kFontRecords] = {",
    ]
    lines += ["  {%d, %d}," % o for o in font_offsets]
    lines += ["};", "", "const Record kCursors[kCursorRecords] = {"]
    lines += ["  {%d, %d}," % o for o in cursor_offsets]
    lines += ["};", "", "}  // namespace embedded_data", ""]

    tmp = args.out + ".tmp"
    with open(tmp, "w", encoding="ascii") as f:
        f.write("\n".join(lines))
    os.replace(tmp, args.out)


if __name__ == "__main__":
    main()
