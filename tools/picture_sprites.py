"""Pictures of the synoptic sprites: the small live pictures of resources
(state symbols, LEDs, gauge pieces, seven-segment digits, working modes,
counter marks, field-bus pictures).

Their ids are the kSprite* constants of kernel/lib/file_ids.h; the sizes are
fixed by the sprites' page code, which lays them out in 25-pixel strips.
Style: the icons' palette and one-pixel dark outlines, light from the top
left; a picture that moves is an endlessly looping animation (Anim).
"""

import math

# Colours that the icon palette has no name for.
BLACK = (0, 0, 0)
SEG_ON = (0x3C, 0xF0, 0x3C)
SEG_OFF = (0x12, 0x30, 0x12)
FLAME = (0xFF, 0xC8, 0x30)


class Anim(list):
    """The frames of an animated picture, each a full grid."""

    def __init__(self, frames, delay=40):
        super().__init__(frames)
        self.delay = delay


# --- drawing on a grid ---------------------------------------------------------

def canvas(w, h, fill="."):
    return [[fill] * w for _ in range(h)]


def put(g, x, y, c):
    if 0 <= y < len(g) and 0 <= x < len(g[0]):
        g[y][x] = c


def rect(g, x0, y0, x1, y1, c):
    for y in range(y0, y1 + 1):
        for x in range(x0, x1 + 1):
            put(g, x, y, c)


def box(g, x0, y0, x1, y1, fill, edge="K"):
    rect(g, x0, y0, x1, y1, edge)
    if x1 - x0 > 1 and y1 - y0 > 1:
        rect(g, x0 + 1, y0 + 1, x1 - 1, y1 - 1, fill)


def line(g, x0, y0, x1, y1, c, width=1):
    n = max(abs(x1 - x0), abs(y1 - y0), 1)
    for i in range(n + 1):
        x = round(x0 + (x1 - x0) * i / n)
        y = round(y0 + (y1 - y0) * i / n)
        for dx in range(width):
            for dy in range(width):
                put(g, x + dx, y + dy, c)


def disc(g, cx, cy, r, fill, edge="K"):
    """A filled circle centred on (cx, cy) in pixel units (x + 0.5 centres)."""
    for y in range(len(g)):
        for x in range(len(g[0])):
            d = math.hypot(x + 0.5 - cx, y + 0.5 - cy)
            if d <= r:
                g[y][x] = edge if (edge and d > r - 1) else fill


def tri(g, pts, c):
    (ax, ay), (bx, by), (qx, qy) = pts

    def side(px, py, x1, y1, x2, y2):
        return (px - x2) * (y1 - y2) - (x1 - x2) * (py - y2)
    for y in range(len(g)):
        for x in range(len(g[0])):
            px, py = x + 0.5, y + 0.5
            d1 = side(px, py, ax, ay, bx, by)
            d2 = side(px, py, bx, by, qx, qy)
            d3 = side(px, py, qx, qy, ax, ay)
            if not ((d1 < 0 or d2 < 0 or d3 < 0) and (d1 > 0 or d2 > 0 or d3 > 0)):
                g[y][x] = c


def shade(g, light="W"):
    """A highlight on the top-left inner edge of each filled shape."""
    out = [r[:] for r in g]
    for y in range(1, len(g) - 1):
        for x in range(1, len(g[0]) - 1):
            if g[y][x] not in (".", "K") and g[y - 1][x] == "K" and g[y][x - 1] == "K":
                out[y][x] = light
    return out


# --- base vocabulary -------------------------------------------------------------

def link_up():
    g = canvas(25, 25)
    disc(g, 12.5, 12.5, 11, "G", "d")
    line(g, 6, 12, 10, 17, "W", 2)
    line(g, 11, 17, 18, 7, "W", 2)
    return g


def link_down():
    frames = []
    for fill, edge in (("r", "m"), ("l", "g")):
        g = canvas(25, 25)
        disc(g, 12.5, 12.5, 11, fill, edge)
        line(g, 7, 7, 17, 17, "W", 2)
        line(g, 17, 7, 7, 17, "W", 2)
        frames.append(g)
    return Anim(frames, 50)


def cursor_pointer():
    g = canvas(9, 25)
    tri(g, [(0, 0), (9, 0), (4.5, 7)], "K")
    tri(g, [(1.5, 1), (7.5, 1), (4.5, 5)], "y")
    rect(g, 4, 7, 4, 24, "K")
    return g


def cursor_bar():
    g = canvas(7, 25)
    box(g, 1, 0, 5, 24, "R", "K")
    rect(g, 2, 1, 2, 23, "r")
    return g


def thermo_bulb(fill):
    """The glass of the thermometer: the column (x 1..6, y 3..21) is left
    clear so the page's coloured level shows through it."""
    g = canvas(12, 25)
    rect(g, 0, 2, 0, 21, "K")
    rect(g, 7, 2, 7, 19, "K")
    rect(g, 1, 2, 6, 2, "K")
    disc(g, 4.5, 20.5, 4.5, fill, "K")
    put(g, 3, 19, "W")
    for y in (6, 10, 14):
        rect(g, 8, y, 10, y, "k")
    return g


def level(kind):
    g = canvas(21, 21)
    disc(g, 10.5, 10.5, 10, "w", "K")
    colour = {"low": "b", "neutral": "G", "high": "r"}[kind]
    end = {"low": (4, 14), "neutral": (10, 3), "high": (16, 14)}[kind]
    rect(g, 3, 15, 17, 16, colour)
    line(g, 10, 10, end[0], end[1], "K", 2)
    disc(g, 10.5, 10.5, 2, "k", "K")
    return g


# Seven segments on a 12 x 20 cell: name -> rectangle.
SEGMENTS = {
    "a": (3, 1, 8, 2), "b": (9, 3, 10, 8), "c": (9, 11, 10, 16), "d": (3, 17, 8, 18),
    "e": (1, 11, 2, 16), "f": (1, 3, 2, 8), "g": (3, 9, 8, 10),
}
DIGITS = {
    "0": "abcdef", "1": "bc", "2": "abged", "3": "abgcd", "4": "fgbc", "5": "afgcd",
    "6": "afgedc", "7": "abc", "8": "abcdefg", "9": "abcdfg", "-": "g", "#": "bcefg",
}


def segment(ch):
    g = canvas(12, 20, BLACK)
    for name, (x0, y0, x1, y1) in SEGMENTS.items():
        rect(g, x0, y0, x1, y1, SEG_ON if name in DIGITS[ch] else SEG_OFF)
    return g


def segment_narrow(marks, w):
    g = canvas(w, 20, BLACK)
    for x0, y0, x1, y1 in marks:
        rect(g, x0, y0, x1, y1, SEG_ON)
    return g


# --- Boolean state symbols ----------------------------------------------------------

def checkbox(on):
    g = canvas(15, 15)
    box(g, 0, 0, 14, 14, "W", "k")
    rect(g, 1, 1, 13, 1, "L")
    if on:
        line(g, 3, 7, 6, 10, "d", 2)
        line(g, 7, 10, 11, 3, "d", 2)
    return g


def contact(on):
    if on:
        g = canvas(24, 4)
        rect(g, 0, 1, 23, 2, "K")
        rect(g, 10, 0, 13, 3, "k")
        return g
    g = canvas(24, 11)
    rect(g, 0, 9, 7, 10, "K")
    rect(g, 17, 9, 23, 10, "K")
    line(g, 7, 9, 17, 1, "K", 2)
    return g


def switch(on):
    g = canvas(34, 23)
    rect(g, 0, 15, 9, 16, "K")
    rect(g, 25, 15, 33, 16, "K")
    disc(g, 10.5, 16, 2.5, "W", "K")
    disc(g, 24.5, 16, 2.5, "W", "K")
    if on:
        line(g, 11, 14, 24, 14, "d", 2)
    else:
        line(g, 11, 14, 22, 3, "R", 2)
    return g


def breaker(on, style):
    g = canvas(31, 21)
    box(g, 0, 0, 30, 20, "w", "k")
    rect(g, 1, 10, 4, 10, "K")
    rect(g, 26, 10, 29, 10, "K")
    rect(g, 5, 9, 6, 11, "K")
    rect(g, 24, 9, 25, 11, "K")
    if on:
        line(g, 7, 9, 24, 9, "d", 2)
    else:
        line(g, 7, 9, 21, 2, "R", 2)
    if style == 1:
        # "Off/On" wording: a lit or dark lamp in the lower corner.
        disc(g, 26, 16, 2.5, "G" if on else "g", "K")
    else:
        rect(g, 3, 15, 9, 17, "G" if on else "R")
    return g


LED_COLOURS = (("b", "B", "n"), ("e", "G", "d"), ("a", "A", "q"), ("r", "R", "m"))


def led(n):
    family = LED_COLOURS[n % 4]
    def one(lit):
        g = canvas(25, 25)
        if lit:
            disc(g, 12.5, 12.5, 11, family[0], family[2])
            disc(g, 12.5, 12.5, 7, family[1], None)
            disc(g, 9.5, 9.5, 2.5, "W", None)
        else:
            disc(g, 12.5, 12.5, 11, "l", family[2])
            disc(g, 12.5, 12.5, 7, family[2], None)
            disc(g, 9.5, 9.5, 2, "g", None)
        return g
    if n < 4:
        return one(False)
    if n < 8:
        return one(True)
    return Anim([one(True), one(False)], 50)


def rotor(w, h, cx, cy, r, blades, angle, blade_colour, body="w", edge="K", hub="k"):
    g = canvas(w, h)
    disc(g, cx, cy, r, body, edge)
    for i in range(blades):
        a = angle + 2 * math.pi * i / blades
        x1 = cx + (r - 2.5) * math.cos(a)
        y1 = cy + (r - 2.5) * math.sin(a)
        line(g, round(cx - 0.5), round(cy - 0.5), round(x1 - 0.5), round(y1 - 0.5), blade_colour, 2)
    disc(g, cx, cy, 1.8, hub, None)
    return g


def engine(on):
    def frame(k):
        g = canvas(29, 23)
        disc(g, 14.5, 11.5, 11, "G" if on else "l", "K")
        # An "M" in the middle.
        for x in (9, 19):
            rect(g, x, 7, x + 1, 15, "K")
        line(g, 10, 7, 14, 12, "K", 2)
        line(g, 14, 12, 18, 7, "K", 2)
        if on:
            for i in range(3):
                put(g, 3 + ((i + k) % 3) * 11, 21, "d")
        rect(g, 0, 10, 2, 12, "k")
        rect(g, 26, 10, 28, 12, "k")
        return g
    if not on:
        return frame(0)
    return Anim([frame(k) for k in range(3)], 20)


def pump(on):
    def frame(k):
        g = canvas(26, 23)
        disc(g, 13, 11.5, 11, "b" if on else "l", "K")
        tri(g, [(7, 5), (7, 18), (20, 11.5)], "W" if not on or k == 0 else "y")
        return g
    if not on:
        return frame(0)
    return Anim([frame(0), frame(1)], 30)


def ball_valve(open_):
    g = canvas(36, 25)
    fill = "G" if open_ else "R"
    tri(g, [(1, 6), (1, 24), (18, 15)], fill)
    tri(g, [(35, 6), (35, 24), (18, 15)], fill)
    line(g, 1, 6, 1, 24, "K")
    line(g, 35, 6, 35, 24, "K")
    disc(g, 18, 15, 4.5, "w" if open_ else "k", "K")
    rect(g, 17, 2, 18, 10, "K")
    rect(g, 11, 1, 24, 2, "K") if open_ else rect(g, 17, 0, 18, 2, "K")
    return g


def flap_valve(open_):
    g = canvas(31, 22)
    box(g, 0, 4, 30, 19, "w", "K")
    if open_:
        rect(g, 14, 5, 16, 18, "G")
    else:
        line(g, 6, 18, 24, 5, "R", 2)
    disc(g, 15.5, 11.5, 2, "k", "K")
    rect(g, 15, 0, 15, 3, "K")
    return g


def blower(on):
    def frame(k):
        return rotor(34, 23, 17, 11.5, 11, 3, k * math.pi / 6, "B" if on else "g")
    if not on:
        return frame(0)
    return Anim([frame(k) for k in range(4)], 15)


def burner(on):
    if not on:
        g = canvas(26, 24)
        box(g, 2, 16, 23, 23, "l", "K")
        for x in range(5, 22, 4):
            rect(g, x, 14, x + 1, 15, "k")
        return g
    frames = []
    for k in range(2):
        g = canvas(38, 24)
        box(g, 8, 16, 29, 23, "l", "K")
        for i, x in enumerate(range(10, 28, 4)):
            top = 2 + ((i + k) % 2) * 3
            tri(g, [(x - 2, 16), (x + 3, 16), (x + 0.5, top)], "A")
            tri(g, [(x - 0.5, 16), (x + 1.5, 16), (x + 0.5, top + 6)], FLAME)
        frames.append(g)
    return Anim(frames, 25)


def flow_controller(on):
    g = canvas(12, 23)
    box(g, 2, 0, 9, 22, "w", "K")
    if on:
        rect(g, 3, 8, 8, 21, "b")
        tri(g, [(6, 2), (2.5, 7), (9.5, 7)], "B")
    else:
        rect(g, 3, 20, 8, 21, "g")
    return g


def filter_(on):
    g = canvas(21, 21)
    box(g, 0, 0, 20, 20, "w" if on else "l", "K")
    tri(g, [(1, 1), (20, 1), (10.5, 10.5)], "L")
    for i in range(2, 19, 4):
        line(g, i, 1, i, 19, "k" if not on else "B")
    tri(g, [(1, 20), (20, 20), (10.5, 10.5)], "G" if on else "g")
    return g


def float_(on):
    g = canvas(23, 21)
    box(g, 0, 0, 22, 20, "W", "K")
    level_y = 6 if on else 15
    rect(g, 1, level_y, 21, 19, "b")
    disc(g, 11.5, level_y - 0.5, 3.5, "A", "K")
    rect(g, 11, 1, 11, level_y - 4, "k")
    return g


def shutter(open_):
    g = canvas(19, 21)
    box(g, 0, 0, 18, 20, "c", "K")
    bottom = 5 if open_ else 19
    for y in range(1, bottom + 1):
        rect(g, 1, y, 17, y, "l" if y % 3 else "g")
    rect(g, 1, bottom, 17, bottom, "K")
    return g


def fan(on, speed=1, frames=4):
    def frame(k):
        return rotor(23, 23, 11.5, 11.5, 11, 4, k * math.pi / (2 * frames), "B" if on else "g")
    if not on:
        return frame(0)
    return Anim([frame(k) for k in range(frames)], {1: 20, 2: 10, 3: 5}[speed])


# --- working modes ---------------------------------------------------------------

def mode_auto():
    g = canvas(23, 17)
    box(g, 0, 0, 22, 16, "G", "d")
    # "A"
    line(g, 7, 13, 11, 3, "W", 2)
    line(g, 11, 3, 15, 13, "W", 2)
    rect(g, 9, 9, 13, 10, "W")
    return g


def letter_m(g, x0, y0, h, colour):
    """An "M" of height h whose left stroke starts at x0."""
    rect(g, x0, y0, x0 + 1, y0 + h - 1, colour)
    rect(g, x0 + 7, y0, x0 + 8, y0 + h - 1, colour)
    line(g, x0 + 1, y0, x0 + 4, y0 + h // 2, colour, 2)
    line(g, x0 + 4, y0 + h // 2, x0 + 7, y0, colour, 2)


def mode_manual():
    g = canvas(23, 14)
    box(g, 0, 0, 22, 13, "y", "o")
    letter_m(g, 7, 3, 8, "K")
    return g


def mode_forced(colour, edge):
    g = canvas(23, 22)
    box(g, 0, 0, 22, 21, colour, edge)
    letter_m(g, 7, 5, 12, "W")
    return g


# --- counters --------------------------------------------------------------------

def counter_clear():
    g = canvas(23, 22)
    box(g, 0, 0, 22, 21, "r", "m")
    for x, y in ((6, 5), (13, 5)):
        rect(g, x, y, x + 3, y + 11, "W")
    return g


def counter_set():
    g = canvas(23, 22)
    box(g, 0, 0, 22, 21, "G", "d")
    tri(g, [(7, 4), (7, 18), (17, 11)], "W")
    return g


def counter_inhibit():
    g = canvas(23, 17)
    box(g, 0, 0, 22, 16, "l", "k")
    disc(g, 11.5, 8.5, 6.5, "W", "R")
    line(g, 7, 12, 15, 4, "R", 2)
    return g


def count_arrow(up):
    g = canvas(17, 19)
    colour, edge = ("G", "d") if up else ("r", "m")
    if up:
        tri(g, [(8.5, 0), (0, 10), (17, 10)], colour)
        box(g, 5, 9, 11, 18, colour, edge)
    else:
        tri(g, [(8.5, 19), (0, 9), (17, 9)], colour)
        box(g, 5, 0, 11, 9, colour, edge)
    return g


def shot():
    g = canvas(24, 18)
    box(g, 0, 2, 23, 15, "w", "K")
    rect(g, 1, 12, 22, 14, "b")
    line(g, 4, 12, 9, 5, "R", 2)
    line(g, 10, 6, 14, 10, "R", 2)
    line(g, 15, 10, 20, 4, "R", 2)
    return g


def delta():
    g = canvas(13, 13)
    tri(g, [(6.5, 0), (0, 13), (13, 13)], "K")
    tri(g, [(6.5, 4), (3, 11), (10, 11)], "y")
    return g


# --- device pictures ------------------------------------------------------------------

def device_down():
    frames = []
    for on in (True, False):
        g = canvas(25, 25)
        box(g, 2, 3, 22, 21, "w", "K")
        rect(g, 5, 6, 19, 11, "c")
        if on:
            line(g, 6, 8, 18, 20, "R", 2)
            line(g, 18, 8, 6, 20, "R", 2)
        frames.append(g)
    return Anim(frames, 50)


def frozen():
    g = canvas(23, 25)
    c = 11
    for a in range(3):
        ang = a * math.pi / 3
        dx, dy = 10 * math.cos(ang), 10 * math.sin(ang)
        line(g, round(c - dx), round(12 - dy), round(c + dx), round(12 + dy), "B", 2)
    disc(g, 12, 13, 2.5, "W", "n")
    return g


def shifted_setpoint():
    g = thermo_small(16, 21, "A")
    tri(g, [(11, 1), (16, 6), (11, 11)], "K")
    tri(g, [(11.5, 3), (14.5, 6), (11.5, 9)], "y")
    return g


def thermo_small(w, h, fill):
    g = canvas(w, h)
    box(g, 2, 0, 6, h - 7, "W", "K")
    rect(g, 3, h - 13, 5, h - 7, fill)
    disc(g, 4.5, h - 4.5, 4, fill, "K")
    return g


# --- field bus ---------------------------------------------------------------------------

def bus(state, k=0):
    g = canvas(200, 25)
    rect(g, 0, 11, 199, 13, "g" if state == "down" else "K")
    for i in range(8):
        x = 8 + i * 24
        if state == "down":
            fill, edge = ("l", "g")
        elif state == "none":
            fill, edge = ("r", "m")
        elif state == "all":
            fill, edge = ("G", "d")
        else:
            fill, edge = (("G", "d") if (i + k) % 3 else ("a", "q"))
        box(g, x, 4, x + 15, 20, fill, edge)
        rect(g, x + 3, 7, x + 12, 9, "W")
        for j in range(3):
            put(g, x + 4 + j * 3, 16, "K")
    if state == "down":
        line(g, 95, 2, 104, 22, "R" if k == 0 else "m", 2)
        line(g, 104, 2, 95, 22, "R" if k == 0 else "m", 2)
    return g


def point(kind, state, k=0, w=15):
    g = canvas(w, 17)
    fills = {"disabled": ("l", "g"), "fault": ("r", "m") if k == 0 else ("a", "q"),
             "on": ("G", "d"), "off": ("w", "k"), "normal": ("b", "B"),
             "opening": ("G", "d"), "closing": ("r", "m"), "sleep": ("w", "k")}
    fill, edge = fills[state]
    box(g, 0, 0, w - 1, 16, fill, edge)
    mark = "K" if state != "disabled" else "g"
    if kind in ("di", "ai"):
        tri(g, [(3, 4), (3, 13), (9, 8.5)], mark)            # arrow in
    elif kind in ("do", "ao"):
        tri(g, [(11, 4), (11, 13), (5, 8.5)], mark)           # arrow out
    if kind in ("ai", "ao"):
        line(g, 2, 14, 12, 2, "W" if state != "disabled" else "L")
    if kind == "sva":
        tri(g, [(3, 4), (3, 13), (15, 8.5)], mark)
        tri(g, [(27, 4), (27, 13), (15, 8.5)], mark)
        if state == "opening":
            tri(g, [(11, 3), (19, 3), (15, 0)], "W")
        elif state == "closing":
            tri(g, [(11, 14), (19, 14), (15, 16)], "W")
    if state == "fault":
        rect(g, w // 2, 3, w // 2, 10, "W")
        put(g, w // 2, 13, "W")
    return g


def point_anim(kind, w=15):
    return Anim([point(kind, "fault", 0, w), point(kind, "fault", 1, w)], 50)


def valve(state, k=0):
    g = canvas(23, 23)
    colours = {"open": ("G", "d"), "close": ("r", "m"), "sleep": ("l", "g"),
               "stopped": ("r", "m") if k == 0 else ("w", "k"), "rest": ("w", "k")}
    fill, edge = colours[state]
    tri(g, [(0, 6), (0, 22), (11.5, 14)], fill)
    tri(g, [(23, 6), (23, 22), (11.5, 14)], fill)
    line(g, 0, 6, 0, 22, edge)
    line(g, 22, 6, 22, 22, edge)
    rect(g, 11, 2, 11, 13, "K")
    box(g, 6, 0, 16, 3, "l", "K")
    if state == "open":
        tri(g, [(17, 4), (22, 4), (19.5, 0)], "d")
    elif state == "close":
        tri(g, [(17, 0), (22, 0), (19.5, 4)], "m")
    elif state in ("stopped", "rest"):
        rect(g, 17, 0, 22, 3, "R" if state == "stopped" else "g")
    return g


# --- the table ------------------------------------------------------------------------

def entries(E):
    ids = E["ids"]

    def pic(name, file_name, grid):
        return ids[name], file_name, grid, None

    yield pic("kSpriteLinkUp", "sprite-connected", link_up())
    yield pic("kSpriteLinkDown", "sprite-unconnected", link_down())
    yield pic("kSpriteCursorPointer", "sprite-cursor-pointer", cursor_pointer())
    yield pic("kSpriteCursorBar", "sprite-cursor-bar", cursor_bar())
    yield pic("kSpriteThermoBulb", "sprite-thermometer", thermo_bulb("G"))
    yield pic("kSpriteThermoBulbAlarm", "sprite-thermometer-alarm", thermo_bulb("R"))
    yield pic("kSpriteLevelLow", "sprite-level-low", level("low"))
    yield pic("kSpriteLevelNeutral", "sprite-level-neutral", level("neutral"))
    yield pic("kSpriteLevelHigh", "sprite-level-high", level("high"))
    for i in range(10):
        yield pic("kSpriteSeg%d" % i, "sprite-segment-%d" % i, segment(str(i)))
    yield pic("kSpriteSegMinus", "sprite-segment-minus", segment("-"))
    yield pic("kSpriteSegHash", "sprite-segment-hash", segment("#"))
    yield pic("kSpriteSegDot", "sprite-segment-dot", segment_narrow([(1, 17, 2, 18)], 4))
    yield pic("kSpriteSegApostrophe", "sprite-segment-apostrophe",
              segment_narrow([(1, 1, 2, 4)], 4))
    yield pic("kSpriteSegColon", "sprite-segment-colon",
              segment_narrow([(1, 6, 2, 7), (1, 13, 2, 14)], 4))
    yield pic("kSpriteSegQuote", "sprite-segment-quote",
              segment_narrow([(1, 1, 2, 4), (4, 1, 5, 4)], 7))

    for on in (True, False):
        s = "On" if on else "Off"
        t = "on" if on else "off"
        yield pic("kSpriteCheck" + s, "sprite-checkbox-" + t, checkbox(on))
        yield pic("kSpriteContact" + s, "sprite-contact-" + t, contact(on))
        yield pic("kSpriteSwitch" + s, "sprite-switch-" + t, switch(on))
        yield pic("kSpriteBreaker" + s, "sprite-breaker-" + t, breaker(on, 0))
        yield pic("kSpriteBreakerOnOff" + s, "sprite-breaker-lamp-" + t, breaker(on, 1))
        yield pic("kSpriteEngine" + s, "sprite-engine-" + t, engine(on))
        yield pic("kSpritePump" + s, "sprite-pump-" + t, pump(on))
        yield pic("kSpriteBallValve" + s, "sprite-ball-valve-" + t, ball_valve(on))
        yield pic("kSpriteFlapValve" + s, "sprite-flap-valve-" + t, flap_valve(on))
        yield pic("kSpriteBlower" + s, "sprite-blower-" + t, blower(on))
        yield pic("kSpriteBurner" + s, "sprite-burner-" + t, burner(on))
        yield pic("kSpriteFlowCtrl" + s, "sprite-flow-controller-" + t, flow_controller(on))
        yield pic("kSpriteFilter" + s, "sprite-filter-" + t, filter_(on))
        yield pic("kSpriteFloat" + s, "sprite-float-" + t, float_(on))
        yield pic("kSpriteShutter" + s, "sprite-shutter-" + t, shutter(on))
        yield pic("kSpriteFan" + s, "sprite-fan-" + t, fan(on))
    for n in range(12):
        yield pic("kSpriteLed%d" % n, "sprite-led-%d" % n, led(n))
    yield pic("kSpriteModeAuto", "sprite-mode-automatic", mode_auto())
    yield pic("kSpriteModeManual", "sprite-mode-manual", mode_manual())
    yield pic("kSpriteModeForcedRed", "sprite-mode-forced-stop", mode_forced("r", "m"))
    yield pic("kSpriteModeForcedGreen", "sprite-mode-forced-work", mode_forced("G", "d"))

    yield pic("kSpriteDeviceDown", "sprite-device-unconnected", device_down())
    yield pic("kSpriteFrozen", "sprite-frozen", frozen())
    yield pic("kSpriteShiftedSetPoint", "sprite-shifted-setpoint", shifted_setpoint())
    yield pic("kSpriteFanStopped", "sprite-fan-stopped", fan(False))
    for s in (1, 2, 3):
        yield pic("kSpriteFanSpeed%d" % s, "sprite-fan-speed-%d" % s, fan(True, s))

    yield pic("kSpriteCounterClear", "sprite-counter-clear", counter_clear())
    yield pic("kSpriteCounterSet", "sprite-counter-set", counter_set())
    yield pic("kSpriteCounterInhibit", "sprite-counter-inhibit", counter_inhibit())
    yield pic("kSpriteCountDown", "sprite-count-down", count_arrow(False))
    yield pic("kSpriteCountUp", "sprite-count-up", count_arrow(True))
    yield pic("kSpriteShot", "sprite-shot", shot())
    yield pic("kSpriteDelta", "sprite-delta", delta())

    yield pic("kSpriteBusDown", "sprite-bus-unconnected", Anim([bus("down", 0), bus("down", 1)], 50))
    yield pic("kSpriteBusNone", "sprite-bus-none", bus("none"))
    yield pic("kSpriteBusAll", "sprite-bus-all", bus("all"))
    yield pic("kSpriteBusSome", "sprite-bus-some", Anim([bus("some", k) for k in range(3)], 40))
    for kind, states in (("Di", ("On", "Off")), ("Do", ("On", "Off")), ("Ai", ("Normal",)),
                         ("Ao", ("Normal",)), ("Sva", ("Opening", "Closing", "Sleep"))):
        w = 30 if kind == "Sva" else 15
        low = kind.lower()
        yield pic("kSprite%sDisabled" % kind, "sprite-%s-disabled" % low, point(low, "disabled", w=w))
        yield pic("kSprite%sFault" % kind, "sprite-%s-fault" % low, point_anim(low, w))
        for s in states:
            yield pic("kSprite%s%s" % (kind, s), "sprite-%s-%s" % (low, s.lower()),
                      point(low, s.lower(), w=w))
    yield pic("kSpriteValveStopped", "sprite-valve-stopped",
              Anim([valve("stopped", 0), valve("stopped", 1)], 50))
    yield pic("kSpriteValveAtRest", "sprite-valve-at-rest", valve("rest"))
    yield pic("kSpriteValveOpening", "sprite-valve-opening", valve("open"))
    yield pic("kSpriteValveClosing", "sprite-valve-closing", valve("close"))
    yield pic("kSpriteValveSleep", "sprite-valve-sleep", valve("sleep"))
    yield pic("kSpriteThermoMeasured", "sprite-thermometer-measured", thermo_small(12, 21, "R"))
    yield pic("kSpriteThermoSetPoint", "sprite-thermometer-setpoint", thermo_small(16, 21, "B"))
