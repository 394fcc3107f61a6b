#!/usr/bin/env python3
"""A device manager speaking the SMA RPC interface (POST /rpc, "RPC=" and a
JSON object), on 127.0.0.1.

Usage: sma_peer.py PORT PASSWORD
Prints "ready" once listening, then one line "request <json>" per request
received. Answers:
  GetDevices      a device with a device below it
  GetProcessData  the values of the channels asked
  GetParameter    the parameters asked, with limits and options (the
                  digest of PASSWORD must come along, else an error)
  SetParameter    the written values echoed back (the same digest rule)
"""
import hashlib
import http.server
import json
import sys
import urllib.parse

PORT = int(sys.argv[1])
DIGEST = hashlib.md5(sys.argv[2].encode()).hexdigest()
KEY = "WR21TL06:2000101"

CHANNELS = {
    "Pac": {"name": "Power", "value": 1234.5, "unit": "W"},
    "Mode": {"name": "Mode", "value": "Mpp"},
}
PARAMS = {
    "Vmax": {"name": "Max voltage", "value": "240", "unit": "V", "min": "100", "max": "260"},
    "Country": {"name": "Country", "value": "DE", "options": ["DE", "FR", "IT"]},
    "Serial": {"name": "Serial", "value": "2000101"},
}


class Handler(http.server.BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"

    def log_message(self, *args):
        pass

    def answer(self, obj):
        body = json.dumps(obj).encode()
        self.send_response(200)
        self.send_header("Content-Type", "application/json")
        self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        self.wfile.write(body)
        self.wfile.flush()

    def do_POST(self):
        length = int(self.headers.get("Content-Length", "0"))
        raw = self.rfile.read(length).decode("latin-1")
        if self.path != "/rpc" or not raw.startswith("RPC="):
            self.send_response(404)
            self.send_header("Content-Length", "0")
            self.end_headers()
            return
        text = raw[4:]
        print("request " + text, flush=True)
        request = json.loads(text)
        proc = request.get("proc")
        if proc == "GetDevices":
            return self.answer({"result": {"totalDevicesReturned": 2, "devices": [
                {"key": KEY, "name": "Inverter A",
                 "children": [{"key": "SENS0500:263415747", "name": "Sensor box"}]}]}})
        if proc in ("GetParameter", "SetParameter") and request.get("passwd") != DIGEST:
            return self.answer({"error": {"code": 403, "message": "wrong password"}})
        devices = request.get("params", {}).get("devices", [])
        out = []
        for device in devices:
            if proc == "SetParameter":
                for channel in device["channels"]:
                    if channel["meta"] in PARAMS:
                        PARAMS[channel["meta"]]["value"] = channel["value"]
                    out.append({"key": device["key"], "channels": [
                        {"meta": channel["meta"], "value": channel["value"]}]})
                continue
            table = CHANNELS if proc == "GetProcessData" else PARAMS
            channels = []
            for name in device.get("channels", []):
                if name in table:
                    channels.append(dict(table[name], meta=name))
            out.append({"key": device["key"], "channels": channels})
        self.answer({"result": {"devices": out}})


server = http.server.HTTPServer(("127.0.0.1", PORT), Handler)
print("ready", flush=True)
server.serve_forever()
