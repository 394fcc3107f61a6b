"""The LAN hub with four sensor channels, on a TCP port of 127.0.0.1.

    pelmo_hub.py LOG [--control FILE] [--sensor CH:SERIAL:TYPE[:VERSION]]...

It takes one connection at a time and answers request lines
"CPT! ch lllll-hhhhh C payload\\r" with "CPT= ch lllll-hhhhh SS payload\\r"
(payload in hex pairs; command 5 carries text). Channel 0 is the hub
itself: identification (serial 0x7700, version 0x0120) and firmware lines.
An empty channel answers at once with status E and no payload. The sensor
of a channel answers every identification; any other request
whose serial is neither its own nor 65535-65535 gets no answer. Each answer goes out in two pieces a
little apart, so the station gathers it across its ticks.

The log gets "READY port", every request "REQ line" and the sensors'
notes. Control lines (the file is read when it appears, then removed):
"SWAP ch serial" puts a sensor of that serial on the channel (a
replacement), "SILENT ch" and "TALK ch" stop and resume a channel,
"OTHERCH ch" answers that channel's requests with another channel number,
"MOVE from to" plugs a sensor into another channel.
"""

import argparse
import os
import socket
import struct
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from pelmo_sensors import Sensor  # noqa: E402

HUB_SERIAL = 0x7700
HUB_VERSION = 0x0120


def serial_text(value):
    return f"{value & 0xFFFF:05d}-{(value >> 16) & 0xFFFF:05d}"


def parse_serial(text):
    low, high = text.split("-")
    return int(low) | (int(high) << 16)


class Hub:
    def __init__(self, log_path, control):
        self.log_path = log_path
        self.control = control
        self.sensors = {}
        self.silent = set()
        self.other_channel = set()
        self.firmware = []

    def log(self, text):
        with open(self.log_path, "a") as f:
            f.write(text + "\n")

    def take_control(self):
        if not self.control or not os.path.exists(self.control):
            return
        with open(self.control) as f:
            lines = f.read().splitlines()
        os.remove(self.control)
        for line in lines:
            words = line.split()
            if not words:
                continue
            if words[0] == "SWAP":
                ch, serial = int(words[1]), int(words[2], 0)
                old = self.sensors[ch]
                s = Sensor(serial, old.type_code, old.version)
                s.log = self.log
                self.sensors[ch] = s
            elif words[0] == "SILENT":
                self.silent.add(int(words[1]))
            elif words[0] == "TALK":
                self.silent.discard(int(words[1]))
            elif words[0] == "MOVE":
                self.sensors[int(words[2])] = self.sensors.pop(int(words[1]))
            elif words[0] == "OTHERCH":
                self.other_channel.add(int(words[1]))
            self.log("CONTROL " + line)

    def answer(self, line):
        words = line.split(" ", 4)
        if len(words) < 4 or words[0] != "CPT!":
            return None
        ch = int(words[1])
        serial = parse_serial(words[2])
        command = int(words[3], 16)
        rest = words[4] if len(words) > 4 else ""
        payload = rest.encode("latin-1") if command == 5 else bytes.fromhex(rest.strip())
        if ch == 0:
            if command == 0:
                status, body = 0, struct.pack("<III", HUB_SERIAL, HUB_VERSION, 0) + bytes(12)
            elif command == 5:
                self.firmware.append(rest)
                self.log("HUBFIRMWARE " + rest)
                status, body = 15, b"\x00"
            else:
                return None
            answer_serial = HUB_SERIAL
        else:
            sensor = self.sensors.get(ch)
            if ch in self.silent:
                return None
            if sensor is None:
                # An empty channel is reported at once (status E), so that
                # a search gets round the four channels within its 30 s.
                return f"CPT= {ch} 65535-65535 E \r\n"

            # The sensor on the channel answers its identification whatever
            # serial the request names; other commands only for its own.
            if command != 0 and serial not in (sensor.serial, 0xFFFFFFFF):
                return None
            result = sensor.answer(command, payload)
            if result is None:
                return None
            status, body = result
            answer_serial = sensor.serial
        shown = ch + 1 if ch in self.other_channel else ch
        return f"CPT= {shown} {serial_text(answer_serial)} {status:X} {body.hex().upper()}\r\n"


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("log")
    parser.add_argument("--control")
    parser.add_argument("--sensor", action="append", default=[])
    args = parser.parse_args()
    hub = Hub(args.log, args.control)
    for item in args.sensor:
        parts = item.split(":")
        s = Sensor(int(parts[1], 0), int(parts[2]), int(parts[3], 0) if len(parts) > 3 else 0x0340)
        s.log = hub.log
        hub.sensors[int(parts[0])] = s
    server = socket.socket()
    server.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
    server.bind(("127.0.0.1", 0))
    server.listen(1)
    hub.log(f"READY {server.getsockname()[1]}")
    while True:
        conn, _ = server.accept()
        conn.settimeout(0.05)
        pending = b""
        while True:
            hub.take_control()
            try:
                data = conn.recv(4096)
            except socket.timeout:
                continue
            except OSError:
                break
            if not data:
                break
            pending += data
            while b"\r" in pending:
                line, pending = pending.split(b"\r", 1)
                text = line.decode("latin-1")
                hub.log("REQ " + text)
                hub.take_control()
                reply = hub.answer(text)
                if reply is None:
                    continue
                half = len(reply) // 2
                conn.sendall(reply[:half].encode("latin-1"))
                time.sleep(0.02)
                conn.sendall(reply[half:].encode("latin-1"))
        conn.close()


if __name__ == "__main__":
    main()
