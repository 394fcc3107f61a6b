#!/usr/bin/python3
"""A Modbus TCP server (pymodbus) for the station's master to poll.

Usage: modbus_server.py PORT [rtu]
With "rtu" the frames on the TCP stream are RTU frames (unit, PDU, CRC).
Unit 1 holds, from address 0, the holding registers 3FC0 0000 (1.5 as an
IEEE single, high word first) followed by 0x1234, and the coils 1 0 1.
Prints "ready" once it listens.
"""

import logging
import sys
import threading
import time

from pymodbus.datastore import (ModbusSequentialDataBlock, ModbusServerContext,
                                ModbusSlaveContext)
from pymodbus.server import StartTcpServer
from pymodbus.transaction import ModbusRtuFramer, ModbusSocketFramer

logging.disable(logging.CRITICAL)


def main():
    port = int(sys.argv[1])
    unit = ModbusSlaveContext(
        hr=ModbusSequentialDataBlock(0, [0x3FC0, 0x0000, 0x1234] + [0] * 61),
        co=ModbusSequentialDataBlock(0, [1, 0, 1] + [0] * 61),
        zero_mode=True)
    context = ModbusServerContext(slaves={1: unit}, single=False)

    def announce():
        time.sleep(0.5)
        print("ready", flush=True)

    threading.Thread(target=announce, daemon=True).start()
    rtu = len(sys.argv) > 2 and sys.argv[2] == "rtu"
    StartTcpServer(context=context, address=("127.0.0.1", port),
                   framer=ModbusRtuFramer if rtu else ModbusSocketFramer)


if __name__ == "__main__":
    main()
