"""The enOcean device classes' pictures: a node icon (16 x 16) and a page
picture (32 x 32) for each class, and the valve actuator's two page pictures
(26 x 26), one for each kind of setpoint.

entries(env) yields (file id, file name, pixel grid, exact byte size or None)
as picture_table.entries does; the ids are those meters/enocean quotes.
"""

from picture_pages import _parse, _record

# class id, name, recipe of the glyph (picture_pages' notation).
CLASSES = (
    (360, "rocker", "hand"),
    (361, "contact-1bs", "window"),
    (362, "temperature-0-40", "thermometer"),
    (363, "temperature-20-60", "thermometer:red=blue"),
    (364, "temperature-10-90", "thermometer:red=orange"),
    (365, "light", "bulb"),
    (366, "contact-4bs", "window+b_plus"),
    (368, "temperature-humidity", "thermometer:red=teal"),
    (369, "temperature-setpoint", "thermometer+b_arrow"),
    (370, "light-occupancy", "eye"),
    (373, "temperature-co2", "thermometer:red=green"),
    (374, "temperature-humidity-co2", "thermometer:red=purple"),
    (375, "valve-actuator", "valve"),
)

ICON_BASE = 3841000
RECORD_BASE = 3841500
STEP = 1000
VALVE_POSITION_PICTURE = 3855000
VALVE_TEMPERATURE_PICTURE = 3855500


def entries(E):
    for n, (_, name, recipe) in enumerate(CLASSES):
        yield ICON_BASE + n * STEP, "enocean-" + name, _parse(E, recipe), None
        yield RECORD_BASE + n * STEP, "enocean-" + name + "-record", _record(E, recipe), None
    yield VALVE_POSITION_PICTURE, "enocean-valve-position", _record(E, "valve", 26, 26), None
    yield VALVE_TEMPERATURE_PICTURE, "enocean-valve-temperature", _record(E, "valve:blue=red", 26, 26), None
