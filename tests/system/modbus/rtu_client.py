#!/usr/bin/python3
"""A Modbus master (pymodbus client) that speaks RTU frames over TCP.

Usage: rtu_client.py PORT ADDRESS COUNT [tcp]
With "tcp" it speaks plain Modbus TCP instead.
Reads COUNT holding registers of unit 1 from ADDRESS and prints them as
"registers V1 V2 ...", or "error ..." for an exception or no answer.
"""

import logging
import sys

from pymodbus.client import ModbusTcpClient
from pymodbus.transaction import ModbusRtuFramer, ModbusSocketFramer

logging.disable(logging.CRITICAL)


def main():
    port, address, count = (int(a) for a in sys.argv[1:4])
    tcp = len(sys.argv) > 4 and sys.argv[4] == "tcp"
    # A bridged request waits for the station's own poll and the serial
    # server behind it: on a busy machine that takes seconds.
    client = ModbusTcpClient("127.0.0.1", port=port,
                             framer=ModbusSocketFramer if tcp else ModbusRtuFramer,
                             timeout=15, retries=1)
    if not client.connect():
        print("error no connection", flush=True)
        return 1
    try:
        reply = client.read_holding_registers(address, count, slave=1)
    except Exception as e:  # pylint: disable=broad-except
        print("error", e, flush=True)
        return 1
    finally:
        client.close()
    if reply.isError():
        print("error", reply, flush=True)
        return 1
    print("registers", *reply.registers, flush=True)
    return 0


if __name__ == "__main__":
    sys.exit(main())
