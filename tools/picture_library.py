"""The picture library: numbered pictures that synoptic sprites and pages pick
by number ("/VIL" + four digits), with their type words.

Type word: bits 0-1 size class (1 small, 2 medium, 3 large), bit 2 animated,
bits 3-5 family (0 standard), bits 8-15 kind, bits 16-31 domain bits.
"""

# Kinds of this library.
INDICATOR, MACHINE, FLUID, MEASURE, BUILDING, COMMUNICATION, NAVIGATION, ENERGY = range(1, 9)
# Domain bits.
WATER, HEATING, ELECTRICITY, BUILDING_D = 0x1, 0x2, 0x4, 0x8

# (entry, file id, name, glyph, colours, badge, kind, domains)
LIBRARY = (
    (1, 7901, "lamp-on", "bulb", None, None, INDICATOR, 0),
    (2, 2900001, "lamp-off", "bulb_off", None, None, INDICATOR, ELECTRICITY | BUILDING_D),
    (3, 2901025, "bell", "bell", None, None, INDICATOR, BUILDING_D),
    (4, 2902049, "alarm", "bell", None, "b_dot_red", INDICATOR, BUILDING_D),
    (5, 2903073, "warning", "warning", None, None, INDICATOR, WATER | HEATING | ELECTRICITY | BUILDING_D),
    (6, 2904097, "check", "check", None, None, INDICATOR, WATER | HEATING | ELECTRICITY | BUILDING_D),
    (7, 2905121, "pump", "pump", None, None, MACHINE, WATER | HEATING),
    (8, 2906145, "pump-running", "pump", {"blue": "green"}, None, MACHINE, WATER | HEATING),
    (9, 2907169, "pump-fault", "pump", {"blue": "red"}, None, MACHINE, WATER | HEATING),
    (10, 2908193, "fan", "fan", None, None, MACHINE, HEATING),
    (11, 2909217, "motor", "motor", None, None, MACHINE, ELECTRICITY),
    (12, 2910241, "valve", "valve", None, None, FLUID, WATER | HEATING),
    (13, 2911265, "valve-open", "valve", {"blue": "green"}, None, FLUID, WATER | HEATING),
    (14, 2912289, "valve-closed", "valve", {"blue": "red"}, None, FLUID, WATER | HEATING),
    (15, 2913313, "flow", "flow", None, None, FLUID, WATER | HEATING),
    (16, 2914337, "thermometer", "thermometer", None, None, MEASURE, HEATING),
    (17, 2915361, "sensor", "sensor", None, None, MEASURE, HEATING),
    (18, 2916385, "meter", "meter", None, None, MEASURE, WATER | ELECTRICITY),
    (19, 2917409, "counter", "counter", None, None, MEASURE, WATER | ELECTRICITY),
    (20, 2918433, "chart", "chart", None, None, MEASURE, WATER | HEATING | ELECTRICITY),
    (21, 2919457, "house", "house", None, None, BUILDING, BUILDING_D),
    (22, 2920481, "lock", "lock", None, None, BUILDING, BUILDING_D),
    (23, 2921505, "key", "key", None, None, BUILDING, BUILDING_D),
    (24, 2922529, "camera", "camera", None, None, BUILDING, BUILDING_D),
    (25, 2923553, "antenna", "antenna", None, None, COMMUNICATION, BUILDING_D),
    (26, 2924577, "phone", "phone", None, None, COMMUNICATION, BUILDING_D),
    (27, 2925601, "mail", "mail", None, None, COMMUNICATION, BUILDING_D),
    (28, 2926625, "globe", "globe", None, None, COMMUNICATION, BUILDING_D),
    (29, 2927649, "arrow-right", "arrow_right", None, None, NAVIGATION, 0xF),
    (30, 2928673, "arrow-back", "arrow_back", None, None, NAVIGATION, 0xF),
    (31, 2929697, "arrow-up", "arrow_up", None, None, NAVIGATION, 0xF),
    (32, 2930721, "home", "home_station", None, None, NAVIGATION, 0xF),
    (33, 2931745, "energy", "energy", None, None, ENERGY, ELECTRICITY),
    (34, 2932769, "plug", "plug", None, None, ENERGY, ELECTRICITY),
    (35, 2933793, "clock", "clock", None, None, INDICATOR, 0xF),
    (36, 2934817, "calendar", "calendar", None, None, INDICATOR, 0xF),
    (40, 2935841, "info", "info", None, None, NAVIGATION, 0xF),
    (41, 2936865, "question", "question", None, None, NAVIGATION, 0xF),
    (307, 2937889, "state-on", "bulb", None, "b_check", INDICATOR, 0xF),
    (308, 2938913, "state-off", "bulb_off", None, None, INDICATOR, 0xF),
)

# Entries naming pictures drawn elsewhere: the seven kind pictures of the
# graphic terminals' screen views (their terminal images 128, 130 ... 140),
# which a view's picture path selects by number.
# (entry, file id, kind, domains)
TERMINAL_VIEW_KINDS = (
    (561, 3307998, INDICATOR, 0xF),
    (562, 3309969, INDICATOR, 0xF),
    (563, 3311601, INDICATOR, 0xF),
    (564, 3313028, INDICATOR, 0xF),
    (565, 3305940, INDICATOR, 0xF),
    (566, 3302338, INDICATOR, 0xF),
    (567, 3304304, INDICATOR, 0xF),
)

SIZE_MEDIUM = 2


def type_word(kind, domains):
    return SIZE_MEDIUM | (kind << 8) | (domains << 16)


def entries(E):
    for n, ident, name, base, colours, badge, _kind, _dom in LIBRARY:
        yield ident, "vil%04d-%s" % (n, name), E["scaled"](E["icon"](base, badge, colours), 2), None


def table():
    rows = [(n, ident, type_word(kind, dom)) for n, ident, _name, _b, _c, _bd, kind, dom in LIBRARY]
    rows += [(n, ident, type_word(kind, dom)) for n, ident, kind, dom in TERMINAL_VIEW_KINDS]
    return rows
