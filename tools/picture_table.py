"""Which picture each built-in file id holds, and the picture library table.

entries(env) yields (file id, file name, pixel grid, exact byte size or None).
The ids are those the program's pages and node classes quote; ids of pictures
described without a number come from kernel/lib/file_ids.h (env["ids"]).
"""

import os
import sys

BLOCK_SIZE = 4203039

# Files named by id that this program does not carry as pictures: page
# scripts, style sheets, start pages and device firmware. Pictures must end
# before them.
RESERVED = {
    30249: "common page script",
    40698: "common style sheet",
    148735: "view-layer script",
    152896: "editor script",
    360327: "routing script",
    364928: "schematic script",
    439473: "drop-down menu script",
    606518: "device firmware 1",
    1217228: "device firmware 3",
    3530794: "tag editor style sheet",
    3638286: "agenda start page",
    3639949: "grapher start page",
}


def reserved_ids():
    return RESERVED


# --- node and page icons of the kernel and the object tree -------------------

def kernel_entries(E):
    icon, ids = E["icon"], E["ids"]
    panel, glyph = E["panel"], E["glyph"]
    yield 1, "kind-none", icon("kind_none"), None
    yield 98, "kind-boolean", icon("kind_bool"), None
    yield 203, "kind-number", icon("kind_number"), None
    yield 307, "kind-text", icon("kind_string"), None
    yield 407, "kind-blob", icon("kind_blob"), None
    yield 502, "value-none", icon("field_none"), None
    yield 599, "value-boolean", icon("field_bool"), None
    yield 703, "value-number", icon("field_number"), None
    yield 814, "value-text", icon("field_string"), None
    yield 926, "value-blob", icon("field_blob"), None
    yield 2825, "network", icon("network"), None
    yield 4048, "tree-collapsed", icon("tree_plus"), None
    yield 4119, "tree-expanded", icon("tree_minus"), None
    yield 1855650, "branch-leaf", icon("tree_leaf"), None
    yield 4201, "node", icon("node"), 67
    yield 4272, "folder", icon("folder"), None
    yield 4436, "alias", icon("alias"), None
    yield 4525, "link-read", icon("link"), None
    yield 4606, "link-read-inverse", icon("link_inverse"), None
    yield 4688, "variable-json", icon("json"), None
    yield 5745, "procedure", icon("procedure"), None
    yield 5844, "blank", [["."]], 43
    yield 11425, "link-chooser", icon("link", "b_arrow"), None
    yield 13896, "delete", icon("delete"), None
    yield 15827, "duplicate", icon("duplicate"), None
    yield 19455, "broadcast", icon("megaphone"), None
    yield 22008, "warning", icon("warning"), None
    yield 43598, "variable-date", icon("calendar"), None
    yield 71709, "journal", icon("journal"), None
    yield 72721, "journal-ongoing", icon("journal", "b_dot_red"), None
    yield 148157, "account", icon("user", "b_pencil"), None
    yield 148328, "command", icon("hand"), None
    yield 147110, "user-principal", icon("user", "b_star"), None
    yield 147270, "user-disabled", icon("user", disabled=True), None
    yield 147496, "user-system", icon("user", "b_gear"), None
    yield 147652, "user-system-disabled", icon("user", "b_gear", disabled=True), None
    yield 147828, "user-anonymous", icon("user", "b_question", colours={"blue": "grey"}), None
    yield 147987, "user-anonymous-disabled", icon("user", "b_question", disabled=True), None
    yield 2222830, "user", icon("user"), None
    yield 2223047, "user-panel", panel(64, 64, glyph("user"), 3), None
    yield 280049, "pin-out-digital", icon("pin_out"), None
    yield 280166, "pin-out-analog", icon("pin_out", colours={"green": "blue"}), None
    yield 280289, "pin-out-text", icon("pin_out", colours={"green": "orange"}), None
    yield 280410, "pin-in-digital", icon("pin_in"), None
    yield 280527, "pin-in-analog", icon("pin_in", colours={"green": "blue"}), None
    yield 280645, "pin-in-text", icon("pin_in", colours={"green": "orange"}), None
    yield 281218, "system", icon("gear"), None
    yield 352987, "consultation", icon("eye"), None
    yield 2618783, "variable-array", icon("grid"), None
    yield 3694932, "station", panel(64, 64, glyph("home_station"), 3), None

    # Pictures without an id of their own. Member states 0..5: standby,
    # active, active acknowledged, inactive not acknowledged, out of
    # service, fault; one colour per state, the same for groups and zones.
    state_colour = ("e", "r", "a", "y", None, "p")
    for n, colour in enumerate(state_colour):
        for family, base, fill in (("Group", "tag", "w"), ("Zone", "zone", "W")):
            g = E["recolour"](icon(base), {fill: colour}) if colour else E["badged"](icon(base, disabled=True), "b_cross")
            if n == 5:
                g = E["badged"](g, "b_warning")
            yield ids["kIcon%sState%d" % (family, n)], "%s-state-%d" % (family.lower(), n), g, None
    machine_badge = (None, "b_dot_red", "b_check", "b_warning", "b_cross", "b_cross")
    for n, badge in enumerate(machine_badge):
        g = icon("machine", badge, disabled=(n == 4))
        if n == 2:
            g = icon("machine", badge, colours={"green": "orange"})
        if n == 5:
            g = icon("machine", "b_warning", colours={"blue": "red"})
        yield ids["kIconEquipmentState%d" % n], "equipment-state-%d" % n, g, None
    yield ids["kIconClassMember"], "class-member", icon("cube"), None
    yield ids["kIconAttribFolder"], "attribute-folder", icon("folder", "b_gear"), None
    yield ids["kIconGroupFolder"], "group-folder", icon("folder", "b_lock"), None
    yield ids["kIconEquipmentFolder"], "equipment-folder", icon("folder", "b_gear"), None
    yield ids["kIconClassFolder"], "class-folder", icon("folder", "b_star"), None
    yield ids["kIconZone"], "zone", icon("zone"), None
    yield ids["kIconSet"], "set", icon("set"), None
    yield ids["kIconSetFolder"], "set-folder", icon("folder", "b_set"), None
    yield ids["kIconFlashDisk"], "flash-store", icon("flash"), None
    yield ids["kIconFlashFile"], "flash-file", icon("document"), None
    yield ids["kIconFlashStructure"], "flash-structure", icon("document", "b_check"), None
    yield ids["kIconFlashConfig"], "flash-config", icon("document", "b_gear"), None
    yield ids["kIconFlashConfigNext"], "flash-config-next", icon("document", "b_arrow"), None
    yield ids["kIconFlashBootApp"], "flash-boot-app", icon("chip", "b_star"), None
    yield ids["kIconFlashApp"], "flash-app", icon("chip"), None
    yield ids["kIconFlashError"], "flash-error", icon("document", "b_cross"), None
    # The import picture (point-import) in the colour of the import chain's end.
    yield ids["kIconIEPointOutput"], "point-output", icon("pin_in", colours={"green": "orange"}), None
    yield ids["kPictureGroupFamily"], "group-family", panel(64, 64, glyph("tag"), 3), None
    yield ids["kPictureEquipmentFamily"], "equipment-family", panel(64, 64, glyph("machine"), 3), None
    yield ids["kPictureClassFamily"], "class-family", panel(64, 64, glyph("cube"), 3), None
    yield ids["kPictureZone"], "zone-picture", panel(64, 64, glyph("zone"), 3), None
    yield ids["kPictureFlashStore"], "flash-store-picture", panel(64, 64, glyph("flash"), 3), None
    yield ids["kPictureSmallScreen"], "small-screen", panel(64, 64, glyph("phone"), 3), None
    for state, top, bottom, edge in (("On", (0x72, 0x9F, 0xCF), (0x34, 0x65, 0xA4), (0x20, 0x4A, 0x87)),
                                     ("Off", (0xEE, 0xEE, 0xEC), (0xBA, 0xBD, 0xB6), (0x88, 0x8A, 0x85))):
        mid = E["vgradient"](1, 24, top, bottom, 6)
        left = [[edge] + [c] * 2 for c in (r[0] for r in mid)]
        right = [[c] * 2 + [edge] for c in (r[0] for r in mid)]
        left[0] = [".", edge, edge]
        right[0] = [edge, edge, "."]
        yield ids["kPictureTab%sLeft" % state], "tab-%s-left" % state.lower(), left, None
        yield ids["kPictureTab%sMiddle" % state], "tab-%s-middle" % state.lower(), \
            [[edge]] + mid[1:], None
        yield ids["kPictureTab%sRight" % state], "tab-%s-right" % state.lower(), right, None


def entries(env):
    here = os.path.dirname(os.path.abspath(__file__))
    sys.path.insert(0, here)
    import picture_terminal
    import picture_library
    import picture_pages
    import picture_sprites
    import picture_radio
    import picture_tavel
    yield from kernel_entries(env)
    yield from picture_pages.entries(env)
    yield from picture_terminal.entries(env)
    yield from picture_library.entries(env)
    yield from picture_sprites.entries(env)
    yield from picture_radio.entries(env)
    yield from picture_tavel.entries(env)


def image_table():
    import picture_library
    return picture_library.table()
