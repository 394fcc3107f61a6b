#!/usr/bin/python3
"""A Modbus serial server (pymodbus) for the station's master to poll.

Usage: serial_server.py DEVICE rtu|ascii [BAUDS]
Unit 1 holds, from address 0, the holding registers 3FC0 0000 (1.5 as an
IEEE single, high word first), 0x1234 and 0x8001 (a word of bits), and the
coils 1 0 1. The line runs at BAUDS (default 9600), 8 data bits, no parity,
1 stop bit. Prints "ready" once the line is open.
"""

import logging
import sys
import threading
import time

from pymodbus.datastore import (ModbusSequentialDataBlock, ModbusServerContext,
                                ModbusSlaveContext)
from pymodbus.server import StartSerialServer
from pymodbus.transaction import ModbusAsciiFramer, ModbusRtuFramer

logging.disable(logging.CRITICAL)


def main():
    device, framing = sys.argv[1], sys.argv[2]
    bauds = int(sys.argv[3]) if len(sys.argv) > 3 else 9600
    unit = ModbusSlaveContext(
        hr=ModbusSequentialDataBlock(0, [0x3FC0, 0x0000, 0x1234, 0x8001] + [0] * 60),
        co=ModbusSequentialDataBlock(0, [1, 0, 1] + [0] * 61),
        zero_mode=True)
    context = ModbusServerContext(slaves={1: unit}, single=False)

    def announce():
        time.sleep(0.5)
        print("ready", flush=True)

    threading.Thread(target=announce, daemon=True).start()
    StartSerialServer(context=context, port=device, baudrate=bauds,
                      framer=ModbusAsciiFramer if framing == "ascii" else ModbusRtuFramer)


if __name__ == "__main__":
    main()
