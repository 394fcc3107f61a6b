#!/usr/bin/env python3
"""Field-bus modules on one end of a serial line, for the station's tests.

Each module has a VID, channel counts and a type code, and answers the
master's requests as a module does: identification (broadcast while not
enrolled, or addressed), enrolment and its release, wink on and off, the
read request (command 4: two bytes per DI, DO, AI and AO channel, in that
order), and the output writes, which are acknowledged with status 1 and
logged. Any other addressed command is answered with status 5 (control
code). Short frames other than 0 and 1 (the time broadcast) are logged.

Frames: STX, then header, length L (address plus data), the 4-byte VID (most
significant byte first, absent in a short frame), data, CRC-16 (0xA001
reflected, start 0xFFFF, low byte first), all escaped (0x02, 0x03 and 0x10
sent as 0x10 and the byte plus 0x80), then ETX.

Usage: kelbus_modules.py DEVICE LOG [--control FILE] --module VID:DI,DO,AI,AO,PORTS:CODE[:VERSION[:SLOTS]] ...

SLOTS (slot module codes joined by ".", slot 1 first) makes a brixBox
carrier's identity: its identification answer carries the 16 slot codes
after the eight bytes (L = 28); give it the channel counts of its slots'
modules, in slot order, for its read answers.
A control file, read and removed as soon as it appears, changes the modules:
"DI vid n 0|1" sets input n, "MUTE vid" makes the module silent, "UNMUTE
vid" brings it back. A DO write (command 6) sets the outputs the module
reports.
The log gets "READY" once the line is open, then one line per request heard
("REQ cmd=.. vid=.. data=<hex>") and per write ("WRITE ...").

Timing, for the benches: the control line "TIMING START" starts counting
the frames heard and answered and, for each frame heard after an answer,
the time from that answer's write to the read that brought the frame (the
master's turnaround, with the relay of the pty pair); request lines are not
logged meanwhile. "TIMING DUMP FILE" writes the figures (JSON: seconds,
heard, answered, gaps_us) to FILE and stops.

Valve modules (type codes 2, 3 and 6: 1, 4 and 2 valve channels after
the DI) answer, from version 2.0 (above it for code 2), four bytes per
valve channel (bit 0 of the first and third: its two outputs, set by a
command 6 of two bytes a valve), and after all channels each valve's
movement (a signed word, most significant byte first) as the last command
11 set it. Pilot-wire modules (codes 136 and 143: 4 and 1 pilot wires)
answer two bytes per pilot wire, the second the last value command 8 set;
so do analog outputs.

A module given with --tavel VID[/RELEASE]:PLACE=CODE,... is an interface
module (type code 8, release 0x10 unless given) holding modules at places
1..10 (501, 502, 511, 505 and 519 I/O modules, 508 and 522 power modules;
other codes identify and answer empty). It answers command 16: its own entry with a status, an
identification for a search entry (type code 0 at an empty place), and
each module's data reply of its model's length; each module sub-frame
heard is logged as "TAVEL place=P sub=<hex>". Firmware blocks (0x88) are
accepted and logged ("BLOCK place=P counter=C n=N"), a block shorter than
60 bytes taken for the last and answered with the verdict 2 (Ok), command 31 lines too
("HEXLINES n=N"). Control lines: "TDI vid place channel state count" sets a
DI channel, "TAI vid place channel value" an analog input's raw value.
A module given with --pelmo VID is the energy meter (kelbus_pelmo.py).
A module given with --reader VID is a key reader module (kelbus_reader.py).
Type code 22 is a DALI module with ten ballasts on its line (dali_line.py;
control lines "DALI vid place ..."). Type codes 14 and 17 are sensor
carriers with the maker's sensors on their channels
(tavel_sensor_carrier.py; control lines "TPELMO vid place ...").

A module given ports (the fifth count) carries serial ports. --port
VID:N=DEVICE relays its port N to DEVICE (the station side of a device
such as a Modbus slave): the port part of a read request (after one
request byte per I/O channel) is a control byte (bit 7 port 2, bit 6 the
station's acknowledge bit, bit 0 a data request) and the data. Data whose
acknowledge bit equals the port's toggle are new: written to DEVICE,
logged ("PORTDATA vid=V port=N data=<hex>") and the toggle flips; the
same data again (the station missed the toggle) are not written twice.
Every port request is logged ("PORT vid=V port=N ctl=CC n=LEN"). The
answer's port part is a status byte (bit 7 port 2, bit 6 the toggle, bit
4 configuration wanted) and the bytes DEVICE sent since, as many as fit
the frame. A port wants its configuration from the start until a command
9 brings it ("CONFIG vid=V port=N data=<hex>", status 1). Control lines:
"NOACK vid port" stops taking data (the toggle stays), "ACK vid port"
takes again, "RECONF vid port" asks for the configuration again.

TAVEL serial modules (codes 20, 21, 23, 24, the M-Bus interfaces) carry a
line: --tport VID:PLACE=DEVICE relays it. A data sub-frame (8, flags,
bytes) with flags bit 0 is the line configuration ("TCONFIG place=P
data=<hex>"); otherwise its bytes go to DEVICE ("TDATA place=P
data=<hex>"). The reply is 4 bytes (length, 0, code, the module's
sequence bit as bit 2), followed by up to 60 bytes DEVICE sent, the
sequence bit turned for each reply that carries bytes.

A meter-reading module (code 13) relays its line with --tport too. Its data
sub-frame is 8, the mode, the request counter, then, in the Euridis mode
(0), the 12-byte request frame, written to DEVICE ("EURIDIS place=P
data=<hex>"). The reply is length, 0, 13, a status and the overrun counter
(control line "TOVR vid place value"; "TRX vid place hex" adds bytes as if
DEVICE had sent them), then: in the tele-information modes
(1 historic, 3 standard) the status is 1 and up to 60 bytes DEVICE sent
follow; in the Euridis mode the status is 0 and, once DEVICE sent a whole
answer (its first byte is its length), that answer follows.
"""

import argparse
import json
import os
import sys
import select
import termios
import time
import tty

STX, ETX, DLE = 0x02, 0x03, 0x10

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from dali_line import DaliModule  # noqa: E402  (type code 22: a DALI module and its line)
from tavel_sensor_carrier import SensorCarrier  # noqa: E402  (type codes 14, 17: sensor carriers)

# Where modules made before the log opens write their lines.
LOG_SINK = [lambda text: None]


def crc16(data):
    crc = 0xFFFF
    for b in data:
        crc ^= b
        for _ in range(8):
            crc = (crc >> 1) ^ 0xA001 if crc & 1 else crc >> 1
    return crc


def escape(raw):
    out = bytearray()
    for b in raw:
        if b in (STX, ETX, DLE):
            out += bytes((DLE, b + 0x80))
        else:
            out.append(b)
    return bytes(out)


def wire(body):
    crc = crc16(body)
    return bytes((STX,)) + escape(body + bytes((crc & 0xFF, crc >> 8))) + bytes((ETX,))


class Deframer:
    """Cuts the byte stream at STX/ETX and undoes the escapes."""

    def __init__(self):
        self.inside = False
        self.escaped = False
        self.buf = bytearray()

    def feed(self, data):
        frames = []
        for b in data:
            if b == STX:
                self.inside, self.escaped, self.buf = True, False, bytearray()
            elif b == ETX:
                if self.inside:
                    frames.append(bytes(self.buf))
                self.inside = False
            elif b == DLE:
                self.escaped = True
            elif self.inside:
                if self.escaped:
                    b &= 0x7F
                    self.escaped = False
                self.buf.append(b)
        return [f for f in frames if len(f) >= 4 and crc16(f) == 0]


# Valve and pilot-wire modules by type code: valve channels in place of
# the digital outputs, pilot wires (FP) in place of the analog outputs.
VALVES = {2: 1, 3: 4, 6: 2}
PILOT_WIRES = {136: 4, 143: 1}


class Module:
    def __init__(self, text):
        vid, counts, code, *version = text.split(":")
        self.vid = int(vid, 0)
        self.counts = [int(x) for x in counts.split(",")]
        self.code = int(code, 0)
        self.version = int(version[0], 0) if version else 0x10
        self.carrier_slots = [int(x, 0) for x in version[1].split(".")] if len(version) > 1 else []
        self.enrolled = False
        self.wink = False
        self.muted = False
        self.di = [0] * self.counts[0]
        self.do = [0] * self.counts[1]
        self.ports = {n: Port() for n in range(1, self.counts[4] + 1)} if len(self.counts) > 4 else {}
        # Each valve channel: its two outputs and its last movement.
        self.valves = [[0, 0, 0] for _ in range(VALVES.get(self.code, 0))]
        self.analog = [0] * (PILOT_WIRES.get(self.code) or self.counts[3])

    def valves_in_request(self):
        if self.code == 2:
            return self.version > 0x20
        return self.code in (3, 6) and self.version >= 0x20

    def read_answer(self, request, log):
        data = bytearray()
        for state in self.di:
            data += bytes((state & 1, 0))
        if self.valves and self.valves_in_request():
            for out1, out2, _ in self.valves:
                data += bytes((out1, 0, out2, 0))
        for state in self.do:
            data += bytes((state & 1, 0))
        data += bytes(2 * self.counts[2])
        for echo in self.analog:
            data += bytes((0, echo))
        for _, _, movement in self.valves:
            data += (movement & 0xFFFF).to_bytes(2, "big")
        at = sum(self.counts[:4])
        if self.ports and len(request) > at:
            data += self.port_exchange(request[at], request[at + 1:], len(data), log)
        return self.answer(4, bytes(data))

    def port_exchange(self, control, payload, used, log):
        number = 2 if control & 0x80 else 1
        port = self.ports.get(number)
        if port is None:
            return b""
        log(f"PORT vid={self.vid} port={number} ctl={control:02x} n={len(payload)}")
        if control & 0x01 and payload and not port.noack:
            if (control >> 6) & 1 == port.toggle:
                log(f"PORTDATA vid={self.vid} port={number} data={payload.hex()}")
                if port.fd is not None:
                    os.write(port.fd, payload)
                port.toggle ^= 1
        status = (0x80 if number == 2 else 0) | (port.toggle << 6) | (0x10 if port.want_config else 0)
        out = bytearray((status,))
        # The answer's escaped size stays within the bus's 253 bytes:
        # header, length, VID, the channel bytes, CRC (4 at worst).
        size = 3 + 8 + len(escape(bytes(used))) + 1 + 4
        while port.received and size + len(escape(port.received[:1])) <= 253:
            size += len(escape(port.received[:1]))
            out.append(port.received.pop(0))
        return bytes(out)

    def configure(self, data, log):
        number = 2 if data and data[0] & 0x80 else 1
        port = self.ports.get(number)
        if port is None or len(data) != 8:
            return self.status(5)
        log(f"CONFIG vid={self.vid} port={number} data={data.hex()}")
        port.want_config = False
        return self.status(1)

    def identity(self):
        # version, DI, DO, AI, AO, ports, type code, module byte
        if self.carrier_slots:
            slots = (self.carrier_slots + [0] * 16)[:16]
            return bytes([self.version] + self.counts + [self.code, 0] + slots)
        return bytes([self.version] + self.counts + [self.code, 0])

    def write(self, command, data):
        """The output writes: 6 digital, 8 analog (0 and the value for each
        analog channel), 11 the valves (kind, a mask but for type code 2,
        one movement word per valve)."""
        if command == 6 and self.valves:
            for n, valve in enumerate(self.valves):
                if 2 * n + 1 < len(data):
                    valve[0], valve[1] = data[2 * n] & 1, data[2 * n + 1] & 1
        elif command == 6:
            for n, b in enumerate(data[: len(self.do)]):
                self.do[n] = b & 1
        elif command == 8:
            for n in range(min(len(self.analog), len(data) // 2)):
                self.analog[n] = data[2 * n + 1]
        elif command == 11 and self.valves and data:
            masked = self.code != 2
            mask = data[1] if masked and len(data) > 1 else 0xFF
            words = data[2:] if masked else data[1:]
            for n, valve in enumerate(self.valves):
                if mask & (1 << n) and 2 * n + 1 < len(words):
                    valve[2] = int.from_bytes(words[2 * n:2 * n + 2], "big", signed=True)

    def vid_bytes(self):
        return self.vid.to_bytes(4, "big")

    def answer(self, command, data):
        return bytes((0x40 | command, 4 + len(data))) + self.vid_bytes() + data

    def status(self, value):
        return self.answer(3, bytes((value,)))


class Port:
    def __init__(self):
        self.toggle = 0
        self.want_config = True
        self.noack = False
        self.fd = None
        self.received = bytearray()


TAVEL_REPLY_LENGTHS = {4: 23, 10: 23, 3: 38, 27: 38, 5: 7, 12: 7, 11: 10, 28: 10,
                       6: 23, 25: 23, 9: 15, 26: 15, 2: 8, 7: 8, 8: 8, 18: 16, 19: 16,
                       15: 9}
TAVEL_DI = {4: 4, 10: 4, 3: 7, 27: 7}
TAVEL_SERIAL = (20, 21, 23, 24)


class TavelModule:
    def __init__(self, place, code):
        self.place, self.code = place, code
        self.vid = 0x1000 + place
        self.counts = [0] * 7
        self.states = [0] * 7
        self.outputs = [0] * 7
        self.ai = [0] * 4
        self.ai_ranges = [0] * 4
        self.ao_signals = [0] * 2
        self.port = Port()
        self.overrun = 0

    def identification(self):
        return bytes((9, 1, self.code, 0x00, 0x05)) + self.vid.to_bytes(4, "little")

    def serial_reply(self, sub, log):
        port = self.port
        if len(sub) >= 3 and sub[2] & 0x01:
            log(f"TCONFIG place={self.place} data={sub[3:].hex()}")
        elif len(sub) > 3:
            log(f"TDATA place={self.place} data={sub[3:].hex()}")
            if port.fd is not None:
                os.write(port.fd, sub[3:])
        data = bytes(port.received[:60])
        del port.received[:60]
        if data:
            port.toggle ^= 1
        return bytes((4 + len(data), 0, self.code, port.toggle << 2)) + data

    def meter_reply(self, sub, log):
        port = self.port
        mode = sub[2] if len(sub) > 2 else 0
        if mode == 0:
            if len(sub) >= 16:
                log(f"EURIDIS place={self.place} data={sub[4:16].hex()}")
                if port.fd is not None:
                    os.write(port.fd, sub[4:16])
            data = b""
            if port.received and len(port.received) >= port.received[0]:
                data = bytes(port.received[:port.received[0]])
                del port.received[:len(data)]
            return bytes((5 + len(data), 0, self.code, 0, self.overrun)) + data
        log(f"TICREQ place={self.place} mode={mode}")
        data = bytes(port.received[:60])
        del port.received[:60]
        return bytes((5 + len(data), 0, self.code, 1, self.overrun)) + data

    def data_reply(self, sub, log=None):
        if self.code in TAVEL_SERIAL:
            return self.serial_reply(sub, log)
        if self.code == 13:
            return self.meter_reply(sub, log)
        n = TAVEL_REPLY_LENGTHS.get(self.code)
        if n is None:
            return bytes((3, 0, self.code))
        out = bytearray(n)
        out[0], out[2] = n, self.code
        if self.code in TAVEL_DI:
            for ch in range(TAVEL_DI[self.code]):
                req = sub[2 + 5 * ch: 7 + 5 * ch]
                if len(req) == 5 and req[0] & 0x04:
                    self.counts[ch] = int.from_bytes(req[1:5], "little")
                at = 3 + 5 * ch
                out[at] = (self.states[ch] & 1) | 0x04
                out[at + 1: at + 5] = self.counts[ch].to_bytes(4, "little")
        elif self.code in (5, 12):
            for ch in range(4):
                req = sub[2 + 3 * ch: 5 + 3 * ch]
                if len(req) == 3:
                    self.outputs[ch] = req[0] & 1
                out[3 + ch] = self.outputs[ch]
        elif self.code in (9, 26):
            for ch in range(2):
                req = sub[2 + 3 * ch: 5 + 3 * ch]
                if len(req) == 3:
                    self.ai_ranges[ch] = req[0] & 0x0F
                at = 3 + 5 * ch
                out[at] = self.ai_ranges[ch]
                out[at + 1: at + 5] = (self.ai[ch] & 0xFFFFFFFF).to_bytes(4, "little")
            for ch in range(2):
                req = sub[8 + 5 * ch: 13 + 5 * ch]
                if len(req) == 5:
                    self.ao_signals[ch] = req[0] & 0x1F
                out[13 + ch] = self.ao_signals[ch]
        elif self.code == 15:
            # Pilot wires: each channel echoes the order it drives; a
            # default order (bit 7) is the module's own, kept for later.
            for ch in range(6):
                req = sub[2 + ch: 3 + ch]
                if len(req) == 1 and not req[0] & 0x80:
                    self.outputs[ch] = req[0] & 0x07
                out[3 + ch] = self.outputs[ch]
        elif self.code in (2, 7, 8):
            out[3] = 0x17 if (len(sub) > 2 and sub[2] & 0x10) else 0x07
            out[4] = 137
        elif self.code in (18, 19):
            out[3], out[5], out[6], out[7] = 0x01, 0x03, 137, 150
            for i, v in enumerate((200, 300, 0, 100)):
                out[8 + 2 * i: 10 + 2 * i] = v.to_bytes(2, "little")
        return bytes(out)


class TavelInterface(Module):
    def __init__(self, text):
        vid, places = text.split(":", 1)
        vid, _, release = vid.partition("/")
        super().__init__(f"{vid}:0,0,0,0,1:8" + (f":{release}" if release else ""))
        self.places = {}
        for item in filter(None, places.split(",")):
            place, code = item.split("=")
            if int(code, 0) == 22:
                self.places[int(place)] = DaliModule(int(place), 22, lambda t: LOG_SINK[0](t))
            elif int(code, 0) in (14, 17):
                self.places[int(place)] = SensorCarrier(int(place), int(code, 0), lambda t: LOG_SINK[0](t))
            else:
                self.places[int(place)] = TavelModule(int(place), int(code, 0))

    def command16(self, data, log):
        out = bytearray()
        at = 0
        while at + 2 <= len(data):
            place, n = data[at], data[at + 1]
            sub = data[at + 1: at + 1 + n]
            at += 1 + n
            if place == 0:
                out += bytes((0, 6, 0, 1, 0x00, 120, 50))
                continue
            log(f"TAVEL place={place} sub={sub.hex()}")
            module = self.places.get(place)
            if len(sub) >= 2 and sub[1] == 13:
                reply = module.identification() if module else bytes((3, 0, 0))
            elif module is None:
                continue
            elif len(sub) >= 3 and sub[1] == 0x88:
                log(f"BLOCK place={place} counter={sub[2]} n={n - 3}")
                # A short block is the image's last: the verdict "Ok" (2).
                reply = bytes((4, 2, module.code, 1 if n - 3 == 60 else 2))
            else:
                reply = module.data_reply(sub, log)
            out += bytes((place,)) + reply
        return self.answer(16, bytes(out))


def handle(frame, modules, log):
    body = frame[:-2]
    header, length = body[0], body[1]
    command = header & 0x1F
    if header & 0x40 or length != len(body) - 2:
        return None
    if header & 0x20:
        if command == 0:
            for m in modules:
                m.enrolled = False
        elif command == 1:
            for m in modules:
                if not m.enrolled and not m.muted:
                    return m.answer(1, m.identity())
        else:
            log(f"SHORT cmd={command} data={body[2:].hex()}")
        return None
    vid = int.from_bytes(body[2:6], "big")
    data = body[6:]
    log(f"REQ cmd={command} vid={vid} data={data.hex()}")
    module = next((m for m in modules if m.vid == vid and not m.muted), None)
    if module is None:
        return None
    if command == 1:
        return module.answer(1, module.identity())
    if command == 2:
        module.enrolled = True
        return None
    if hasattr(module, "command"):  # modules of their own (kelbus_pelmo.py)
        reply = module.command(command, data, log)
        if reply is not None:
            return reply
    if command == 4:
        return module.read_answer(data, log)
    if command == 9 and module.ports:
        return module.configure(data, log)
    if command == 16 and isinstance(module, TavelInterface):
        return module.command16(data, log)
    if command == 31 and isinstance(module, TavelInterface):
        log("HEXLINES n=%d" % data.count(b"\n"))
        return module.answer(31, bytes((1,)))
    if command in (27, 28):
        module.wink = command == 27
        return module.status(1)
    if command in (6, 8) or (command == 11 and getattr(module, "valves", None)):
        log(f"WRITE cmd={command} vid={vid} data={data.hex()}")
        module.write(command, data)
        return module.status(1)
    return module.status(5)


def apply_control(words, modules):
    if len(words) < 2:
        return
    module = next((m for m in modules if m.vid == int(words[1], 0)), None)
    if module is None:
        return
    if words[0] == "DI" and len(words) == 4:
        module.di[int(words[2]) - 1] = int(words[3])
    elif words[0] == "TDI" and len(words) == 6 and isinstance(module, TavelInterface):
        t = module.places[int(words[2])]
        t.states[int(words[3]) - 1] = int(words[4])
        t.counts[int(words[3]) - 1] = int(words[5])
    elif words[0] == "TRX" and len(words) == 4 and isinstance(module, TavelInterface):
        module.places[int(words[2])].port.received += bytes.fromhex(words[3])
    elif words[0] == "TOVR" and len(words) == 4 and isinstance(module, TavelInterface):
        module.places[int(words[2])].overrun = int(words[3]) & 0xFF
    elif words[0] == "TAI" and len(words) == 5 and isinstance(module, TavelInterface):
        module.places[int(words[2])].ai[int(words[3]) - 1] = int(words[4])
    elif words[0] == "TPELMO" and len(words) >= 5 and isinstance(module, TavelInterface):
        module.places[int(words[2])].control(words[3:])
    elif words[0] == "DALI" and len(words) >= 5 and isinstance(module, TavelInterface):
        module.places[int(words[2])].control(words[3:])
    elif words[0] in ("NOACK", "ACK", "RECONF") and len(words) == 3:
        port = module.ports.get(int(words[2]))
        if port is not None and words[0] == "RECONF":
            port.want_config = True
        elif port is not None:
            port.noack = words[0] == "NOACK"
    elif words[0] == "MUTE":
        module.muted = True
    elif words[0] == "UNMUTE":
        module.muted = False
    elif hasattr(module, "control"):  # modules of their own (kelbus_pelmo.py)
        module.control(words)


class Timing:
    """The exchange figures taken between TIMING START and TIMING DUMP."""

    def __init__(self):
        self.on = False

    def control(self, words):
        if words[1:2] == ["START"]:
            self.on = True
            self.started = time.monotonic()
            self.heard = self.answered = 0
            self.gaps = []
            self.last_answer = None
        elif words[1:2] == ["DUMP"] and len(words) == 3 and self.on:
            figures = {
                "seconds": time.monotonic() - self.started,
                "heard": self.heard,
                "answered": self.answered,
                "gaps_us": [round(g * 1e6) for g in self.gaps],
            }
            with open(words[2] + ".tmp", "w") as out:
                json.dump(figures, out)
            os.rename(words[2] + ".tmp", words[2])
            self.on = False

    def frame_heard(self, at):
        if not self.on:
            return
        self.heard += 1
        if self.last_answer is not None:
            self.gaps.append(at - self.last_answer)
            self.last_answer = None

    def answer_sent(self, at):
        if self.on:
            self.answered += 1
            self.last_answer = at


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("device")
    parser.add_argument("log")
    parser.add_argument("--module", action="append", default=[])
    parser.add_argument("--tavel", action="append", default=[])
    parser.add_argument("--pelmo", action="append", default=[])
    parser.add_argument("--reader", action="append", default=[])
    parser.add_argument("--port", action="append", default=[])
    parser.add_argument("--tport", action="append", default=[])
    parser.add_argument("--control")
    args = parser.parse_args()
    modules = [Module(m) for m in args.module] + [TavelInterface(t) for t in args.tavel]
    if args.pelmo:
        from kelbus_pelmo import PelmoModule
        modules += [PelmoModule(p) for p in args.pelmo]
    if args.reader:
        from kelbus_reader import ReaderModule
        modules += [ReaderModule(r) for r in args.reader]
    devices = {}
    for item in args.port:
        where, device = item.split("=", 1)
        vid, number = where.split(":")
        module = next(m for m in modules if m.vid == int(vid, 0))
        port = module.ports[int(number)]
        port.fd = os.open(device, os.O_RDWR | os.O_NOCTTY)
        tty.setraw(port.fd)
        devices[port.fd] = port
    for item in args.tport:
        where, device = item.split("=", 1)
        vid, place = where.split(":")
        module = next(m for m in modules if m.vid == int(vid, 0))
        port = module.places[int(place)].port
        port.fd = os.open(device, os.O_RDWR | os.O_NOCTTY)
        tty.setraw(port.fd)
        devices[port.fd] = port

    fd = os.open(args.device, os.O_RDWR | os.O_NOCTTY)
    tty.setraw(fd)
    attrs = termios.tcgetattr(fd)
    attrs[3] &= ~termios.ECHO
    termios.tcsetattr(fd, termios.TCSANOW, attrs)

    with open(args.log, "a", buffering=1) as log_file:
        def log(text):
            log_file.write(text + "\n")

        def log_frames(text):
            # While timed, the requests heard are counted, not written.
            if not (timing.on and text.startswith("REQ ")):
                log(text)

        LOG_SINK[0] = log
        log("READY")
        deframer = Deframer()
        timing = Timing()
        while True:
            if args.control and os.path.exists(args.control):
                with open(args.control) as control:
                    lines = control.read().splitlines()
                os.unlink(args.control)
                for line in lines:
                    words = line.split()
                    if words[:1] == ["TIMING"]:
                        timing.control(words)
                    else:
                        apply_control(words, modules)
                log("CONTROL " + "; ".join(lines))
            ready, _, _ = select.select([fd] + list(devices), [], [], 0.02)
            for device_fd in ready:
                if device_fd in devices:
                    devices[device_fd].received += os.read(device_fd, 512)
            if fd not in ready:
                continue
            try:
                data = os.read(fd, 512)
            except OSError:
                return
            if not data:
                return
            read_at = time.monotonic()
            for frame in deframer.feed(data):
                timing.frame_heard(read_at)
                reply = handle(frame, modules, log_frames)
                if reply is not None:
                    os.write(fd, wire(reply))
                    timing.answer_sent(time.monotonic())


if __name__ == "__main__":
    main()
