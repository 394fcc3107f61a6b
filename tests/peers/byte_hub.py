"""A shared serial line: whatever one end writes, every other end reads.

    byte_hub.py LOG NAME=DEVICE NAME=DEVICE [NAME=DEVICE]...

Pseudo-terminal pairs join two ends only; a bus with several masters and
its modules needs every writer heard by all the others. The hub opens each
DEVICE raw, and each chunk read from one is written whole to all the
others, so a frame written at once is not cut into by another writer.

The log gets "READY" once every device is open, then a line per chunk:
"NAME hex-bytes".
"""

import os
import select
import sys
import termios
import tty


def main():
    log_path = sys.argv[1]
    ends = {}
    for item in sys.argv[2:]:
        name, device = item.split("=", 1)
        fd = os.open(device, os.O_RDWR | os.O_NOCTTY)
        tty.setraw(fd)
        attrs = termios.tcgetattr(fd)
        attrs[3] &= ~termios.ECHO
        termios.tcsetattr(fd, termios.TCSANOW, attrs)
        ends[fd] = name
    with open(log_path, "a", buffering=1) as log:
        log.write("READY\n")
        while True:
            ready, _, _ = select.select(list(ends), [], [], 0.5)
            for fd in ready:
                try:
                    data = os.read(fd, 1024)
                except OSError:
                    return
                if not data:
                    return
                log.write(ends[fd] + " " + data.hex() + "\n")
                for other in ends:
                    if other != fd:
                        os.write(other, data)


if __name__ == "__main__":
    main()
