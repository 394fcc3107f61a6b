#!/usr/bin/env python3
"""Bitmap fonts and cursors of the display terminals (python3 stdlib only).

Font record (little-endian):
  u16  total length of the record, this word included
  u8   name length n (at most 31), then n name characters
  u8   cell width, u8 cell height (pixels)
  for each character code 32..255 (Windows-1252), in order:
    u8 width w in columns (0: the font has no glyph for that code), then
    w columns of ceil(height / 8) bytes each, left to right; in a column the
    first byte holds rows 0..7 (bit 0 = top row), the next rows 8..15 ...
  zero bytes up to the record length.
The glyphs are rendered at build time from the Terminus console fonts
(console-setup-linux, SIL Open Font License): each glyph is trimmed to its
inked columns and followed by one blank column, so the text is proportional.

Cursor record: u32 data length, then the data:
  u8 width, u8 height, u8 hot-spot x, u8 hot-spot y, then the pixels row by
  row, two per byte (high nibble first, each row starts on a byte), as
  indices: 0 transparent, 1 black, 2 white, 3 grey, 4 blue, 5 light blue;
  zero bytes up to the data length.
"""

import gzip
import os
import struct

# (number, name, console font, record size, characters)
FONTS = (
    (1, "Font de base", "Lat15-Terminus14.psf.gz", 3819, None),
    (2, "Arial12", "Lat15-Terminus12x6.psf.gz", 4392, None),
    (3, "Arial22", "Lat15-Terminus22x11.psf.gz", 11253, None),
    (4, "Symbol18", "Uni3-Terminus18x10.psf.gz", 1292,
     # Codes 32.. of the symbol font: arrows, marks, shapes and units.
     "\u2190\u2191\u2192\u2193\u2194\u2195\u25b2\u25bc\u221a\u2022\u25cf\u25a0"
     "\u2666\u00b0\u00b1\u2264\u2265\u2260\u221e\u2248\u00b5\u03a9\u20ac\u263c"
     "\u2302\u2660\u2663\u2640\u2642\u263a\u2591\u2592\u2588\u2261\u00d7\u00f7"),
)

CURSOR_SIZES = (459, 459, 443, 443, 103, 779)


def _read_psf(path):
    with gzip.open(path, "rb") as f:
        d = f.read()
    glyphs = {}
    if d[:4] == b"\x72\xb5\x4a\x86":
        _magic, _ver, hs, flags, n, cs, h, w = struct.unpack_from("<8I", d)
        row_bytes = (w + 7) // 8
        table = d[hs + n * cs:]
        pos = 0
        for g in range(n):
            bitmap = d[hs + g * cs:hs + (g + 1) * cs]
            if not flags & 1:
                glyphs[g] = bitmap
                continue
            end = table.index(0xFF, pos)
            seq = table[pos:end].split(b"\xfe")[0]
            pos = end + 1
            for ch in seq.decode("utf-8"):
                glyphs.setdefault(ord(ch), bitmap)
    elif d[:2] == b"\x36\x04":
        mode, h = d[2], d[3]
        w, row_bytes = 8, 1
        n = 512 if mode & 1 else 256
        table = d[4 + n * h:]
        for g in range(n):
            bitmap = d[4 + g * h:4 + (g + 1) * h]
            if not mode & 2:
                glyphs[g] = bitmap
                continue
        if mode & 2:
            pos = 0
            for g in range(n):
                while True:
                    (u,) = struct.unpack_from("<H", table, pos)
                    pos += 2
                    if u == 0xFFFF:
                        break
                    if u != 0xFFFE:
                        glyphs.setdefault(u, d[4 + g * h:4 + (g + 1) * h])
    else:
        raise ValueError("%s: not a PSF font" % path)
    return w, h, row_bytes, glyphs


def _columns(bitmap, w, h, row_bytes):
    """Column bit sets (bit r = row r inked) of a glyph."""
    cols = []
    for x in range(w):
        bits = 0
        for y in range(h):
            if bitmap[y * row_bytes + x // 8] & (0x80 >> (x % 8)):
                bits |= 1 << y
        cols.append(bits)
    return cols


def _font_record(name, path, size, chars):
    w, h, row_bytes, glyphs = _read_psf(path)
    col_bytes = (h + 7) // 8
    body = bytearray()
    for code in range(32, 256):
        if chars is not None:
            k = code - 32
            cp = ord(chars[k]) if k < len(chars) else None
        else:
            cp = ord(bytes([code]).decode("cp1252", errors="replace"))
            if cp == 0xFFFD:
                cp = None
        bitmap = glyphs.get(cp) if cp is not None else None
        if bitmap is None:
            body.append(0)
            continue
        cols = _columns(bitmap, w, h, row_bytes)
        inked = [i for i, c in enumerate(cols) if c]
        if cp == 0x20 or not inked:
            cols = [0] * max(2, w // 2)
        else:
            cols = cols[inked[0]:inked[-1] + 1] + [0]
        body.append(len(cols))
        for c in cols:
            body += c.to_bytes(col_bytes, "little")
    rec = bytearray(struct.pack("<H", size))
    rec.append(len(name))
    rec += name.encode("cp1252")
    rec += bytes((w, h))
    rec += body
    if len(rec) > size:
        raise ValueError("font %r takes %d bytes, more than %d" % (name, len(rec), size))
    rec += bytes(size - len(rec))
    return bytes(rec)


def font_records(font_dir):
    out = []
    for _n, name, file, size, chars in FONTS:
        path = os.path.join(font_dir, file)
        if not os.path.exists(path):
            raise OSError("console font %s missing (Debian package console-setup-linux)" % path)
        out.append(_font_record(name, path, size, chars))
    return out


# Cursors: '.' transparent, 'K' black, 'W' white, 'g' grey, 'B' blue, 'b' light blue.
_PIX = {".": 0, "K": 1, "W": 2, "g": 3, "B": 4, "b": 5}

_ARROW = """
K...............
KK..............
KWK.............
KWWK............
KWWWK...........
KWWWWK..........
KWWWWWK.........
KWWWWWWK........
KWWWWWWWK.......
KWWWWWWWWK......
KWWWWWWWWWK.....
KWWWWWWWWWWK....
KWWWWWWKKKKKK...
KWWWKWWK........
KWWK.KWWK.......
KWK..KWWK.......
KK....KWWK......
K.....KWWK......
.......KWWK.....
.......KWWK.....
........KK......
"""

_HAND = """
.....KK.........
....KWWK........
....KWWK........
....KWWK........
....KWWK........
....KWWKKK......
....KWWKWWKKK...
....KWWKWWKWWKK.
KKK.KWWKWWKWWKWK
KWWKKWWWWWWWWKWK
KWWWKWWWWWWWWWWK
.KWWWWWWWWWWWWWK
..KWWWWWWWWWWWWK
..KWWWWWWWWWWWK.
...KWWWWWWWWWWK.
...KWWWWWWWWWK..
....KWWWWWWWWK..
....KWWWWWWWWK..
....KKKKKKKKKK..
"""

_TARGET = """
.....KKK.....
....KKWKK....
.....KWK.....
.....KWK.....
KK...KWK...KK
KWKKKKBKKKKWK
KWWWWBBBWWWWK
KWKKKKBKKKKWK
KK...KWK...KK
.....KWK.....
.....KWK.....
....KKWKK....
.....KKK.....
"""

_HOURGLASS = """
KKKKKKKKKKKKKKKKKKKK
KggggggggggggggggggK
KKKKKKKKKKKKKKKKKKKK
.KWWWWWWWWWWWWWWWWK.
.KWbbbbbbbbbbbbbbWK.
.KWbbbbbbbbbbbbbbWK.
.KWWbbbbbbbbbbbbWWK.
..KWWbbbbbbbbbbWWK..
...KWWbbbbbbbbWWK...
....KWWbbbbbbWWK....
.....KWWbbbbWWK.....
......KWWbbWWK......
.......KWWbWK.......
........KWWK........
........KWWK........
.......KWWbWK.......
......KWWWbWWK......
.....KWWWWbWWWK.....
....KWWWWWbWWWWK....
...KWWWWWbbbWWWWK...
..KWWWWWbbbbbWWWWK..
.KWWWWbbbbbbbbbWWWK.
.KWWbbbbbbbbbbbbbWK.
.KWbbbbbbbbbbbbbbWK.
KKKKKKKKKKKKKKKKKKKK
KggggggggggggggggggK
KKKKKKKKKKKKKKKKKKKK
"""


def _cursor(art, hot, size, recolour=None):
    rows = [r for r in art.strip("\n").split("\n")]
    w, h = max(len(r) for r in rows), len(rows)
    data = bytearray((w, h, hot[0], hot[1]))
    for r in rows:
        r = r.ljust(w, ".")
        if recolour:
            r = "".join(recolour.get(c, c) for c in r)
        vals = [_PIX[c] for c in r] + [0]
        for x in range(0, w, 2):
            data.append((vals[x] << 4) | vals[x + 1])
    if len(data) > size:
        raise ValueError("cursor takes %d bytes, more than %d" % (len(data), size))
    data += bytes(size - len(data))
    return struct.pack("<I", size) + bytes(data)


def cursor_records():
    pressed = {"W": "b"}
    return [
        _cursor(_ARROW, (0, 0), CURSOR_SIZES[0]),
        _cursor(_ARROW, (0, 0), CURSOR_SIZES[1], pressed),
        _cursor(_HAND, (5, 0), CURSOR_SIZES[2]),
        _cursor(_HAND, (5, 0), CURSOR_SIZES[3], pressed),
        _cursor(_TARGET, (6, 6), CURSOR_SIZES[4]),
        _cursor(_HOURGLASS, (10, 13), CURSOR_SIZES[5]),
    ]


if __name__ == "__main__":
    import sys
    for rec in font_records(sys.argv[1] if len(sys.argv) > 1 else "/usr/share/consolefonts"):
        print(len(rec), rec[2:3 + rec[2]])
    for rec in cursor_records():
        print(len(rec))
