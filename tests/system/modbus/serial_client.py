#!/usr/bin/python3
"""A Modbus master (pymodbus serial client) on one end of a serial line.

Usage: serial_client.py DEVICE rtu|ascii read ADDRESS COUNT
       serial_client.py DEVICE rtu|ascii coil ADDRESS 0|1
Reads COUNT holding registers of unit 1 from ADDRESS and prints them as
"registers V1 V2 ...", or writes one coil and prints "written"; "error ..."
for an exception or no answer.
"""

import logging
import sys

from pymodbus.client import ModbusSerialClient
from pymodbus.transaction import ModbusAsciiFramer, ModbusRtuFramer

logging.disable(logging.CRITICAL)


def main():
    device, framing, what = sys.argv[1:4]
    address, value = int(sys.argv[4]), int(sys.argv[5])
    client = ModbusSerialClient(
        port=device, baudrate=9600, timeout=3, retries=1,
        framer=ModbusAsciiFramer if framing == "ascii" else ModbusRtuFramer)
    if not client.connect():
        print("error no line", flush=True)
        return 1
    try:
        if what == "coil":
            reply = client.write_coil(address, value != 0, slave=1)
        else:
            reply = client.read_holding_registers(address, value, slave=1)
    except Exception as e:  # pylint: disable=broad-except
        print("error", e, flush=True)
        return 1
    finally:
        client.close()
    if reply.isError():
        print("error", reply, flush=True)
        return 1
    if what == "coil":
        print("written", flush=True)
    else:
        print("registers", *reply.registers, flush=True)
    return 0


if __name__ == "__main__":
    sys.exit(main())
