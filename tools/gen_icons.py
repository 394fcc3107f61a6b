#!/usr/bin/env python3
"""Draws the built-in pictures into data/files/ (python3 stdlib only).

Every picture is made from the pixel art of icon_art.py: node icons (16 x 16),
their larger forms for page panels, page pieces, the pictures of the display
terminals and the picture library. The file of each is
data/files/<id>-<name>.gif; the picture table goes to
data/files/image_table.tsv. With --check nothing is written: the run fails when
a committed file differs from what would be drawn (a test runs it).

Run: python3 tools/gen_icons.py --out data/files [--preview sheet.png]
"""

import argparse
import os
import re
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import gif_codec  # noqa: E402
from icon_art import BADGES, FAMILIES, GLYPHS, PALETTE  # noqa: E402
import picture_table  # noqa: E402
from picture_sprites import Anim  # noqa: E402

HERE = os.path.dirname(os.path.abspath(__file__))
IDS_HEADER = os.path.join(HERE, "..", "kernel", "lib", "file_ids.h")


# --- pixel grids --------------------------------------------------------------
# A grid is a list of rows of palette characters ('.' transparent) or of
# (r, g, b) tuples once shaded; both forms go through to_rgb.

def glyph(name):
    return [list(r) for r in GLYPHS[name]]


def recolour(grid, mapping):
    """mapping: {"blue": "red", ...} by family, or {"b": "r"} by colour."""
    table = {}
    for src, dst in mapping.items():
        if src in FAMILIES:
            for a, b in zip(FAMILIES[src], FAMILIES[dst]):
                table[a] = b
        else:
            table[src] = dst
    return [[table.get(c, c) if isinstance(c, str) else c for c in row] for row in grid]


def greyed(grid):
    """The disabled form: every colour turned into the grey of its lightness."""
    def grey(c):
        if not isinstance(c, str) or c == ".":
            return c
        r, g, b = PALETTE[c]
        v = (r * 30 + g * 59 + b * 11) // 100
        return "W" if v > 235 else "L" if v > 190 else "l" if v > 150 else "g" if v > 110 else "k"
    return [[grey(c) for c in row] for row in grid]


def overlay(grid, top, x, y):
    out = [row[:] for row in grid]
    for dy, row in enumerate(top):
        for dx, c in enumerate(row):
            if c != "." and 0 <= y + dy < len(out) and 0 <= x + dx < len(out[0]):
                out[y + dy][x + dx] = c
    return out


def badged(grid, badge, corner="br"):
    b = [list(r) for r in BADGES[badge]]
    # A transparent ring around the badge keeps it apart from the glyph.
    h, w = len(grid), len(grid[0])
    x = w - 8 if corner[1] == "r" else 0
    y = h - 8 if corner[0] == "b" else 0
    out = [row[:] for row in grid]
    for dy in range(-1, 8):
        for dx in range(-1, 8):
            yy, xx = y + dy, x + dx
            if 0 <= yy < h and 0 <= xx < w and (0 <= dy < 7 and 0 <= dx < 7 and b[dy][dx] != "."):
                out[yy][xx] = b[dy][dx]
    return out


def icon(base, badge=None, colours=None, disabled=False, corner="br"):
    g = glyph(base)
    if colours:
        g = recolour(g, colours)
    if badge:
        g = badged(g, badge, corner)
    if disabled:
        g = greyed(g)
    return g


def to_rgb(grid):
    return [[None if c == "." else (PALETTE[c] if isinstance(c, str) else c) for c in row]
            for row in grid]


def scaled(grid, k):
    out = []
    for row in grid:
        r = []
        for c in row:
            r += [c] * k
        out += [r[:] for _ in range(k)]
    return out


def rotated(grid):
    """Upside down."""
    return [row[::-1] for row in grid[::-1]]


def blank(w, h, fill="."):
    return [[fill] * w for _ in range(h)]


def lerp(c1, c2, t):
    return tuple(int(round(a + (b - a) * t)) for a, b in zip(c1, c2))


def vgradient(w, h, top, bottom, steps=6):
    """Rows shading from top to bottom in a few flat bands (small files)."""
    rows = []
    for y in range(h):
        band = min(steps - 1, y * steps // max(h, 1))
        rows.append([lerp(top, bottom, band / max(steps - 1, 1))] * w)
    return rows


def rounded(grid, radius, outline=None):
    """Clears the corners of a filled grid; outline draws its edge."""
    h, w = len(grid), len(grid[0])
    out = [row[:] for row in grid]
    for y in range(h):
        for x in range(w):
            cx = radius - 1 - x if x < radius else x - (w - radius) if x >= w - radius else None
            cy = radius - 1 - y if y < radius else y - (h - radius) if y >= h - radius else None
            if cx is not None and cy is not None:
                d2 = (cx + 0.5) ** 2 + (cy + 0.5) ** 2
                if d2 > radius * radius:
                    out[y][x] = "."
                elif outline and d2 > (radius - 1) ** 2:
                    out[y][x] = outline
    if outline:
        for x in range(radius, w - radius):
            out[0][x] = outline
            out[h - 1][x] = outline
        for y in range(radius, h - radius):
            out[y][0] = outline
            out[y][w - 1] = outline
    return out


def panel(w, h, art, scale, top=(0xF4, 0xF6, 0xF8), bottom=(0xD8, 0xDE, 0xE6),
          outline=(0x88, 0x8A, 0x85)):
    """A rounded tile with the art scaled up in its middle."""
    g = rounded(vgradient(w, h, top, bottom, 4), 6, outline)
    big = scaled(art, scale)
    return overlay(g, big, (w - len(big[0])) // 2, (h - len(big)) // 2)


# --- the pictures -------------------------------------------------------------

class Picture:
    def __init__(self, ident, name, grid, exact=None):
        self.id = ident
        self.name = name
        self.grid = grid
        self.exact = exact

    def file_name(self):
        return "%d-%s.gif" % (self.id, self.name)

    def data(self):
        g = self.grid
        if isinstance(g, Anim):
            return gif_codec.encode_frames(len(g[0][0]), len(g[0]), [to_rgb(f) for f in g], g.delay)
        return gif_codec.encode(len(g[0]), len(g), to_rgb(g), exact_size=self.exact)


def named_ids():
    ids = {}
    with open(IDS_HEADER, encoding="utf-8") as f:
        for m in re.finditer(r"constexpr\s+uint32_t\s+(\w+)\s*=\s*(\d+)\s*;", f.read()):
            ids[m.group(1)] = int(m.group(2))
    return ids


def all_pictures():
    ids = named_ids()
    env = {
        "icon": icon, "glyph": glyph, "recolour": recolour, "greyed": greyed,
        "overlay": overlay, "badged": badged, "rotated": rotated, "scaled": scaled, "blank": blank,
        "panel": panel, "vgradient": vgradient, "rounded": rounded, "lerp": lerp,
        "PALETTE": PALETTE, "ids": ids,
    }
    pics = []
    for ident, name, make, exact in picture_table.entries(env):
        pics.append(Picture(ident, name, make, exact))
    seen = {}
    for p in pics:
        if p.id in seen:
            raise SystemExit("gen_icons: id %d twice (%s, %s)" % (p.id, seen[p.id], p.name))
        seen[p.id] = p.name
    return pics


def check_budgets(pics, blobs):
    """Each file must end before the next named id (carried or not)."""
    reserved = picture_table.reserved_ids()
    starts = sorted(set([p.id for p in pics] + list(reserved)))
    errors = []
    for p in pics:
        nxt = next((s for s in starts if s > p.id), picture_table.BLOCK_SIZE + 1)
        room = nxt - 1 - (p.id - 1) - 4
        if len(blobs[p.id]) > room:
            errors.append("%s: %d bytes, room for %d before %d" % (p.file_name(), len(blobs[p.id]), room, nxt))
    return errors


def preview(pics, blobs, path, zoom=1):
    """A contact sheet of the decoded files, on a light and a dark band."""
    cells = []
    for p in pics:
        w, h, rows = gif_codec.decode(blobs[p.id])
        if zoom > 1 and w * zoom <= 96 and h * zoom <= 96:
            rows = [[px for px in r for _ in range(zoom)] for r in rows for _ in range(zoom)]
            w, h = w * zoom, h * zoom
        if w > 96 or h > 96:
            step = max((w + 95) // 96, (h + 95) // 96)
            rows = [r[::step] for r in rows[::step]]
            w, h = len(rows[0]), len(rows)
        cells.append((w, h, rows))
    cols = 12
    cw = max(c[0] for c in cells) + 8
    ch = max(c[1] for c in cells) + 8
    nrows = (len(cells) + cols - 1) // cols
    width, height = cols * cw, nrows * ch * 2
    sheet = [[(0xFF, 0xFF, 0xFF, 0xFF)] * width for _ in range(height)]
    for i, (w, h, rows) in enumerate(cells):
        for band, bg in ((0, (0xFF, 0xFF, 0xFF)), (1, (0x30, 0x34, 0x38))):
            x0 = (i % cols) * cw + 4
            y0 = ((i // cols) * 2 + band) * ch + 4
            for y in range(ch - 8):
                for x in range(cw - 8):
                    sheet[y0 + y][x0 + x] = bg + (255,)
            for y in range(h):
                for x in range(w):
                    px = rows[y][x]
                    if px[3]:
                        sheet[y0 + y][x0 + x] = px
    gif_codec.write_png(path, width, height, sheet)


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--out", default=os.path.join(HERE, "..", "data", "files"))
    ap.add_argument("--check", action="store_true")
    ap.add_argument("--preview")
    ap.add_argument("--only", help="regular expression on file names for the preview")
    ap.add_argument("--zoom", type=int, default=1)
    ap.add_argument("--draft", action="store_true", help="preview only, sizes not checked")
    args = ap.parse_args()

    pics = all_pictures()
    blobs = {}
    errors = []
    for p in pics:
        try:
            blobs[p.id] = p.data()
        except ValueError as e:
            errors.append("%s: %s" % (p.file_name(), e))
    if not errors:
        errors += check_budgets(pics, blobs)
    if args.draft and args.preview:
        for e in errors:
            print("gen_icons: " + e, file=sys.stderr)
        chosen = [p for p in pics if p.id in blobs and (not args.only or re.search(args.only, p.file_name()))]
        preview(chosen, blobs, args.preview, args.zoom)
        return
    if errors:
        for e in errors:
            print("gen_icons: " + e, file=sys.stderr)
        sys.exit(1)

    table = picture_table.image_table()
    table_text = "entry\tfile\ttype\n" + "".join("%d\t%d\t0x%X\n" % row for row in table)
    wanted = {p.file_name(): blobs[p.id] for p in pics}
    wanted["image_table.tsv"] = table_text.encode("ascii")
    ours = re.compile(r"^\d+-.*\.gif$")
    present = {n for n in os.listdir(args.out) if ours.match(n) or n == "image_table.tsv"}
    if args.check:
        bad = sorted(n for n in wanted if n not in present or open(os.path.join(args.out, n), "rb").read() != wanted[n])
        bad += sorted(n for n in present - set(wanted))
        if bad:
            print("gen_icons: out of date (run tools/gen_icons.py): " + ", ".join(bad[:10]), file=sys.stderr)
            sys.exit(1)
        return
    for n in present - set(wanted):
        os.remove(os.path.join(args.out, n))
    for n, data in wanted.items():
        path = os.path.join(args.out, n)
        if not os.path.exists(path) or open(path, "rb").read() != data:
            with open(path, "wb") as f:
                f.write(data)
    if args.preview:
        chosen = [p for p in pics if not args.only or re.search(args.only, p.file_name())]
        preview(chosen, blobs, args.preview, args.zoom)


if __name__ == "__main__":
    main()
