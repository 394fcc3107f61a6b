"""The energy meter module (type code 11) for the field-bus simulator.

kelbus_modules.py makes one per "--pelmo VID" and hands it the addressed
commands it does not answer itself:
- 4, the poll: the request byte names the group (bits 2-3, 3 none), the
  phase count of a single-phase group (bits 0-1) and "no data" (bit 4); the
  reply echoes it, then the status byte, the configuration and labels dates,
  the status word and, for a group with data, the measurement block: the
  voltages of its channels and the frequency (floats), then one 35-byte
  block per channel (current, cos phi, three powers as floats, three energies
  as 5-byte two's complement counters), 43, 82 or 121 bytes;
- 11, the writes: 128 configuration, 129 presets, 130 labels, 131
  Bluetooth, each logged ("CONFIG ...", "PRESET group=.. slot=.. value=..",
  "LABEL index=.. text=..", "BLE toggle=.. pin=..") and acknowledged;
- 10, the reads: the configuration (128) or the labels (130);
- 31, firmware blocks: logged "FWBLOCK offset=.. n=..", answered 1
  (accepted), 4 for the abort offset 0x40000, or 2 while repeats were asked.
Control lines: "ENERGY vid input ea er es" sets an input's counters (1..9),
"BADECHO vid" flips bit 4 of the next echo, "MODCONFIG vid date" makes the
module's configuration newer (group 2 single-phase with 2 phases, caption
"FROM MODULE"), "MODLABEL vid date index text" a label, "FWREPEAT vid n"
answers the next n blocks with a repeat request, "STATUS vid word".
The module's serial port COM1 is relayed as any module port (--port
VID:1=DEVICE): its part of a poll request follows the request byte, and
its part of the reply follows the measurements.
"""

import struct

from kelbus_modules import Module

def energy40(value):
    return (value & 0xFFFFFFFFFF).to_bytes(5, "little")


class PelmoModule(Module):
    def __init__(self, vid):
        super().__init__(f"{vid}:0,0,0,0,1:11")
        self.config_date = 0
        self.labels_date = 0
        self.virtual = 0
        self.network = [0, 0, 0]
        self.phases = [1, 1, 1]
        self.refs = [[0, 1, 2] for _ in range(3)]
        self.loops = [[0, 0, 0] for _ in range(3)]
        self.caption = b""
        self.labels = {}
        self.word = 0
        self.module_status = 0
        self.energies = [[1000 * (n + 1), 10 * (n + 1), 1100 * (n + 1)] for n in range(9)]
        self.bad_echo = False
        self.repeats = 0

    def channel(self, n):
        ea, er, es = self.energies[n]
        out = struct.pack("<5f", 10.0 + n, 0.95, 2000.0 + n, 100.0, 2100.0)
        return out + energy40(ea) + energy40(er) + energy40(es)

    def poll(self, byte):
        echo = byte & 0x1F
        if self.bad_echo:
            echo ^= 0x10
            self.bad_echo = False
        group = (byte >> 2) & 3
        out = bytes((echo, self.module_status))
        if group > 2:
            return out
        out += struct.pack("<iiH", self.config_date, self.labels_date, self.word)
        if byte & 0x10 or self.module_status & 1:
            return out
        kind = byte & 3
        channels = 3 if kind == 0 else kind
        out += struct.pack("<%df" % (channels + 1), *([230.0 + c for c in range(channels)] + [50.0]))
        for c in range(channels):
            out += self.channel(3 * group + c)
        return out

    def write(self, data, log):
        kind = data[0]
        if kind == 128 and len(data) >= 19:
            self.config_date = struct.unpack("<i", data[1:5])[0]
            nets = data[7]
            self.virtual = nets >> 7
            self.network = [(nets >> (2 * g)) & 3 for g in range(3)]
            for g in range(3):
                b = data[8 + g]
                self.phases[g] = b & 3
                self.refs[g] = [(b >> (2 + 2 * k)) & 3 for k in range(3)]
                self.loops[g] = list(data[11 + 3 * g: 14 + 3 * g])
            n = data[20] if len(data) > 20 else 0
            self.caption = bytes(data[21: 21 + n])
            log("CONFIG date=%d zone=%d summer=%d net=%s phases=%s refs=%s loops=%s caption=%s" % (
                self.config_date, struct.unpack("b", data[5:6])[0], data[6], self.network,
                self.phases, self.refs, self.loops, self.caption.decode("latin-1")))
        elif kind == 129:
            at = 1
            while at + 6 <= len(data):
                value = int.from_bytes(data[at + 1: at + 6], "little", signed=True)
                log("PRESET group=%d slot=%d value=%d" % (data[at] >> 4, data[at] & 15, value))
                at += 6
        elif kind == 130 and len(data) >= 5:
            self.labels_date = struct.unpack("<i", data[1:5])[0]
            at = 5
            while at + 2 <= len(data):
                n = data[at + 1]
                text = bytes(data[at + 2: at + 2 + n])
                self.labels[data[at]] = text
                log("LABEL date=%d index=%d text=%s" % (self.labels_date, data[at],
                                                        text.decode("latin-1")))
                at += 2 + n
        elif kind == 131 and len(data) >= 8:
            log("BLE toggle=%d pin=%s" % (data[1], bytes(data[2:8]).decode("latin-1")))
        else:
            log("WRITE? data=%s" % data.hex())
        return self.answer(3, bytes((1,)))

    def read(self, data):
        if data and data[0] == 128:
            nets = (self.virtual << 7) | sum(self.network[g] << (2 * g) for g in range(3))
            out = bytes((128,)) + struct.pack("<i", self.config_date) + bytes((nets,))
            for g in range(3):
                b = self.phases[g] & 3
                for k in range(3):
                    b |= (self.refs[g][k] & 3) << (2 + 2 * k)
                out += bytes((b,))
            for g in range(3):
                out += bytes(self.loops[g])
            out += bytes((len(self.caption),)) + self.caption
            return self.answer(10, out)
        if data and data[0] == 130:
            out = bytes((130,)) + struct.pack("<i", self.labels_date)
            for index, text in sorted(self.labels.items()):
                out += bytes((index, len(text))) + text
            return self.answer(10, out)
        return None

    def firmware(self, data, log):
        offset = int.from_bytes(data[0:4], "little")
        log("FWBLOCK offset=%d n=%d" % (offset, len(data) - 4))
        if offset == 0x40000:
            verdict = 4
        elif self.repeats > 0:
            self.repeats -= 1
            verdict = 2
        else:
            verdict = 1
        return self.answer(31, bytes((verdict,)))

    def command(self, command, data, log):
        if command == 4 and data:
            log("POLL byte=%02x" % data[0])
            reply = self.poll(data[0])
            if self.ports and len(data) > 1:
                reply += self.port_exchange(data[1], data[2:], len(reply), log)
            return self.answer(4, reply)
        if command == 11 and data:
            return self.write(data, log)
        if command == 10:
            log("READ data=%s" % data.hex())
            return self.read(data)
        if command == 31 and len(data) >= 4:
            return self.firmware(data, log)
        return None

    def control(self, words):
        if words[0] == "ENERGY" and len(words) == 6:
            self.energies[int(words[2]) - 1] = [int(w, 0) for w in words[3:6]]
        elif words[0] == "BADECHO":
            self.bad_echo = True
        elif words[0] == "MODCONFIG" and len(words) == 3:
            self.config_date = int(words[2])
            self.network[2] = 2
            self.phases[2] = 2
            self.caption = b"FROM MODULE"
        elif words[0] == "MODLABEL" and len(words) >= 5:
            self.labels_date = int(words[2])
            self.labels[int(words[3])] = " ".join(words[4:]).encode("latin-1")
        elif words[0] == "FWREPEAT" and len(words) == 3:
            self.repeats = int(words[2])
        elif words[0] == "STATUS" and len(words) == 3:
            self.word = int(words[2], 0)
