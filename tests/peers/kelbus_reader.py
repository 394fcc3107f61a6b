"""The key reader module (type code 1: one DI, one DO) for the field-bus
simulator.

kelbus_modules.py makes one per "--reader VID" and hands it the addressed
commands it does not answer itself:
- 4, the poll: one request byte per point, then the reader's flags and
  configuration bytes (logged "READER vid=V flags=FF config=CC" when they
  change); the reply carries two bytes per point, then the status byte
  (bits 2-4 the reader format, 4 Wiegand; bit 0 when a key follows) and the
  key's bytes, once for each key presented;
- 10, a fallback read: the entry index; the reply (command 10) is the index
  and the entry's six bytes as stored;
- 11, a fallback write: the index and six bytes, stored and logged
  ("FALLBACK vid=V index=I code=<hex>") and acknowledged with status 1, or
  with status 6 (busy) while busy answers are asked.
Control lines: "KEY vid hex" presents a key, "BUSY vid n" answers the next n
writes busy, "SLOT vid index hex" fills a fallback entry.
"""

from kelbus_modules import Module


class ReaderModule(Module):
    def __init__(self, vid):
        super().__init__(f"{vid}:1,1,0,0,0:1")
        self.keys = []
        self.busy = 0
        self.slots = [bytes(6)] * 30
        self.seen = None

    def command(self, command, data, log):
        if command == 4:
            if len(data) >= 4 and self.seen != data[2:4]:
                self.seen = data[2:4]
                log(f"READER vid={self.vid} flags={data[2]:02x} config={data[3]:02x}")
            reply = bytearray()
            for state in self.di + self.do:
                reply += bytes((state & 1, 0))
            status = 4 << 2
            if self.keys:
                reply.append(status | 1)
                reply += self.keys.pop(0)
            else:
                reply.append(status)
            return self.answer(4, bytes(reply))
        if command == 10 and len(data) >= 1 and data[0] < 30:
            return self.answer(10, bytes((data[0],)) + self.slots[data[0]])
        if command == 11 and len(data) >= 7 and data[0] < 30:
            if self.busy > 0:
                self.busy -= 1
                return self.status(6)
            self.slots[data[0]] = bytes(data[1:7])
            log(f"FALLBACK vid={self.vid} index={data[0]} code={data[1:7].hex()}")
            return self.status(1)
        return None

    def control(self, words):
        if words[0] == "KEY" and len(words) == 3:
            self.keys.append(bytes.fromhex(words[2]))
        elif words[0] == "BUSY" and len(words) == 3:
            self.busy = int(words[2])
        elif words[0] == "SLOT" and len(words) == 4:
            self.slots[int(words[2])] = bytes.fromhex(words[3]).ljust(6, b"\0")[:6]
