"""The TAVEL sensor carriers 516 (type code 14, 4 channels) and 521 (17, 6
channels) for the field-bus simulator (kelbus_modules.py), with the
maker's sensors of pelmo_sensors.py on their channels.

Sub-frames heard (after the interface module's place byte):
- [n + 11][8][ch - 1][cmd][n + 4][VID 4][payload][CRC-16]: a sensor
  request, its embedded CRC (0xA001 reflected, start 0xFFFF) checked over
  the bytes from cmd on; logged "SENSORREQ place=P ch=C cmd=X vid=V
  data=<hex>" (or "SENSORBADCRC ..."). The answer is not ready at once:
  this reply says "not yet" (status bit 3);
- [3][8][ch - 1 + 8]: the poll; the reply carries status ch - 1 and the
  sensor's answer [status][n + 4][serial 4][payload] with its CRC-16, or
  "not yet" again when the channel's sensor is silent or absent;
- [6][9][VID]: the module's own alive frame, logged "ALIVE place=P".
The sensor of a channel answers every identification; other commands
only for its own serial.

Control lines (kelbus_modules.py passes "TPELMO vid place ..." here):
"PLUG ch serial type" puts a sensor on a channel, "MOVE from to" moves
one, "UNPLUG ch" takes one away.
"""

import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from pelmo_sensors import Sensor  # noqa: E402


def crc16(data):
    crc = 0xFFFF
    for b in data:
        crc ^= b
        for _ in range(8):
            crc = (crc >> 1) ^ 0xA001 if crc & 1 else crc >> 1
    return crc


class SensorCarrier:
    def __init__(self, place, code, log):
        self.place, self.code = place, code
        self.vid = 0x1000 + place
        self.log = log
        self.channels = 4 if code == 14 else 6
        self.sensors = {}
        self.ready = {}

    def identification(self):
        return bytes((9, 1, self.code, 0x00, 0x05)) + self.vid.to_bytes(4, "little")

    def control(self, words):
        if words[0] == "PLUG":
            s = Sensor(int(words[2], 0), int(words[3]))
            s.log = self.log
            self.sensors[int(words[1])] = s
        elif words[0] == "MOVE":
            self.sensors[int(words[2])] = self.sensors.pop(int(words[1]))
        elif words[0] == "UNPLUG":
            self.sensors.pop(int(words[1]), None)

    def not_yet(self, ch=0):
        return bytes((4, 0, self.code, 0x08 | (ch & 7)))

    def data_reply(self, sub, log=None):
        if len(sub) >= 2 and sub[1] == 9:
            self.log(f"ALIVE place={self.place}")
            return self.not_yet()
        if len(sub) == 3 and sub[1] == 8 and sub[2] >= 8:
            ch = sub[2] - 8 + 1
            answer = self.ready.pop(ch, None)
            if answer is None:
                return self.not_yet(ch - 1)
            body = answer + crc16(answer).to_bytes(2, "little")
            return bytes((4 + len(body), 0, self.code, ch - 1)) + body
        if len(sub) >= 11 and sub[1] == 8:
            ch = sub[2] + 1
            embedded, crc = sub[3:-2], int.from_bytes(sub[-2:], "little")
            cmd, vid, payload = embedded[0], int.from_bytes(embedded[2:6], "little"), embedded[6:]
            tag = "SENSORREQ" if crc16(embedded) == crc else "SENSORBADCRC"
            self.log(f"{tag} place={self.place} ch={ch} cmd={cmd} vid={vid:#x} data={payload.hex()}")
            sensor = self.sensors.get(ch)
            if tag == "SENSORREQ" and sensor is not None and (cmd == 0 or vid in (sensor.serial, 0xFFFFFFFF)):
                result = sensor.answer(cmd, payload)
                if result is not None:
                    status, body = result
                    self.ready[ch] = bytes((status, len(body) + 4)) + sensor.serial.to_bytes(4, "little") + body
            return self.not_yet(ch - 1)
        return self.not_yet()
