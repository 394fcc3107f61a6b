"""The maker's sensors as the station's hosts reach them, for the hub and
carrier simulators (pelmo_hub.py, kelbus_modules.py).

A sensor answers a request (command, payload bytes) with (status, payload)
or None for silence:
- 0 identification: serial, version word, type key and 12 zero bytes;
- 1 wink: status 15, result 0;
- 2 configuration (current sensors): the 7 indicators (restarts count the
  configurations) and the phase flags, status 2;
- 4 measurement (current sensors): 9 energy counters of 40 bits (phase 1
  active FF FF FF FF FF = -1, the others 1000 * n plus the presets) and 19
  singles (230.5 V, 12.25 A, 50 Hz, ...), and the quality byte from
  firmware 0x270;
- 13 counter preset: logged, status 15, result 0;
- 6 room exchange (room sensors): the temperature and the wheel and fan
  positions;
- 5 firmware text: logged, status 15, result 0.
"""

import struct

TYPE_KEYS = {1: 0xFFFF4359, 2: 0xFFFF4357, 3: 0xFFFF4358, 4: 0xFFFF4356,
             5: 0xFFFF4355, 6: 0xFFFF4561, 7: 0xFFFF4560}


def energy40(value):
    return (value & 0xFFFFFFFFFF).to_bytes(5, "little")


class Sensor:
    def __init__(self, serial, type_code, version=0x0340):
        self.serial = serial
        self.type_code = type_code
        self.version = version
        self.presets = {}
        self.configs = 0
        self.firmware = []
        self.temp = 21.5
        self.shift = 3
        self.fan = 2
        self.log = None

    def note(self, text):
        if self.log:
            self.log(text)

    def identity(self):
        return struct.pack("<III", self.serial, self.version, TYPE_KEYS.get(self.type_code, 0)) + bytes(12)

    def answer(self, command, payload):
        if command == 0:
            return 0, self.identity()
        if command == 1:
            self.note(f"WINK {self.serial} {payload.hex()}")
            return 15, b"\x00"
        if command == 5:
            self.firmware.append(payload)
            self.note(f"FIRMWARE {self.serial} {payload.decode('latin-1')}")
            return 15, b"\x00"
        if self.type_code <= 5:
            return self.current(command, payload)
        return self.room(command, payload)

    def current(self, command, payload):
        if command == 2:
            self.configs += 1
            self.note(f"CONFIG {self.serial} {payload.hex()}")
            return 2, struct.pack("<7IH", self.configs, 0, 0, 0, 0, 0, 0, 0)
        if command == 4:
            body = b"\x00"
            for i in range(9):
                value = -1 if i == 0 else 1000 * (i + 1)
                body += energy40(self.presets.get(i + 1, value))
            values = [1.0] * 19
            values[0], values[1], values[18] = 230.5, 12.25, 50.0
            body += struct.pack("<19f", *values)
            if self.version & 0xFFF0 >= 0x270:
                body += b"\x01"
            return 4, body
        if command == 13:
            register, low, high = struct.unpack("<HIB", payload[:7])
            value = low | (high << 32)
            if value & (1 << 39):
                value -= 1 << 40
            entry = {0xE400 + 6 * c + p: 3 * p + c + 1 for p in range(3) for c in range(3)}[register]
            self.presets[entry] = value
            self.note(f"PRESET {self.serial} {entry} {value}")
            return 15, b"\x00"
        return None

    def room(self, command, payload):
        if command != 6:
            return None
        self.note(f"ROOM {self.serial} {payload.hex()}")
        body = bytes([6, 2])
        if self.type_code == 6:
            body = bytes([7, 2, self.shift])
        elif self.type_code == 7:
            body = bytes([8, 2, self.shift, self.fan])
        return 6, body + struct.pack("<f", self.temp)
