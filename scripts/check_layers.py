#!/usr/bin/env python3
"""Checks that every #include "..." of our code keeps to the layers.

A folder includes only headers of its own layer and of the layers below it
(LAYERS, lowest first); kernel/host/linux, the Linux code behind the host
contract, is reached only from kernel/host itself, station/ and the programs
on top (tests/, bench/, fuzz/). Test files beside the code obey the rule of
their folder. A folder of our code that the table does not place is an error
too, so a new subsystem is checked from its first file. The table itself
must keep DESIGN.md's order of folders: when code does not fit, the code
moves, not the table.

Usage: check_layers.py [TOP]     (default: the folder above scripts/)
       check_layers.py --self-test
Exit status 0 when every include keeps to the layers; otherwise 1, with one
line per offending include (file:line: why).
"""

import os
import re
import sys

# Lowest first. A folder belongs to the entry that is its longest leading
# path; folders of one entry (or of one row) may include each other.
LAYERS = [
    ["kernel/lib"],
    ["kernel/host"],  # the host contract; kernel/host/linux is its Linux code
    ["tree/core"],
    ["tree/values"],
    ["tree/journal"],
    ["tree/users"],
    ["tree/system"],
    ["tree/groups"],
    ["kernel/flash"],
    ["kernel/console"],
    ["links"],  # every links/* folder
    ["web/toolkit"],
    ["web/controls"],
    ["web/server"],  # its sessions keep their lists in grids (web/controls)
    ["web/gui"],
    ["web/pages"],
    ["web/service", "web/ria"],  # the web service and the RIA frame, on the station pages
    ["resources"],
    ["resources/points"],
    ["resources/small_screen"],  # draws on the station pages (web/pages)
    ["resources/pages"],  # the resource pages, on the points whose sections they show
    ["resources/models"],  # copies of resources; their pages draw on web/pages
    ["resources/grid"],  # the resource folder's pages, on the station pages
    ["resources/outputs"],  # output and control points; the add panel files them by kind
    ["logic"],
    ["logic/formula"],
    ["logic/blocks"],  # the script nodes and their editor, on the formula language
    # Resources that run blocks or scripts sit above the blocks they run.
    ["logic/computed"],  # computed resources; the flow meter's page, on the blocks
    ["logic/scripted"],  # script resources run the task scripts of logic/blocks
    ["synoptics"],
    ["synoptics/actors"],
    ["synoptics/pages"],  # the pages run their actors and the pages' script events
    ["synoptics/sprites"],  # the resources' sprites and their sprite tab
    ["synoptics/editor"],  # the page editor, the menu actor and the blocks' schematic views
    # The telegestion core (its folder, agents, actions and alarm agents)
    # sits below the remote sites, which queue actions in it; the agents that
    # speak the remote sites' protocols sit above them.
    ["alarms/core"],
    ["remote"],
    ["alarms"],
    ["alarms/mail"],  # mail and its SMTP client, above the agents and actions of alarms
    ["drivers"],
    ["drivers/snmp"],  # SNMP sites, trap sets and driver, on the remote sites
    ["drivers/sma"],  # SMA device managers, on the HTTP client and the remote sites
    ["drivers/iec"],  # IEC 60870-5-104 outstation and -102 meter reading, on the remote sites
    ["drivers/ftp"],  # FTP server, client sessions and transfer jobs
    ["schedules"],
    ["trends"],
    ["trends/explorer"],  # the pickers and their chooser window, on the synoptic folder
    ["trends/status"],  # the status grid, page and actors, on the pickers
    ["trends/traces"],  # the trace store and blocks, on the function blocks
    ["trends/graphs"],  # the grapher service and graph controls, on the traces
    ["fieldbus"],
    ["fieldbus/energy"],  # energy nodes and imported measurements, fed by the measuring devices
    ["fieldbus/pelmo"],  # the energy meter on the field bus, owner of energy nodes
    ["fieldbus/sensors"],  # the current and room sensors, their LAN hub and TAVEL carriers
    ["meters"],
    ["meters/dali"],  # the DALI sectors and ballasts, on the TAVEL DALI module
    ["terminals"],
    ["services"],
    ["services/share"],  # the share service, on the key folder and the VEP exchange
    ["energy"],
    ["station"],
    ["tests", "bench", "fuzz"],
]

# DESIGN.md's layers, lowest first: the table may split a folder into rows,
# never place a row of one folder among those of another.
DESIGN_ORDER = [
    ["kernel/lib"], ["kernel/host"], ["tree"], ["kernel/flash"], ["kernel/console"],
    ["links"], ["web"], ["resources"], ["logic"],
    ["synoptics"], ["alarms/core"], ["remote"], ["alarms"], ["drivers"], ["schedules"], ["trends"],
    ["fieldbus"], ["meters"], ["terminals"], ["services"], ["energy"],
    ["station"], ["tests", "bench", "fuzz"],
]

HOST_LINUX = "kernel/host/linux"
# Who may include kernel/host/linux.
HOST_LINUX_USERS = ["kernel/host", "station", "tests", "bench", "fuzz"]

SKIPPED_DIRS = {".git", "node_modules"}
SOURCE_SUFFIXES = (".h", ".cpp")
INCLUDE = re.compile(r'^\s*#\s*include\s*"([^"]+)"')


def under(folder, prefix):
    return folder == prefix or folder.startswith(prefix + "/")


def layer_of(folder):
    """(index, entry) of the folder's layer; None when the table lacks it."""
    best = None
    for index, row in enumerate(LAYERS):
        for entry in row:
            if under(folder, entry) and (best is None or len(entry) > len(best[1])):
                best = (index, entry)
    return best


def design_faults(layers):
    """Rows of the table out of DESIGN.md's order, as texts."""
    faults = []
    last = (0, None)
    for row in layers:
        for entry in row:
            place = None
            for index, names in enumerate(DESIGN_ORDER):
                for name in names:
                    if under(entry, name) and (place is None or len(name) > len(place[1])):
                        place = (index, name)
            if place is None:
                faults.append("%s is not in DESIGN.md's layers" % entry)
            elif place[0] < last[0]:
                faults.append("%s is placed above %s; DESIGN.md puts %s below it" %
                              (entry, last[1], place[1]))
            else:
                last = place
    return faults


def source_files(top):
    for root, dirs, files in os.walk(top):
        rel_root = os.path.relpath(root, top)
        dirs[:] = sorted(d for d in dirs if d not in SKIPPED_DIRS and
                         not (rel_root == "." and d.startswith("build")))
        for name in sorted(files):
            if name.endswith(SOURCE_SUFFIXES):
                yield os.path.normpath(os.path.join(rel_root, name)).replace(os.sep, "/")


def target_folder(top, path, included):
    """The folder of our code an include reaches; None for a header that is
    not ours (a library's, a generated one, or one found on the include path
    of a test program)."""
    if "/" not in included:
        return None  # beside the file or on the include path: the same program
    if included.startswith("."):
        included = os.path.normpath(os.path.join(os.path.dirname(path), included))
    first = included.split("/", 1)[0]
    if not os.path.isdir(os.path.join(top, first)) or first in SKIPPED_DIRS:
        return None
    return os.path.dirname(included)


def check(top):
    """Every offending include as (path, line, included, why)."""
    faults = []
    unplaced = set()
    for path in source_files(top):
        folder = os.path.dirname(path)
        own = layer_of(folder)
        if own is None:
            if folder not in unplaced:
                unplaced.add(folder)
                faults.append((path, 0, "", "folder %s is not in the layer table "
                               "(scripts/check_layers.py)" % (folder or ".")))
            continue
        with open(os.path.join(top, path), encoding="latin-1") as f:
            for number, line in enumerate(f, 1):
                match = INCLUDE.match(line)
                if not match:
                    continue
                included = match.group(1)
                target = target_folder(top, path, included)
                if target is None:
                    continue
                if under(target, HOST_LINUX) and \
                        not any(under(folder, user) for user in HOST_LINUX_USERS):
                    faults.append((path, number, included,
                                   "only kernel/host, station, tests, bench and fuzz include "
                                   "kernel/host/linux; include the contract in kernel/host"))
                    continue
                theirs = layer_of(target)
                if theirs is None:
                    faults.append((path, number, included,
                                   "folder %s is not in the layer table" % target))
                elif theirs[0] > own[0]:
                    faults.append((path, number, included,
                                   "runs up a layer: %s is below %s" % (own[1], theirs[1])))
    return faults


def self_test():
    """Runs the check on a small tree of cases; exit status 0 when all hold."""
    import tempfile

    # (file, include, offends)
    cases = [
        ("tree/core/node.cpp", "kernel/lib/buffer.h", False),
        ("tree/core/node.cpp", "tree/core/node.h", False),
        ("kernel/lib/buffer.cpp", "tree/core/node.h", True),
        ("tree/values/var.cpp", "tree/groups/groups_hooks.h", True),
        ("links/core/net_lan.cpp", "kernel/host/host_socket.h", False),
        ("links/core/net_lan.cpp", "kernel/host/linux/host_signals.h", True),
        ("kernel/host/serial.h", "kernel/host/linux/pty_pair_for_tests.h", False),
        ("station/program/main.cpp", "kernel/host/linux/host_signals.h", False),
        ("tests/system/station/station_process.h", "kernel/host/linux/host_signals.h", False),
        ("kernel/console/monitor_test.cpp", "links/core/console_drivers.h", True),
        ("links/core/console_drivers.h", "kernel/console/console_session.h", False),
        ("links/modem/modem.cpp", "links/core/link_objects.h", False),
        ("web/controls/grid.cpp", "web/server/http_dispatch.h", True),
        ("web/server/session_grids.h", "web/controls/grid.h", False),
        ("web/gui/gui_node.cpp", "resources/ress_base.h", True),
        ("resources/small_screen/pages.cpp", "web/pages/page_base.h", False),
        ("resources/ress_base.cpp", "resources/points/point.h", True),
        ("resources/grid/ress_add.cpp", "logic/blocks/flow_meter.h", True),
        ("resources/scripted/diy.h", "logic/formula/script.h", True),
        ("logic/computed/computed_registry.cpp", "logic/blocks/flow_meter.h", False),
        ("logic/blocks/script_node.cpp", "logic/scripted/diy_resource.h", True),
        ("drivers/driver.cpp", "alarms/alarm.h", False),
        ("alarms/alarm.cpp", "drivers/driver.h", True),
        ("energy/meter.cpp", "station/station_tree.h", True),
        ("station/station_tree.cpp", "energy/meter.h", False),
        ("fuzz/url_fuzz.cpp", "tests/system/station/station_process.h", False),
        ("tree/core/node.cpp", "widgets/widget.h", True),
        ("tree/core/node.cpp", "gtest/gtest.h", False),
        ("tree/core/node.cpp", "node_helpers.h", False),
    ]
    failures = []
    with tempfile.TemporaryDirectory() as top:
        def write(path, text):
            full = os.path.join(top, path)
            os.makedirs(os.path.dirname(full), exist_ok=True)
            with open(full, "a", encoding="latin-1") as f:
                f.write(text)

        expected = set()
        lines = {}
        for path, included, offends in cases:
            lines[path] = lines.get(path, 0) + 1
            write(path, '#include "%s"\n' % included)
            if offends:
                expected.add((path, lines[path]))
        # Not read: a comment, the build tree, the node modules.
        write("kernel/lib/text.cpp", '// #include "station/station_tree.h"\n')
        write("build/asan/gen.cpp", '#include "station/station_tree.h"\n')
        write("tests/browser/node_modules/x/y.h", '#include "station/station_tree.h"\n')
        # A folder the table does not place, reported once.
        write("widgets/a.cpp", '#include "kernel/lib/buffer.h"\n')
        write("widgets/b.cpp", "\n")
        expected.add(("widgets/a.cpp", 0))

        found = {(path, number) for path, number, _, _ in check(top)}
        for miss in sorted(expected - found):
            failures.append("not reported: %s:%d" % miss)
        for extra in sorted(found - expected):
            failures.append("reported wrongly: %s:%d" % extra)
    # The table itself keeps DESIGN.md's order: a resource row placed above
    # the logic rows (to let resources include logic) is refused.
    if design_faults(LAYERS):
        failures.append("the table leaves DESIGN.md's order: " + "; ".join(design_faults(LAYERS)))
    bent = [row for row in LAYERS if row != ["logic/blocks"]]
    bent.insert(bent.index(["synoptics"]), ["logic/blocks"])
    bent.insert(bent.index(["synoptics"]), ["resources/computed"])
    if not design_faults(bent):
        failures.append("a resources row above the logic rows is not reported")
    if not design_faults(LAYERS + [["widgets"]]):
        failures.append("a row outside DESIGN.md's layers is not reported")
    for failure in failures:
        print("check_layers self-test: " + failure, file=sys.stderr)
    return 1 if failures else 0


def main(argv):
    if argv == ["--self-test"]:
        return self_test()
    if len(argv) > 1 or (argv and argv[0].startswith("-")):
        print(__doc__, file=sys.stderr)
        return 2
    top = argv[0] if argv else os.path.join(os.path.dirname(os.path.abspath(__file__)), "..")
    for fault in design_faults(LAYERS):
        print("check_layers: the table (scripts/check_layers.py): " + fault, file=sys.stderr)
    if design_faults(LAYERS):
        return 1
    faults = check(os.path.abspath(top))
    for path, number, included, why in faults:
        where = "%s:%d" % (path, number) if number else path
        what = ' includes "%s"' % included if included else ""
        print("%s:%s: %s" % (where, what, why), file=sys.stderr)
    if faults:
        print("check_layers: %d include(s) break the layers (table in scripts/check_layers.py)"
              % len(faults), file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
