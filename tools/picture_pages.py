"""Pictures of the node classes, pages and page pieces of the subsystems
above the kernel (resources, links, web pages, synoptics, trends, field bus,
meters, terminals, energy), by the file ids their pages and classes quote.

A recipe names a glyph of icon_art.py, then optional parts:
  "+badge"        a badge at the bottom right
  ":fam=fam"      colour family changes (blue=red ...)
  "!"             the disabled (grey) form
"""

import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

TITLE_BLUE = (0x33, 0x6D, 0xC1)


def _parse(E, recipe):
    disabled = recipe.endswith("!")
    recipe = recipe.rstrip("!")
    colours = {}
    if ":" in recipe:
        recipe, changes = recipe.split(":", 1)
        for change in changes.split(","):
            a, b = change.split("=")
            colours[a] = b
    badge = None
    if "+" in recipe:
        recipe, badge = recipe.split("+", 1)
    return E["icon"](recipe, badge, colours or None, disabled)


def _record(E, recipe, w=32, h=32):
    """An icon-record picture: the glyph on a transparent field of w x h."""
    g = _parse(E, recipe)
    k = max(1, min(w // 16, h // 16))
    big = E["scaled"](g, k)
    return E["overlay"](E["blank"](w, h), big, (w - len(big[0])) // 2, (h - len(big)) // 2)


def _bar(E, w, h, top, bottom, steps=None):
    return E["vgradient"](w, h, top, bottom, steps or 4)


def _edge(E, w, h, top, bottom, border, side):
    """The rounded end of a bar: a border column and the bar's shading."""
    g = _bar(E, w, h, top, bottom, 4)
    x = 0 if side == "left" else w - 1
    for y in range(h):
        g[y][x] = border
    g[0][x] = "."
    g[h - 1][x] = "."
    return g


_MINI = {
    # 7 x 7 marks of the control characters (one colour on transparent).
    "nul": ["..nnn..", ".n...n.", "n...n.n", "n..n..n", "n.n...n", ".n...n.", "..nnn.."],
    "stx": ["n......", "nnn....", "nnnnn..", "nnnnnnn", "nnnnn..", "nnn....", "n......"],
    "etx": [".......", ".nnnnn.", ".nnnnn.", ".nnnnn.", ".nnnnn.", ".nnnnn.", "......."],
    "enq": ["..nnn..", ".n...n.", ".....n.", "...nn..", "...n...", ".......", "...n..."],
    "tab": [".....n.", ".....n.", "..n..n.", "nnnnnn.", "..n..n.", ".....n.", ".....n."],
    "lf": ["...n...", "...n...", "...n...", "...n...", "n..n..n", ".n.n.n.", "..nnn.."],
    "cr": ["......n", "......n", "..n...n", ".nn...n", "nnnnnnn", ".nn....", "..n...."],
    "esc": ["nnnnn..", "nn.....", "n.n....", "n..n...", "....n..", ".....n.", "......n"],
}


def _mini(name, colour="n"):
    return [[colour if c != "." else "." for c in row] for row in _MINI[name]]


def _route(E, code):
    """A 10 x 10 piece of a drawn connection: bit 0 up, 1 right, 2 down, 3 left."""
    g = E["blank"](10, 10)
    ink = "k"
    if code & 1:
        for y in range(0, 5):
            g[y][4] = ink
    if code & 2:
        for x in range(4, 10):
            g[4][x] = ink
    if code & 4:
        for y in range(4, 10):
            g[y][4] = ink
    if code & 8:
        for x in range(0, 5):
            g[4][x] = ink
    if code == 16:  # a junction: every side and a dot
        for i in range(10):
            g[i][4] = g[4][i] = ink
        for y in range(3, 6):
            for x in range(3, 6):
                g[y][x] = ink
    if code == 0:
        g[4][4] = "l"
    return g


def _text(E, text, colour, font="Lat15-TerminusBold22x11.psf.gz"):
    import gen_terminal_bitmaps as tb
    w, h, rb, glyphs = tb._read_psf(os.path.join("/usr/share/consolefonts", font))
    cols = []
    for ch in text:
        bitmap = glyphs.get(ord(ch))
        if ch == " " or bitmap is None:
            cols += [0] * (w // 2)
            continue
        c = tb._columns(bitmap, w, h, rb)
        inked = [i for i, v in enumerate(c) if v]
        cols += c[inked[0]:inked[-1] + 1] + [0]
    g = [["."] * len(cols) for _ in range(h)]
    for x, bits in enumerate(cols):
        for y in range(h):
            if bits >> y & 1:
                g[y][x] = colour
    # Drop blank rows above and below.
    rows = [r for r in g]
    while rows and all(c == "." for c in rows[0]):
        rows.pop(0)
    while rows and all(c == "." for c in rows[-1]):
        rows.pop()
    return rows


def _banner(E, subtitle):
    w, h = 420, 56
    g = E["vgradient"](w, h, (0x4A, 0x82, 0xD4), (0x26, 0x58, 0xA8), 6)
    g = E["overlay"](g, E["scaled"](E["glyph"]("home_station"), 2), 12, 12)
    title = _text(E, "brixy-Data-PC", (0xFF, 0xFF, 0xFF))
    g = E["overlay"](g, title, 56, 8)
    sub = _text(E, subtitle, (0xD8, 0xE6, 0xF8), "Lat15-Terminus16.psf.gz")
    return E["overlay"](g, sub, 58, 34)


def _module_picture(E):
    """The energy-sensor module: a grey case with terminals, LEDs and its name."""
    w, h = 244, 225
    g = E["blank"](w, h)
    case = E["rounded"](E["vgradient"](224, 205, (0xEE, 0xEE, 0xEC), (0xC8, 0xCB, 0xC4), 4), 8, (0x55, 0x57, 0x53))
    g = E["overlay"](g, case, 10, 10)
    for row_y in (22, 196):
        for i in range(9):
            x = 26 + i * 22
            screw = [["."] + ["k"] * 8 + ["."]] + [["k"] + ["g"] * 8 + ["k"] for _ in range(8)] + [["."] + ["k"] * 8 + ["."]]
            for d in range(1, 9):
                screw[d][d] = "K" if d in (4, 5) else screw[d][d]
            g = E["overlay"](g, screw, x, row_y - 4)
    label = E["rounded"]([[(0x20, 0x4A, 0x87)] * 150 for _ in range(40)], 4)
    g = E["overlay"](g, label, 47, 90)
    g = E["overlay"](g, _text(E, "PELMO 9I", (0xFF, 0xFF, 0xFF)), 70, 98)
    for i, colour in enumerate(("G", "G", "y", "r")):
        led = [[".", colour, colour, "."], [colour] * 4, [colour] * 4, [".", colour, colour, "."]]
        g = E["overlay"](g, led, 60 + i * 36, 150)
    return g


def _block_box(size, stripe, mark):
    """A function block's picture: a framed white box, its family's colour
    as a band at the top and a mark of its kind in the middle."""
    g = []
    for y in range(size):
        row = []
        for x in range(size):
            if x in (0, size - 1) or y in (0, size - 1):
                row.append("k")
            elif y < max(3, size // 5):
                row.append(stripe)
            else:
                row.append("W")
        g.append(row)
    c = size // 2
    for d in range(-(size // 6), size // 6 + 1):
        if mark in ("+", "-", "="):
            g[c][c + d] = "k"
        if mark == "+":
            g[c + d][c] = "k"
        if mark == "=":
            g[c + 2][c + d] = "k"
        if mark == "/":
            g[c - d][c + d] = "k"
    return g


def entries(E):
    I = lambda r: _parse(E, r)  # noqa: E731
    R = lambda r, w=32, h=32: _record(E, r, w, h)  # noqa: E731
    P = lambda r, w=64, h=64, k=3: E["panel"](w, h, _parse(E, r), k)  # noqa: E731

    icons = (
        # Resources and their pages.
        (353173, "resources", "sensor"),
        (353299, "resource-out-of-service", "sensor+b_cross!"),
        (353425, "resource-fault", "sensor+b_warning"),
        (21829, "resource-in-fault", "warning:yellow=red"),
        # Alarm states of a resource beside the witness pictures (355556 off,
        # 355699 on) and 356145 (not running): on and acknowledged, in fault;
        # off and awaiting acknowledgement follows the table.
        (355842, "witness-on-acknowledged", "eye+b_check"),
        (356288, "witness-fault", "eye+b_warning"),
        (350070, "no-graphic", "picture!"),
        (356931, "link-toward-site", "globe+b_arrow"),
        (155643, "link-toward-synoptic", "picture+b_arrow"),
        (159066, "back-to-origin", "arrow_back"),
        (353566, "print-example", "printer"),
        (2303564, "line-printer", "printer"),
        (2301771, "diy-resource", "gear"), (400713, "script-resource", "script"),
        (402917, "script-flux-resource", "flow"), (410204, "script-driver-resource", "antenna"),
        (413578, "email-script-resource", "antenna+b_arrow"),
        (410406, "sms-script-resource", "phone+b_arrow"),
        (2263229, "chronometer", "clock"),
        (2305437, "counter-deductor", "counter"),
        (2385887, "action-schedule", "calendar+b_clock"),
        (2392077, "photo-recording", "camera"),
        (2396226, "recorded-photos", "picture"),
        (2584805, "transfer-law", "chart"),
        (2587571, "lock", "lock"),
        (278501, "flow-model", "flow+b_pencil"),
        (3351332, "flow-calculation", "flow+b_gear"),
        (3351666, "flow-meter", "flow"),
        (2207167, "local-digital", "field_bool"),
        (2209261, "local-analog", "field_number"),
        (2211791, "local-text", "field_string"),
        (2364302, "forcing-automatic", "refresh"),
        (2365173, "forcing-manual", "hand"),
        (2390789, "trace-sent", "arrow_right"),
        (2390875, "trace-received", "arrow_back:blue=green"),
        (2390963, "trace-error", "cross_small"),
        (2391039, "trace-note", "info"),
        (13694, "add", "plus"),
        (21434, "rule-valid", "check"),
        (22197, "result", "info"),
        (26354, "protocol", "plug"),
        (1034, "tcpip-mixed", "globe"),
        (2275514, "connect-network", "plug"),
        (2275687, "ethernet", "network"),
        (59919, "equipment-member", "machine"),
        (61636, "class-member", "cube"),
        (69388, "zone-member", "zone"),
        (2206666, "script-info", "info"),
        (2206359, "script-edit", "script+b_pencil"),
        (2206910, "routines", "menu"),
        (2206801, "back-to-script", "arrow_back"),
        (2207030, "synoptic-script", "script"),
        (3533249, "unit-tag", "tag"),
        (3533445, "edit-tag", "tag+b_pencil"),
        # Families of the unit editor's filter.
        (3527074, "unit-family-all", "grid"),
        (3527412, "unit-family-various", "box"),
        (3527799, "unit-family-comfort", "thermometer"),
        (3528145, "unit-family-dimension", "cube"),
        (3528387, "unit-family-electricity", "plug"),
        (3528717, "unit-family-energy", "energy"),
        (3529133, "unit-family-environment", "bulb"),
        (3529583, "unit-family-finance", "counter"),
        (3530014, "unit-family-fluid", "valve"),
        (3530422, "unit-family-mechanics", "gear"),
                (387450, "link-direct", "link"),
        (387531, "link-inverted", "link_inverse"),
        (161131, "link-other", "link+b_arrow"),
        (387618, "output-row", "pin_out:W=d"),  # filled: it must end before 387698
        (387897, "block-others", "block"),
        # Links and networks.
        (46383, "com-network-terminal", "plug+b_gear"),
        (47882, "modem-ls-network", "phone+b_gear"),
        (52044, "dorle-network", "plug"),
        (342022, "modem-network", "phone"),
        (345324, "gsm-network", "antenna"),
        (2444479, "terminal-module", "chip"),
        (2250903, "modbus-site", "chip+b_arrow"),
        (2255426, "modbus-range", "grid"),
        (2257636, "modbus-bit", "kind_bool"),
        (2257796, "modbus-word", "kind_number"),
        (2257946, "modbus-float", "field_number"),
        (2258091, "point-import", "pin_in:green=blue"),
        (2259591, "point-export", "pin_out:green=blue"),
        (2261159, "point-exchange", "refresh:green=blue"),
        (2263074, "modbus-bridge", "plug+b_arrow"),
        # Web pages and controls.
        (5891, "measure", "tag"),
        (8464, "not-found", "question"),
        (11574, "move-up", "arrow_up"),
        # The trend graph's navigation: the next and the previous window.
        (12221, "window-next", "arrow_right"),
        (12371, "window-previous", "prev"),
        (12520, "slide-opened", "tree_minus"),
        (12700, "slide-closed", "tree_plus"),
        (12880, "image-toggle", "node"),
        # Title-bar actions: enable (also the close button of the pickers
        # and the calendar), cancel, refresh, print.
        (13444, "enable", "check"),
        (13538, "cancel", "cross_small"),
        (15990, "refresh", "refresh:green=blue"),
        (19209, "print", "printer"),
        (14080, "question", "question"),
        (15622, "edit", "pencil"),
        (16153, "refresh-on", "refresh"),
        (16653, "refresh-off", "refresh!"),
        (16788, "picture-explorer", "picture+b_arrow"),
        (16962, "remove", "cross_small"),
        (17599, "help", "question"),
        (17450, "resource-properties", "gear"),
        (17769, "parameters", "gear"),
        (20470, "export", "document+b_down"),
        (20752, "slide-delete", "delete"),
        (24126, "sending", "clock"),
        (25172, "session", "user+b_clock"),
        (25338, "log-off", "arrow_back:blue=red"),
        (26442, "class-explorer", "cube+b_arrow"),
        (26569, "coefficient-graph", "chart"),
        (43532, "close-colour-picker", "cross_small"),
        (44656, "cancel-filters", "delete"),
        (45874, "file", "document"),
        (46073, "picture-library", "picture"),
        (64587, "groups-root", "tag"),
        (72011, "acknowledge", "check"),
        (72133, "acknowledge-all", "check+b_check"),
        (72431, "delete-all", "delete"),
        (73047, "attached-files", "paperclip"),
        (73249, "saturdays", "calendar"),
        (73361, "sundays", "calendar:red=blue"),
        (146986, "html-history", "chart+b_arrow"),
        (148569, "format", "style"),
        (154593, "drag", "hand"),
        (156012, "components", "block"),
        (157311, "menu", "menu"),
        (157411, "menu-entry-on", "check"),
        (157534, "menu-element", "page"),
        (158603, "web-style", "style"),
        (158810, "explorer", "window"),
        (158938, "picker", "magnifier"),
        (159384, "picture-folder", "picture"),
        (159650, "explore", "magnifier"),
        (160649, "explore-node", "arrow_right"),
        (160742, "no-resource", "cross_small!"),
        (160816, "resource-link", "sensor+b_arrow"),
        (160931, "no-resource-link", "sensor!"),
        (161009, "connected-resources", "link+b_arrow"),
        (161219, "link-reversed", "link_inverse"),
        (161313, "sound", "sound"),
        (162420, "table-setup", "grid+b_gear"),
        (278738, "link-add", "plus"),
        (279322, "link-delete", "cross_small"),
        (279904, "structure-export", "box+b_down"),
        (281086, "set-picker", "set"),
        (281781, "ftp-access", "globe+b_down"),
        (351888, "resource-explorer", "sensor+b_arrow"),
        (352017, "block-resource", "sensor"),
        (355556, "witness-off", "eye!"),
        (355699, "witness-on", "eye"),
        (356145, "not-acknowledged", "bell"),
        (356443, "acknowledged", "check"),
        (356586, "event-kinds", "journal"),
        (357116, "information", "info"),
        (357250, "manual-mode", "hand"),
        (357439, "automatic-mode", "refresh"),
        (358192, "open-resource", "window+b_arrow"),
        (360142, "create-model", "block+b_plus"),
        (387257, "resource-conception", "block+b_pencil"),
        (388020, "resource-folder", "folder+b_arrow"),
        (2214237, "history-digital-block", "chart:orange=green"),
        (2214128, "history-digital", "chart:orange=green"),
        (2214420, "history-analog", "chart"),
        (2214704, "history-counter", "chart:orange=red"),
        (2215004, "history-text", "chart:orange=purple"),
        (2228578, "all-states", "menu"),
        (2247371, "sites", "globe"),
        (2377522, "screen", "monitor"),
        (2587740, "setpoint-table", "grid+b_pencil"),
        (2597893, "report", "document"),
        (2600973, "summary", "magnifier"),
        (2601086, "export-text", "document+b_down"),
        (2601275, "export-csv", "grid+b_down"),
        (2609948, "custom-graph", "chart"),
        (2610110, "history-threshold", "chart:orange=red"),
        (2610218, "history-grid", "grid"),
        (2610322, "period-hour", "clock"),
        (2610495, "period-day", "calendar"),
        (2610670, "period-week", "calendar:red=green"),
        (2610846, "period-month", "calendar:red=blue"),
        (2611021, "period-year", "calendar:red=purple"),
        # Day, week and month: the summaries and the journal's date ranges.
        (2601657, "summary-day", "calendar"),
        (2601803, "summary-week", "calendar:red=green"),
        (2601951, "summary-month", "calendar:red=blue"),
        # The yearly summaries (by day, by month).
        (2602100, "summary-year-day", "calendar:red=purple"),
        (2602247, "summary-year-month", "calendar:red=orange"),
        (2351510, "unit-production-running", "motor:blue=green"),
        (2351834, "unit-production-stopped", "motor!"),
        (2367763, "unit-production-init", "motor+b_gear"),
        (2611196, "unit-stopped", "warning"),
        (2611445, "unit-production-unavailable", "motor+b_cross"),
        (2612617, "unit-production-preheat", "motor:blue=orange"),
        (2614798, "unit-production-standby", "motor:blue=yellow"),
        (2616879, "unit-production-run-command", "motor+b_arrow"),
        (2613713, "attempts", "refresh"),
        (2614294, "running-time", "clock"),
        (2614544, "running-total", "clock+b_plus"),
        (2617831, "unit-running", "check"),
        (3226208, "smartview", "window"),
        (3374976, "energy-node", "energy"),
        (3462580, "energy-node-3", "energy+b_plus"),
        (3523293, "counter-measure", "meter+b_plus"),
        (3526860, "instant-measure", "meter"),
        (3537958, "see-resource", "sensor+b_arrow"),
        (3539164, "flow-readings", "flow"),
        (3539462, "edit-fields", "pencil"),
        (3691356, "tariff-period", "clock"),
        (3701362, "meter-tic", "meter"),
        (3704726, "meter-pme", "meter"),
        (3708983, "meter-euridis", "meter"),
        (3712556, "euridis-site", "meter+b_arrow"),
        (3716697, "inconsistency", "warning"),
        (3716886, "teleinfo-site", "meter+b_arrow"),
        (4109299, "dashboards", "dashboard"),
        (4109508, "back-home", "house"),
        (4111105, "dashboard-energy", "dashboard"),
        (4141016, "heat-integrator", "thermometer"),
        (4141412, "degree-days", "thermometer:red=blue"),
        (4141808, "unit-production", "motor"),
        (4122160, "dashboard-distribution", "dashboard:red=green"),
        (4154047, "agenda", "calendar"),
        (4167845, "open-agenda", "calendar+b_arrow"),
        (4172018, "dali-sector", "bulb"),
        (4177191, "dali-ballast", "bulb"),
        (4177318, "energy-sensor", "energy"),
        (2091402, "choice-hide", "prev"),
        (2091565, "choice-show", "prev"),
        (1855493, "branch-closed", "tree_plus"),
        (1855573, "branch-open", "tree_minus"),
    )
    for ident, name, recipe in icons:
        yield ident, name, I(recipe), None
    # The witness off (grey) with the red mark of an event not acknowledged.
    yield 355995, "witness-off-not-acknowledged", E["badged"](I("eye!"), "b_dot_red"), None

    records = (
        (2251042, "modbus-site-record", "chip"), (2255590, "modbus-range-record", "grid"),
        (2263373, "chronometer-record", "clock"), (2303751, "line-printer-record", "printer"),
        (2305633, "counter-record", "counter"), (2386021, "action-schedule-record", "calendar"),
        (2392354, "photo-record", "camera"), (2584960, "transfer-law-record", "chart"),
        (3351440, "flow-calculation-record", "flow"), (3351875, "flow-meter-record", "flow:blue=teal"),
        (410605, "custom-communication-record", "script"), (413780, "custom-communication-record-2", "antenna"),
        (2207314, "local-digital-record", "field_bool"), (2209406, "local-analog-record", "field_number"),
        (2211917, "local-text-record", "field_string"),
        (2214522, "history-analog-block", "chart"), (2214814, "history-counter-block", "chart:orange=red"),
        (2215112, "history-text-block", "chart:orange=purple"),
        (2444642, "terminal-module-record", "chip"), (2587875, "setpoint-table-record", "grid"),
        (2598043, "report-record", "document"), (4111256, "dashboard-energy-record", "dashboard"),
        (4122430, "dashboard-distribution-record", "dashboard:red=green"),
        (4141214, "heat-integrator-record", "thermometer"),
        (4141610, "degree-days-record", "thermometer:red=blue"),
        (4142006, "unit-production-record", "motor"),
        (3355584, "energy-1-record", "energy"), (3386060, "energy-3-record", "energy+b_plus"),
        (3519278, "counters-record", "counter"), (3523479, "instant-record", "meter"),
        (3701499, "meter-tic-record", "meter"), (3704861, "meter-pme-record", "meter"),
        (3709112, "meter-euridis-record", "meter"), (3712683, "euridis-site-record", "meter"),
        (3717026, "teleinfo-site-record", "meter"), (4179443, "energy-sensor-record", "energy"),
    )
    for ident, name, recipe in records:
        yield ident, name, R(recipe), None
    yield 3683203, "tariff-base-record", R("clock", 22, 26), None
    yield 2301868, "diy-record", R("gear", 20, 20), None
    yield 400915, "script-record", R("script", 20, 31), None
    yield 403148, "script-flux-record", R("flow", 26, 29), None
    yield 3687112, "tariff-option-record", R("clock:grey=blue", 22, 26), None
    yield 4154335, "agenda-record", R("calendar", 30, 39), None
    yield 4160626, "agenda-anticipation-record", R("calendar+b_clock", 30, 39), None
    yield 4172176, "dali-sector-record", R("bulb", 27, 18), None

    # Function blocks: the class icons by family and the pictures drawn in
    # their boxes on the block page, plain enough to fit before the next id
    # (the largest of the sizes that fits).
    yield 387698, "functions", _block_box(12, "b", "+"), None
    yield 387799, "block-nil", _block_box(14, "g", "-"), None
    blocks = (
        (1859511, "block-595", "b", "+", 16),
        (1859597, "block-595-box", "b", "+", 30),
        (1859732, "block-596", "b", "+", 12),
        (1859809, "block-596-box", "b", "+", 26),
        (1859924, "block-597", "b", "+", 16),
        (1860011, "block-597-box", "b", "+", 32),
        (1860148, "block-598", "b", "+", 16),
        (1860230, "block-598-box", "b", "+", 28),
        (2205401, "block-324", "b", "+", 16),
        (2205492, "block-324-box", "b", "+", 32),
        (1857793, "block-582", "e", "/", 16),
        (1857919, "block-582-box", "e", "/", 32),
        (1858153, "block-583", "e", "/", 16),
        (1858281, "block-583-box", "e", "/", 32),
        (1858519, "block-584", "e", "/", 16),
        (1858649, "block-584-box", "e", "/", 32),
        (1858888, "block-332", "e", "/", 16),
        (1859000, "block-332-box", "e", "/", 32),
        (1859203, "block-333", "e", "/", 16),
        (1859315, "block-333-box", "e", "/", 32),
        (2205138, "block-579", "e", "/", 16),
        (2205238, "block-579-box", "e", "/", 32),
        (1855718, "block-588", "r", "=", 16),
        (1855810, "block-588-box", "r", "=", 32),
        (1855973, "block-589", "r", "=", 16),
        (1856066, "block-589-box", "r", "=", 32),
        (1856243, "block-592", "r", "=", 16),
        (1856336, "block-592-box", "r", "=", 32),
        (1856511, "block-593", "r", "=", 16),
        (1856604, "block-593-box", "r", "=", 32),
        (1856786, "block-594", "r", "=", 16),
        (1856884, "block-594-box", "r", "=", 32),
        (1857521, "block-605", "r", "=", 16),
        (1857621, "block-605-box", "r", "=", 32),
        (1857068, "block-591", "r", "=", 16),
        (1857161, "block-591-box", "r", "=", 30),
        (1857288, "block-590", "r", "=", 16),
        (1857386, "block-590-box", "r", "=", 32),
        (1860355, "block-599", "p", "-", 16),
        (1860438, "block-599-box", "p", "-", 32),
        (1860571, "block-600", "p", "-", 14),
        (1860649, "block-600-box", "p", "-", 28),
        (1860768, "block-601", "p", "-", 16),
        (1860853, "block-601-box", "p", "-", 32),
        (1860989, "block-602", "p", "-", 16),
        (1861072, "block-602-box", "p", "-", 32),
        (1861207, "block-603", "p", "-", 16),
        (1861294, "block-603-box", "p", "-", 32),
        (1861441, "block-604", "p", "-", 16),
        (1861528, "block-604-box", "p", "-", 32),
        (2310609, "block-325", "a", "/", 16),
        (2310714, "block-325-box", "a", "/", 32),
        (2310892, "block-675", "a", "/", 16),
        (2311011, "block-675-box", "a", "/", 32),
        (2205668, "block-581", "y", "-", 16),
        (2205769, "block-581-box", "y", "-", 32),
        (2205933, "block-518", "y", "-", 16),
        (2206039, "block-518-box", "y", "-", 32),
        (2213853, "block-659", "y", "-", 16),
        (2213958, "block-659-box", "y", "-", 32),
        (2311789, "block-642", "y", "-", 16),
        (2311894, "block-642-box", "y", "-", 32),
        (2312122, "block-643", "y", "-", 16),
        (2312228, "block-643-box", "y", "-", 32),
        (4168150, "block-700", "y", "-", 16),
        (4168251, "block-700-box", "y", "-", 32),
        (2309399, "block-669", "m", "+", 16),
        (2309513, "block-669-box", "m", "+", 32),
        (2204162, "block-578", "r", "=", 16),
        (2204265, "block-578-box", "r", "=", 32),
        (2204442, "block-585", "r", "?", 16),
        (2204528, "block-585-box", "r", "?", 32),
        (2204680, "block-586", "b", "?", 16),
        (2204765, "block-586-box", "b", "?", 32),
        (2204917, "block-587", "g", "?", 16),
        (2205003, "block-587-box", "g", "?", 32),
        (2312684, "block-644", "r", "=", 16),
        (2312786, "block-644-box", "r", "=", 32),
        (2312411, "block-646", "r", "=", 16),
        (2312513, "block-646-box", "r", "=", 32),
        (2213349, "block-606", "e", "/", 14),
        (2213428, "block-606-box", "e", "/", 28),
        (2311226, "block-640", "a", "/", 16),
        (2311323, "block-640-box", "a", "/", 32),
        (2309704, "block-631", "a", "/", 16),
        (2309809, "block-631-box", "a", "/", 32),
        (2310000, "block-633", "a", "/", 16),
        (2310106, "block-633-box", "a", "/", 32),
        (2310303, "block-632", "a", "/", 16),
        (2310410, "block-632-box", "a", "/", 32),
        (2311501, "block-641", "e", "/", 16),
        (2311606, "block-641-box", "e", "/", 32),
        (2370088, "block-638", "e", "/", 16),
        (2370197, "block-638-box", "e", "/", 32),
        (2213554, "block-607", "y", "-", 16),
        (2213660, "block-607-box", "y", "-", 32),
        (2299375, "block-623", "e", "/", 16),
        (2299481, "block-623-box", "e", "/", 32),
        (2309095, "block-630", "m", "+", 16),
        (2309196, "block-630-box", "m", "+", 32),
        (2312962, "block-634", "t", "/", 16),
        (2313062, "block-634-box", "t", "/", 32),
        (2313241, "block-635", "t", "/", 16),
        (2313342, "block-635-box", "t", "/", 32),
        (2313518, "block-637", "t", "/", 16),
        (2313618, "block-637-box", "t", "/", 32),
        (2313797, "block-636", "t", "/", 16),
        (2313898, "block-636-box", "t", "/", 32),
        (2314074, "block-658", "t", "/", 16),
        (2314177, "block-658-box", "t", "/", 32),
    )
    for ident, name, stripe, mark, size in blocks:
        yield ident, name, _block_box(size, stripe, mark), None

    panels = (
        (2275930, "ethernet-page", "network"), (46946, "com-page", "plug"), (48061, "modem-page", "phone"),
        (52145, "wan-page", "antenna"), (345491, "network-page", "network"), (342180, "network-page-other", "globe"),
        (2377640, "screen-panel", "monitor"), (73473, "login-key", "key"), (8758, "welcome", "home_station"),
    )
    for ident, name, recipe in panels:
        yield ident, name, P(recipe), None

    # Control characters of the trace lines.
    for ident, name in ((2391677, "nul"), (2391940, "stx"), (2392008, "etx"), (2391870, "enq"),
                        (2391746, "tab"), (2391619, "lf"), (2391560, "cr"), (2391803, "esc")):
        yield ident, "char-" + name, _mini(name), None

    # Small marks of the planning page (a cell on, a cell off), the pin
    # arrow of the block drawing and the path-kind switch.
    on = [["n"] * 8 for _ in range(8)]
    off = [["g"] * 8] + [["g"] + ["W"] * 6 + ["g"] for _ in range(6)] + [["g"] * 8]
    yield 73121, "cell-on", on, None
    yield 73185, "cell-off", off, None
    arrow = E["blank"](8, 7)
    for i in range(4):
        for y in range(3 - i, 4 + i):
            arrow[y][7 - i] = "k"
    for x in range(0, 5):
        arrow[3][x] = "k"
    yield 358469, "pin-arrow", arrow, None
    swap = E["blank"](11, 9)
    for x in range(11):
        swap[2][x] = "n"
        swap[6][x] = "n"
    for d in (1, 2):
        swap[2 - d][10 - d] = swap[2 + d][10 - d] = "n"
        swap[6 - d][d] = swap[6 + d][d] = "n"
    yield 360076, "path-kind", swap, None

    # Moving rows and the pager.
    up = I("arrow_up")
    yield 11650, "move-down", E["rotated"](up), None
    prev_ = E["glyph"]("prev")
    first = E["glyph"]("first")
    yield 11725, "page-first", first, None
    yield 11868, "page-previous", prev_, None
    yield 11970, "page-next", [r[::-1] for r in prev_], None
    yield 12078, "page-last", [r[::-1] for r in first], None

    # Route pieces of the schematic views (codes 0..16 and 64).
    for ident, code in ((358544, 0), (358604, 1), (358675, 2), (358746, 3), (358807, 4), (358878, 5),
                        (358940, 6), (358998, 7), (359061, 8), (359132, 9), (359193, 10), (359250, 11),
                        (359311, 12), (359370, 13), (359433, 14), (359493, 15), (359556, 16)):
        yield ident, "route-%d" % code, _route(E, code), None
    end = E["blank"](10, 10)
    for y in range(2, 8):
        for x in range(2, 8):
            end[y][x] = "n" if 2 < x < 7 and 2 < y < 7 else "k"
    yield 359619, "route-end", end, None
    pin = _route(E, 2)
    for y in range(2, 7):
        for x in range(0, 5):
            pin[y][x] = "k" if x in (0, 4) or y in (2, 6) else "W"
    yield 359688, "route-pin", pin, None
    yield 359765, "route-column", [["l"] + ["W"] * 8 + ["l"] for _ in range(10)], None
    sel = E["blank"](10, 10)
    for i in range(10):
        c = "B" if (i // 2) % 2 == 0 else "."
        sel[0][i] = sel[9][i] = sel[i][0] = sel[i][9] = c
    yield 359827, "route-select", sel, None

    # Page pieces: box frame and background of the function-block drawing,
    # caption boxes, buttons, tabs, menu bars, separators.
    frame = [["k"] * 8] + [["k"] + ["W"] * 6 + ["k"] for _ in range(6)] + [["k"] * 8]
    yield 358367, "box-frame", frame, None
    yield 358417, "box-background", [[(0xF0, 0xF3, 0xF6)] * 8 for _ in range(8)], None
    blue_top, blue_bottom, blue_edge = (0x72, 0x9F, 0xCF), (0x34, 0x65, 0xA4), (0x20, 0x4A, 0x87)
    grey_top, grey_bottom, grey_edge = (0xF4, 0xF4, 0xF2), (0xCC, 0xCE, 0xC8), (0x88, 0x8A, 0x85)
    yield 6974, "caption-left", _edge(E, 5, 20, blue_top, blue_bottom, blue_edge, "left"), None
    yield 6865, "caption-background", _bar(E, 10, 20, blue_top, blue_bottom), None
    yield 7180, "caption-right", _edge(E, 5, 20, blue_top, blue_bottom, blue_edge, "right"), None
    yield 6048, "tab-left", _edge(E, 4, 22, blue_top, blue_bottom, blue_edge, "left"), None
    yield 6388, "tab-background", _bar(E, 8, 22, blue_top, blue_bottom), None
    yield 6218, "tab-right", _edge(E, 4, 22, blue_top, blue_bottom, blue_edge, "right"), None
    yield 6543, "tab-off-left", _edge(E, 3, 22, grey_top, grey_bottom, grey_edge, "left"), None
    yield 6763, "tab-off-background", _bar(E, 8, 22, grey_top, grey_bottom), None
    yield 6653, "tab-off-right", _edge(E, 3, 22, grey_top, grey_bottom, grey_edge, "right"), None
    yield 42704, "script-button-left", _edge(E, 4, 20, grey_top, grey_bottom, grey_edge, "left"), None
    yield 42836, "script-button-background", _bar(E, 8, 20, grey_top, grey_bottom), None
    yield 43021, "script-button-right", _edge(E, 4, 20, grey_top, grey_bottom, grey_edge, "right"), None
    yield 43154, "picture-button-left", _edge(E, 4, 24, grey_top, grey_bottom, grey_edge, "left"), None
    yield 43291, "picture-button-background", _bar(E, 8, 24, grey_top, grey_bottom), None
    yield 43394, "picture-button-right", _edge(E, 4, 24, grey_top, grey_bottom, grey_edge, "right"), None
    combo = E["blank"](9, 9)
    for i in range(4):
        for x in range(i, 9 - i):
            combo[2 + i][x] = "k"
    yield 42630, "combo-arrow", combo, None
    yield 161850, "button-background", E["rounded"](_bar(E, 160, 21, grey_top, grey_bottom, 4), 3, grey_edge), None
    yield 162197, "cancel-small", [r[1:14] for r in I("cross_small")[1:14]], None
    yield 162309, "enable-small", [r[1:14] for r in I("check")[1:14]], None
    arrow = E["blank"](5, 9)
    for i in range(5):
        for y in range(i, 9 - i):
            arrow[y][i] = "W"
    yield 165282, "menu-arrow", arrow, None
    yield 166115, "menu-separator-horizontal", [["l"] * 16, ["W"] * 16], None
    yield 166160, "menu-separator-vertical", [["l", "W"] for _ in range(16)], None
    # Skin pictures: title, menu and panel backgrounds.
    # The menu bar: the skin writes the captions of the other menus in blue
    # (#4176B2) on the background, the selected one in white on its tab, so
    # the background is light and the tab dark.
    menu_top, menu_bottom = (0xFF, 0xFF, 0xFF), (0xDC, 0xE6, 0xF3)
    tab_top, tab_bottom, tab_edge = (0x4A, 0x80, 0xCC), (0x24, 0x56, 0xA4), (0x1A, 0x44, 0x88)
    yield 2057251, "frame-body", _bar(E, 4, 16, (0xFA, 0xFB, 0xFC), (0xF0, 0xF2, 0xF5), 2), None
    yield 2057436, "menu-selected-left", _edge(E, 4, 30, tab_top, tab_bottom, tab_edge, "left"), None
    yield 2058369, "menu-selected-middle", _bar(E, 8, 30, tab_top, tab_bottom), None
    yield 2059263, "menu-selected-right", _edge(E, 4, 30, tab_top, tab_bottom, tab_edge, "right"), None
    yield 2060196, "menu-background", _bar(E, 8, 30, menu_top, menu_bottom), None
    yield 2061090, "submenu-background", [[(0x34, 0x6E, 0xC2)]], None
    yield 2061152, "tree-background", _bar(E, 8, 64, (0xFA, 0xFB, 0xFC), (0xE2, 0xE8, 0xF0), 8), None
    yield 2062002, "resource-title", _bar(E, 8, 28, (0x72, 0x9F, 0xCF), (0x20, 0x4A, 0x87)), None
    yield 2063240, "action-bar", _bar(E, 1, 26, (0xF4, 0xF4, 0xF2), (0xC8, 0xCB, 0xC4), 4), None
    yield 2063304, "action-bar-separator", [["g", "W"] for _ in range(20)], None
    yield 2064152, "header-grey", _bar(E, 8, 22, (0xEE, 0xEE, 0xEC), (0xC0, 0xC0, 0xC0)), None
    yield 2064697, "choice-background", _bar(E, 8, 64, (0x4A, 0x82, 0xD4), (0x26, 0x58, 0xA8), 8), None
    yield 2065963, "choice-border-horizontal", [["g"] * 8, ["W"] * 8, ["L"] * 8], None
    yield 2066090, "choice-border-vertical", [["g", "W", "L"] for _ in range(8)], None
    yield 2066217, "slide-group", _bar(E, 8, 24, (0xD8, 0xE6, 0xF8), (0x9C, 0xBC, 0xE4)), None
    # Title banners by language: French (any other), English, German,
    # Italian, Spanish.
    for ident, lang, sub in ((2091730, "fr", "T\u00e9l\u00e9gestion"), (2113896, "en", "Remote management"),
                             (2135914, "de", "Fernwirkstation"), (2157373, "it", "Telegestione"),
                             (2181169, "es", "Telegesti\u00f3n")):
        yield ident, "title-" + lang, _banner(E, sub), None
    # The maker's web-site link and the login background.
    site = E["rounded"](E["vgradient"](88, 31, (0x4A, 0x82, 0xD4), (0x26, 0x58, 0xA8), 4), 4, (0x20, 0x4A, 0x87))
    yield 3691517, "web-site", E["overlay"](site, _text(E, "brixy", (0xFF, 0xFF, 0xFF)), 17, 7), None
    login = E["vgradient"](315, 280, (0xFF, 0xFF, 0xFF), (0xE6, 0xEC, 0xF4), 8)
    faint = E["recolour"](E["glyph"]("home_station"),
                          {"k": "L", "K": "L", "g": "w", "n": "b", "b": "c", "B": "c", "e": "c", "G": "c", "R": "c", "Y": "c"})
    yield 124451, "login-background", E["overlay"](login, E["scaled"](faint, 12), 60, 40), None
    yield 4189464, "energy-sensor-module", _module_picture(E), None
