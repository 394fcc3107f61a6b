#!/usr/bin/python3
"""A fake electricity meter sending customer tele-information frames on a
serial line, for the station's tests. Written from the frame format alone:

  STX (02), groups "LF label SEP [timestamp SEP] value SEP checksum CR", ETX (03)

historic mode: SEP is a space and the checksum covers label SEP value;
standard mode: SEP is a tab and it covers everything through the SEP before
it. The checksum character is (sum & 0x3F) + 0x20.

Commands, one per line on stdin:
  historic GROUP...   one historic frame
  standard GROUP...   one standard frame
  noise TEXT          raw bytes (no frame) before the next frame
  cut GROUP           STX and one historic group, no ETX: a frame cut short
  pmepmi PERIOD EAP_s ER+P_s PS   a PME-PMI frame (historic) of that period;
                      "-" leaves an energy out of the frame
A GROUP is LABEL=VALUE, LABEL@STAMP=VALUE (standard timestamp), with a "!"
in front for a wrong checksum; %20 and the like stand for blanks in values.
Log lines (stdout): "ready"; "sent N" (bytes) after each command.

With --loop "COMMAND;COMMAND;...", those commands are sent again and again,
one every --every seconds (0.3), without reading stdin.

With --groups "G=VALUE;G=VALUE;...", the line plays a field-bus port in its
tele-information line mode instead: each byte received is a group number
(logged "group G") answered with 0x00, the group's value (%20 for blanks)
and CR. A VALUE "busy:TEXT" answers 0x01 (not ready) once, then TEXT;
"refused" answers 0x02, "setup" 0x80 (the module lost its setup) and
"silent" nothing; "late:OLD:NEW" nothing at first, then, asked again, OLD
and NEW back to back (a late answer and the fresh one), then NEW; a group
not listed is refused.

Usage: teleinfo_meter.py --serial DEVICE [--baud 1200] [--loop COMMANDS [--every S]]
       teleinfo_meter.py --serial DEVICE --groups ANSWERS
"""

import itertools
import sys
import time
import urllib.parse

import serial


def option(name, default):
    if name in sys.argv:
        return sys.argv[sys.argv.index(name) + 1]
    return default


def log(text):
    print(text, flush=True)


def checksum(covered):
    return bytes([(sum(covered) & 0x3F) + 0x20])


def group(text, standard):
    bad = text.startswith("!")
    if bad:
        text = text[1:]
    label, _, value = text.partition("=")
    label, _, stamp = label.partition("@")
    value = urllib.parse.unquote(value).encode("ascii")
    label = label.encode("ascii")
    if standard:
        covered = label + b"\t"
        if stamp:
            covered += stamp.encode("ascii") + b"\t"
        covered += value + b"\t"
        body = covered
    else:
        covered = label + b" " + value
        body = covered + b" "
    sum_char = checksum(covered)
    if bad:
        sum_char = bytes([((sum_char[0] - 0x20 + 1) & 0x3F) + 0x20])
    return b"\n" + body + sum_char + b"\r"


def frame(groups, standard):
    return b"\x02" + b"".join(group(s, standard) for s in groups) + b"\x03"


def pmepmi(period, eap, erp, ps):
    groups = ["ADS=041436028024", "MESURES1=BT%204%20SUP36", "DATE=14/06/26%2008:30:00", "EA_s=12345"]
    groups.append("PTCOUR1=" + period)
    for label, value in (("EAP_s", eap), ("ER+P_s", erp), ("PS", ps)):
        if value != "-":
            groups.append(label + "=" + value)
    return frame(groups, False)


def answer_groups(line, spec):
    values = {}
    for item in filter(None, spec.split(";")):
        g, _, value = item.partition("=")
        values[int(g)] = urllib.parse.unquote(value)
    log("ready")
    while True:
        for g in line.read(1):
            log("group %d" % g)
            value = values.get(g, "refused")
            if value.startswith("late:"):
                old, new = value[5:].split(":", 1)
                values[g] = "again:%s:%s" % (old, new)
                continue
            if value.startswith("again:"):
                old, new = value[6:].split(":", 1)
                values[g] = new
                data = b"\x00" + old.encode("latin-1") + b"\r\x00" + new.encode("latin-1") + b"\r"
            elif value.startswith("busy:"):
                values[g] = value[5:]
                data = b"\x01"
            elif value == "refused":
                data = b"\x02"
            elif value == "setup":
                data = b"\x80"
            elif value == "silent":
                continue
            else:
                data = b"\x00" + value.encode("latin-1") + b"\r"
            line.write(data)
            line.flush()


def main():
    line = serial.Serial(option("--serial", None), int(option("--baud", "1200")), bytesize=serial.SEVENBITS,
                         parity=serial.PARITY_EVEN, stopbits=serial.STOPBITS_ONE,
                         timeout=0.1 if "--groups" in sys.argv else None)
    if option("--groups", None) is not None:
        answer_groups(line, option("--groups", ""))
        return
    log("ready")
    loop = option("--loop", None)
    if loop:
        every = float(option("--every", "0.3"))
        commands = itertools.cycle([c for c in loop.split(";") if c.strip()])
    else:
        commands = sys.stdin
    for command in commands:
        words = command.split()
        if not words:
            continue
        if loop:
            time.sleep(every)
        if words[0] == "historic":
            data = frame(words[1:], False)
        elif words[0] == "standard":
            data = frame(words[1:], True)
        elif words[0] == "noise":
            data = " ".join(words[1:]).encode("ascii")
        elif words[0] == "cut":
            data = b"\x02" + group(words[1], False)
        elif words[0] == "pmepmi":
            data = pmepmi(*words[1:5])
        else:
            log("unknown " + words[0])
            continue
        line.write(data)
        line.flush()
        log("sent %d" % len(data))


if __name__ == "__main__":
    main()
