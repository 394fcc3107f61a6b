"""The TAVEL I/O point classes' pictures: a node icon (16 x 16) and a page
picture (32 x 32) for each class, and for the two pilot-wire classes a second
pair shown while the point runs with six orders.

Each icon is a channel: a white tile holding the signal (a pulse for digital
channels, a sine for analog ones, a valve for three-point commands, a
radiator for pilot wires) and an arrow going into the tile for inputs or
out of it for outputs, as the pin icons show them. Regulated classes carry
the gear badge, the direct pilot wire the arrow badge, and six-order mode a
"6" at the bottom left.

entries(env) yields (file id, file name, pixel grid, exact byte size or None)
as picture_table.entries does; the ids are those fieldbus/tavel quotes
(tavel_icons.h).
"""

ICON_BASE = 3870000
RECORD_BASE = 3870500
STEP = 1000

# The signal inside the tile, 8 x 10.
_INNER = {
    "pulse": """
........
........
.ddddd..
.d...d..
.d...d..
.d...d..
.d...d..
dd...ddd
........
........
""",
    "pwm": """
........
........
.dd.ddd.
.dd.ddd.
.dd.ddd.
.dd.ddd.
.dd.ddd.
dddddddd
........
........
""",
    "sine": """
........
........
.nn.....
n..n....
n..n....
....n..n
....n..n
.....nn.
........
........
""",
    "valve": """
........
n.....n.
nn...nn.
nbn.nbn.
nbbnbbn.
nbn.nbn.
nn...nn.
n.....n.
........
........
""",
    "radiator": """
........
.A.A.A..
AqAqAqA.
AqAqAqA.
AqAqAqA.
AqAqAqA.
AqAqAqA.
AqAqAqA.
.q.q.q..
........
""",
}

_ARROW = ("..#..", "..##.", "#####", "#####", "..##.", "..#..")

# "6": the six-order mode of the pilot wires.
_SIX = (".kkkkk.", "kWmmmWk", "kWmWWWk", "kWmmmWk", "kWmWmWk", "kWmmmWk", ".kkkkk.")

# class id, name, signal, output, arrow colour, colour change, badges
# ("gear" top left for regulated classes, "arrow" top left for the direct
# command).
CLASSES = (
    (225, "digital-input", "pulse", False, "d", None, ()),
    (350, "intrusion-alarm", "pulse", False, "m", {"green": "red"}, ()),
    (226, "digital-output", "pulse", True, "d", None, ()),
    (229, "chrono-proportional", "pwm", True, "d", None, ()),
    (232, "three-point", "valve", True, "n", None, ()),
    (230, "three-point-regulated", "valve", True, "n", None, ("b_gear",)),
    (227, "analog-input", "sine", False, "n", None, ()),
    (228, "analog-output", "sine", True, "n", None, ()),
    (231, "regulated-output", "sine", True, "n", None, ("b_gear",)),
    (233, "pilot-wire", "radiator", True, "q", None, ()),
    (234, "pilot-wire-direct", "radiator", True, "q", None, ("b_arrow",)),
)
# Six-order forms follow the classes, in this order.
SIX_ORDERS = (233, 234)


def _rows(text):
    return [list(r) for r in text.strip("\n").split("\n")]


def _channel(E, signal, output, arrow, colours, badges, six):
    g = [["."] * 16 for _ in range(16)]
    tile = [["k"] * 11]
    for row in _rows(_INNER[signal]):
        tile.append(["k", "W"] + ["W" if c == "." else c for c in row] + ["k"])
    tile.append(["k"] * 11)
    x0 = 0 if output else 5
    for y, row in enumerate(tile):
        g[2 + y][x0:x0 + 11] = row
    ax = 11 if output else 0
    for y, row in enumerate(_ARROW):
        for x, c in enumerate(row):
            if c != ".":
                g[5 + y][ax + x] = arrow
    if colours:
        g = E["recolour"](g, colours)
    for badge in badges:
        g = E["badged"](g, badge, "tl")
    if six:
        g = E["overlay"](g, [list(r) for r in _SIX], 0, 9)
    return g


def _record(E, icon, w=32, h=32):
    big = E["scaled"](icon, 2)
    return E["overlay"](E["blank"](w, h), big, (w - len(big[0])) // 2, (h - len(big)) // 2)


def pictures(E):
    """(name, icon grid) in the order of the ids: the classes, then the
    pilot wires' six-order forms."""
    out = []
    for _, name, signal, output, arrow, colours, badges in CLASSES:
        out.append((name, _channel(E, signal, output, arrow, colours, badges, False)))
    for class_id in SIX_ORDERS:
        row = next(c for c in CLASSES if c[0] == class_id)
        _, name, signal, output, arrow, colours, badges = row
        out.append((name + "-six", _channel(E, signal, output, arrow, colours, badges, True)))
    return out


def entries(E):
    for n, (name, icon) in enumerate(pictures(E)):
        yield ICON_BASE + n * STEP, "tavel-" + name, icon, None
        yield RECORD_BASE + n * STEP, "tavel-" + name + "-record", _record(E, icon), None
