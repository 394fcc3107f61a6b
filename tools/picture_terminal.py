"""Pictures of the display terminals (the image library of the terminal
resource package): backgrounds, buttons and marks for a 320 x 240 screen.

The terminal draws them by resource number; the screen pages set the
positions and sizes quoted here. Style: dark bars and buttons, the terminal's
blue (52, 110, 194) for what is selected or pressed.
"""

import os

BLUE = (52, 110, 194)
BLUE_LIGHT = (96, 150, 220)
BLUE_DARK = (28, 64, 120)
DARK = (24, 26, 28)
GREY_TOP = (86, 92, 100)
GREY_BOTTOM = (48, 52, 58)
TEXT = (236, 238, 240)


def _button(E, w, h, art=None, scale=2, pressed=False, radius=6, flat=False):
    top, bottom = (BLUE_LIGHT, BLUE_DARK) if pressed else (GREY_TOP, GREY_BOTTOM)
    if flat:
        g = [[BLUE if pressed else GREY_BOTTOM] * w for _ in range(h)]
    else:
        g = E["vgradient"](w, h, top, bottom, 4)
    g = E["rounded"](g, radius, DARK)
    if art is not None:
        big = E["scaled"](art, scale)
        g = E["overlay"](g, big, (w - len(big[0])) // 2, (h - len(big)) // 2)
    return g


def _chevron(direction, size, colour):
    """A thick chevron as a grid of colour and '.'."""
    n = size
    g = [["."] * (2 * n) for _ in range(n + 2)]
    for i in range(n):
        for t in range(2):
            y = i + t
            if y < n + 2:
                g[y][n - 1 - i] = colour
                g[y][n + i] = colour
    if direction == "up":
        return g
    if direction == "down":
        return g[::-1]
    rot = [list(col) for col in zip(*g)]  # transpose: points left
    return rot if direction == "left" else [r[::-1] for r in rot]


def _arrow_button(E, w, h, direction, pressed=False):
    g = _button(E, w, h, pressed=pressed, radius=3 if w > h else 2, flat=True)
    size = min(w, h) // 4
    ch = _chevron(direction, size, TEXT)
    return E["overlay"](g, ch, (w - len(ch[0])) // 2, (h - len(ch)) // 2)


def _text(E, text, fg, scale=1):
    """Text in the Terminus 12 x 24 console font, as a grid."""
    sys_path = os.path.dirname(os.path.abspath(__file__))
    import sys
    sys.path.insert(0, sys_path)
    import gen_terminal_bitmaps as tb
    w, h, rb, glyphs = tb._read_psf("/usr/share/consolefonts/Lat15-TerminusBold22x11.psf.gz")
    cols = []
    for ch in text:
        c = tb._columns(glyphs[ord(ch)], w, h, rb)
        inked = [i for i, v in enumerate(c) if v]
        cols += c[inked[0]:inked[-1] + 1] + [0]
    g = [["."] * len(cols) for _ in range(h)]
    for x, bits in enumerate(cols):
        for y in range(h):
            if bits >> y & 1:
                g[y][x] = fg
    return g


def _background(E, w, h, top, bottom, steps=2):
    return E["vgradient"](w, h, top, bottom, steps)


def entries(E):
    icon, glyph = E["icon"], E["glyph"]
    # Screen-sized pictures.
    home = _background(E, 320, 240, (36, 72, 128), (12, 28, 56), 8)
    home = E["overlay"](home, E["scaled"](glyph("home_station"), 5), 120, 60)
    yield 3227066, "term-home", home, None
    yield 3242077, "term-login", _button(E, 64, 64, glyph("user"), 3), None
    yield 3243699, "term-keypad", _button(E, 64, 64, glyph("key"), 3), None
    logo = E["overlay"]([[None] * 56 for _ in range(24)], _text(E, "brixy", BLUE_LIGHT), 0, 1)
    yield 3245458, "term-logo", [[c if c is not None else "." for c in r] for r in logo], None
    yield 3251493, "term-menu-background", _background(E, 320, 202, (40, 44, 50), (20, 22, 26), 6), None
    yield 3264406, "term-list-background", _background(E, 320, 202, (30, 32, 36), (30, 32, 36), 1), None
    yield 3265013, "term-event-background", _background(E, 320, 202, (34, 30, 30), (34, 30, 30), 1), None
    yield 3263974, "term-view-background", _background(E, 320, 202, (28, 34, 44), (28, 34, 44), 1), None

    # Navigation buttons.
    yield 3248742, "term-back", _button(E, 40, 40, glyph("arrow_back"), 2), None
    yield 3248347, "term-home-button", _button(E, 40, 40, glyph("house"), 2), None
    yield 3281092, "term-menu-back", _button(E, 40, 40, glyph("arrow_back"), 2, pressed=True), None
    yield 3281569, "term-menu-home", _button(E, 38, 38, None, 2, pressed=True, flat=True), None
    yield 3247175, "term-scroll-down", _arrow_button(E, 54, 28, "down"), None
    yield 3247350, "term-scroll-up", _arrow_button(E, 54, 28, "up"), None
    yield 3247511, "term-next-day", _arrow_button(E, 28, 54, "right"), None
    yield 3247689, "term-previous-day", _arrow_button(E, 28, 54, "left"), None
    yield 3298404, "term-ok", _button(E, 140, 32, None, pressed=False, flat=True), None
    yield 3298666, "term-ok-pressed", _button(E, 140, 32, None, pressed=True, flat=True), None
    yield 3315578, "term-edit", _button(E, 70, 70, None, flat=True), None
    yield 3316059, "term-edit-pressed", _button(E, 70, 70, None, pressed=True, flat=True), None
    yield 3314916, "term-alarm", E["scaled"](icon("bell", "b_dot_red"), 3), None
    yield 3247874, "term-message", _button(E, 40, 40, glyph("info"), 2), None

    # Menu buttons (70 x 70), each with its pressed form.
    menu = (
        (3267151, "journal"), (3268503, "zone"), (3270520, "set"), (3272104, "machine"),
        (3274133, "bell"), (3276527, "chart"), (3277512, "user"),
        (3265559, "gear"),
        (3281835, "sensor"), (3284201, "valve"), (3286179, "pump"), (3288659, "fan"),
        (3290556, "thermometer"), (3292405, "energy"), (3294359, "lock"), (3296489, "window"),
    )
    pressed_of = {3267151: 3267844, 3268503: 3269526, 3270520: 3271328, 3272104: 3273125,
                  3274133: 3275303, 3276527: 3277019, 3277512: 3277934, 3265559: 3266366,
                  3281835: 3283029, 3284201: 3285187, 3286179: 3287417, 3288659: 3289613,
                  3290556: 3291493, 3292405: 3293397, 3294359: 3295442, 3296489: 3297441}
    for ident, art in menu:
        size = 70 if ident not in (3276527, 3277512) else 50
        yield ident, "term-menu-%s" % art, _button(E, size, size, glyph(art), 2 if size == 50 else 3), None
        yield pressed_of[ident], "term-menu-%s-pressed" % art, \
            _button(E, size, size, glyph(art), 2 if size == 50 else 3, pressed=True), None
    yield 3278348, "term-folder-mark", icon("folder"), None
    yield 3278589, "term-clock", _button(E, 64, 64, glyph("clock"), 3), None
    yield 3280212, "term-keypad-back", _button(E, 48, 48, glyph("arrow_back"), 2), None

    # Screen-view kinds (100 x 70): folder, synoptic, dashboard, list, graph,
    # command, camera, page; normal and pressed.
    views = ((3300250, 3301316, "folder"), (3307998, 3308982, "picture"), (3309969, 3310796, "dashboard"),
             (3311601, 3312326, "menu"), (3313028, 3313838, "chart"), (3305940, 3306974, "hand"),
             (3302338, 3303331, "camera"), (3304304, 3305141, "page"))
    for normal, pressed, art in views:
        yield normal, "term-view-%s" % art, _button(E, 100, 70, glyph(art), 3), None
        yield pressed, "term-view-%s-pressed" % art, _button(E, 100, 70, glyph(art), 3, pressed=True), None

    # Small marks.
    small = ((3249196, "state-on", icon("check")), (3249408, "state-off", icon("cross_small")),
             (3249606, "alarm-mark", E["scaled"](icon("warning"), 1)), (3249985, "fault-mark", icon("bell", "b_cross")),
             (3250343, "auto-mark", icon("refresh")), (3250708, "manual-mark", icon("hand")),
             (3251071, "dot", icon("node")), (3251181, "lock-mark", icon("lock")),
             (3298908, "event-appear", icon("arrow_up", colours={"blue": "red"})),
             (3299068, "event-disappear", icon("arrow_up", colours={"blue": "green"})),
             (3299215, "event-pulse", icon("energy")), (3299430, "event-system", icon("gear")),
             (3299627, "acknowledged", icon("check", "b_check")), (3299941, "not-acknowledged", icon("bell")),
             (3314608, "box-checked", icon("field_bool")), (3314766, "box-empty", icon("field_none")),
             (3316491, "digital", E["scaled"](icon("bulb"), 2)), (3316824, "analog", E["scaled"](icon("meter"), 2)),
             (3317174, "setpoint", E["scaled"](icon("pencil"), 2)), (3317504, "user-mark", E["scaled"](icon("user"), 2)))
    for ident, name, g in small:
        yield ident, "term-" + name, g, None

    # Journal event kinds, shared with the pages.
    yield 71101, "event-pulse", icon("energy"), None
    yield 71192, "event-appear", icon("arrow_up", colours={"blue": "red"}), None
    yield 71283, "event-disappear", E["rotated"](icon("arrow_up", colours={"blue": "green"})), None
    yield 71405, "event-system", icon("gear", colours={"grey": "blue"}), None
    yield 71527, "event-acknowledged", icon("check"), None
    yield 71618, "event-attached", icon("paperclip"), None
