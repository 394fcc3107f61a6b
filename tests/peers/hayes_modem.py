#!/usr/bin/env python3
"""A scripted Hayes (AT-command) modem on a serial device, for the station's
modem tests. No package provides one: this plays a GSM or PSTN modem well
enough for the station's modem dialogue.

    hayes_modem.py DEVICE LOG [--pin 1234] [--creg 1] [--csq 20]
                   [--sms-pdu HEX] [--control DIR] [--busy NUMBERS]
                   [--no-answer NUMBERS] [--bridge DEVICE]

Every command line it receives is appended to LOG (one line each, the PDU
of an SMS as "PDU:" + hex). In DIR, a file named "ring" makes it ring and
connect an incoming call; "send" (hex) is sent in the data phase;
"nocarrier" ends a call in progress; "dropafter" (a byte count) drops the
next call the station places once that many bytes came back from the far
end over --bridge (logged "EVENT:DROP"), so that a call is lost in the
middle of its dialogue. In the data phase what it receives is logged as
"DATA:" + hex. --sms-answer error or silent answers a submitted
SMS with "+CMS ERROR: 500" or not at all.

Answers: OK to what it does not know; ATD connects ("CONNECT 9600"); in the
data phase "+++" returns to command mode; the SMS commands work in PDU mode
with one stored message when --sms-pdu is given.

Every dial string is also logged as "DIAL:" + the string. A dial string
ending with ";" (digits sent, back to command mode, as a DTMF pager's) is
answered OK. A number of --busy (comma-separated) is answered BUSY, one of
--no-answer NO ANSWER; the number is the dial string without a leading
"T" or "P" and without what follows the first "," or "&". A call in
progress is dropped by the control file "nocarrier" (above).

With --bridge, the data leg of a call the station places goes to DEVICE
(the serial line of a second station, through its own socat pair): what the
station sends after CONNECT is written there, and what comes back from
there is sent to the station, until the call ends ("+++", a drop).
"""
import argparse
import os
import select
import sys
import termios
import tty


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("device")
    ap.add_argument("log")
    ap.add_argument("--pin", default="")
    ap.add_argument("--creg", default="1")
    ap.add_argument("--csq", default="20")
    ap.add_argument("--sms-pdu", default="")
    ap.add_argument("--control", default="")
    # In an incoming call, play a calling station: "KIND,IDENTITY,APP"
    # answers the kind question (ENQ), the identity question (ESC 9z) and
    # the application question (ESC W?); an empty field stays silent.
    ap.add_argument("--caller", default="")
    ap.add_argument("--busy", default="")
    ap.add_argument("--no-answer", default="")
    ap.add_argument("--bridge", default="")
    # What a submitted SMS gets: "ok" (+CMGS and OK), "error" (+CMS ERROR),
    # "silent" (nothing).
    ap.add_argument("--sms-answer", default="ok")
    args = ap.parse_args()
    busy = set(filter(None, args.busy.split(",")))
    no_answer = set(filter(None, args.no_answer.split(",")))

    def number_of(dialled):
        text = dialled
        if text[:1] in ("T", "P", "t", "p"):
            text = text[1:]
        for stop in (",", "&"):
            if stop in text:
                text = text[:text.index(stop)]
        return text.rstrip(";")

    fd = os.open(args.device, os.O_RDWR | os.O_NOCTTY)
    tty.setraw(fd)
    attrs = termios.tcgetattr(fd)
    attrs[3] &= ~termios.ECHO
    termios.tcsetattr(fd, termios.TCSANOW, attrs)
    log = open(args.log, "a", buffering=1)
    bridge = None
    if args.bridge:
        bridge = os.open(args.bridge, os.O_RDWR | os.O_NOCTTY)
        tty.setraw(bridge)
        battrs = termios.tcgetattr(bridge)
        battrs[3] &= ~termios.ECHO
        termios.tcsetattr(bridge, termios.TCSANOW, battrs)
    log.write("READY\n")

    def say(text):
        os.write(fd, ("\r\n" + text + "\r\n").encode("latin-1"))

    pin_ok = args.pin == ""
    stored = args.sms_pdu
    data_mode = False
    pdu_expected = False
    buf = b""
    # Far-end bytes after which the current call is dropped (-1: never).
    drop_after = -1

    def drop():
        nonlocal data_mode, drop_after
        data_mode = False
        drop_after = -1
        log.write("EVENT:DROP\n")
        say("NO CARRIER")

    while True:
        if args.control:
            ring = os.path.join(args.control, "ring")
            if os.path.exists(ring):
                os.unlink(ring)
                say("RING")
                say("RING")
                say("CONNECT 9600")
                data_mode = True
                log.write("EVENT:RING\n")
            send = os.path.join(args.control, "send")
            if os.path.exists(send) and data_mode:
                with open(send) as f:
                    payload = bytes.fromhex(f.read().strip())
                os.unlink(send)
                os.write(fd, payload)
            nocarrier = os.path.join(args.control, "nocarrier")
            if os.path.exists(nocarrier) and data_mode:
                os.unlink(nocarrier)
                data_mode = False
                say("NO CARRIER")
        watched = [fd] + ([bridge] if bridge is not None else [])
        r, _, _ = select.select(watched, [], [], 0.02)
        if bridge is not None and bridge in r:
            far = os.read(bridge, 4096)
            if data_mode and far:
                if drop_after >= 0 and len(far) >= drop_after:
                    far = far[:drop_after]
                if far:
                    os.write(fd, far)
                    log.write("FAR:" + far.hex() + "\n")
                if drop_after >= 0:
                    drop_after -= len(far)
                    if drop_after <= 0:
                        drop()
        if fd not in r:
            continue
        try:
            chunk = os.read(fd, 4096)
        except OSError:
            return
        if not chunk:
            return
        buf += chunk
        if data_mode:
            caller = args.caller.split(",") if args.caller else None
            plain = bytes(b & 0x7F for b in buf)
            if caller and b"\x05" in plain and caller[0]:
                os.write(fd, b"\x01" + caller[0].encode() + b"\x04")
            if caller and b"\x1b9z" in plain and len(caller) > 1 and caller[1]:
                os.write(fd, b"\x01" + caller[1].encode("latin-1") + b"\x04")
            if caller and b"\x1bW?" in plain and len(caller) > 2 and caller[2]:
                os.write(fd, b"\x1bw" + caller[2].encode())
            if b"+++" in buf:
                if bridge is not None and buf.index(b"+++") > 0:
                    os.write(bridge, buf[:buf.index(b"+++")])
                buf = buf[buf.index(b"+++") + 3:]
                data_mode = False
                log.write("EVENT:ESCAPE\n")
                say("OK")
            else:
                log.write("DATA:" + buf.hex() + "\n")
                if bridge is not None:
                    os.write(bridge, buf)
                buf = b""
            continue
        if pdu_expected:
            if b"\x1a" not in buf:
                continue
            pdu, buf = buf.split(b"\x1a", 1)
            log.write("PDU:" + pdu.decode("latin-1").strip() + "\n")
            pdu_expected = False
            if args.sms_answer == "error":
                say("+CMS ERROR: 500")
            elif args.sms_answer != "silent":
                say("+CMGS: 7")
                say("OK")
            continue
        while b"\r" in buf:
            line, buf = buf.split(b"\r", 1)
            cmd = line.decode("latin-1").strip()
            if not cmd:
                continue
            log.write(cmd + "\n")
            up = cmd.upper()
            if up.startswith("+++"):
                say("OK")
            elif up.startswith("AT+CPIN?"):
                say("+CPIN: READY" if pin_ok else "+CPIN: SIM PIN")
                say("OK")
            elif up.startswith("AT+CPIN="):
                if cmd.split("=", 1)[1] == args.pin:
                    pin_ok = True
                    say("OK")
                else:
                    say("+CME ERROR: 16")
            elif up.startswith("AT+GMM"):
                say("SIMULATED GSM")
                say("OK")
            elif up.startswith("ATI3"):
                say("R1.0")
                say("OK")
            elif up.startswith("AT+CGCLASS?"):
                say('+CGCLASS: "B"')
                say("OK")
            elif up.startswith("AT+WIMEI?"):
                say("ERROR")
            elif up.startswith("AT+CGSN"):
                say("351234567890123")
                say("OK")
            elif up.startswith("AT+CGREG?") or up.startswith("AT+CREG?"):
                say("+CGREG: 0," + args.creg)
                say("OK")
            elif up.startswith("AT+CSQ"):
                say("+CSQ: " + args.csq + ",0")
                say("OK")
            elif up.startswith("AT+CPMS?"):
                count = 1 if stored else 0
                say('+CPMS: "SM",%d,20,"SM",%d,20,"SM",%d,20' % (count, count, count))
                say("OK")
            elif "+CMGS=" in up:
                os.write(fd, b"\r\n> ")
                pdu_expected = True
                break
            elif "+CMGR=" in up:
                if stored:
                    say("+CMGR: 0,,%d" % (len(stored) // 2 - 8))
                    say(stored)
                say("OK")
            elif up.startswith("AT+CMGD="):
                stored = ""
                say("OK")
            elif up.startswith("ATD"):
                dialled = cmd[3:].strip()
                log.write("DIAL:" + dialled + "\n")
                number = number_of(dialled)
                if number in busy:
                    say("BUSY")
                elif number in no_answer:
                    say("NO ANSWER")
                elif dialled.endswith(";"):
                    say("OK")
                else:
                    say("CONNECT 9600")
                    data_mode = True
                    armed = os.path.join(args.control, "dropafter") if args.control else ""
                    if armed and os.path.exists(armed):
                        with open(armed) as f:
                            drop_after = int(f.read().strip() or "0")
                        os.unlink(armed)
                    break
            else:
                say("OK")


if __name__ == "__main__":
    sys.exit(main())
