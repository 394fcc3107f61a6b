"""A DALI line behind a TAVEL DALI module (type code 22), for the module
simulator (kelbus_modules.py): the module's sub-frames on one side, ten
ballasts (IEC 62386-102 control gear) on the other.

Request sub-frame: [len][8][mode][counter] then, in mode 0, commands
0x02, tag, address byte and data byte as four hexadecimal digits; mode 1
asks for a search of new ballasts, 3 for a search that re-addresses the
whole line, 8 carries a wink address. Reply: [len][0][22][status] and the
answers 0x02, tag, code and answer as four hexadecimal digits (code 0xFF:
received, 0x08: no answer from the gear), or after a search the 8-byte map
of the short addresses present (status bit 1). Status bit 2 says the bus
is ready, bit 0 that a search request was taken.

Ballasts start without a short address; a search gives each one without
an address the smallest free one, a re-addressing search gives them all
0, 1, 2, ... in order. Each keeps its level, groups, DTR-stored settings
and status (bit 0 gear failure, bit 1 lamp failure). A muted ballast
answers nothing (the module reports 0x08).

Logged: "DALI LEVEL a=A arc=L" for every level a ballast takes, "DALI
STORE a=A cmd=C value=V", "DALI GROUPS a=A groups=0xHHHH" when its groups
change, "DALI SEARCH map=<hex>".
Control lines (through kelbus_modules.py): "DALI vid place MUTE|UNMUTE a"
and "DALI vid place LAMP a 0|1" (a is the ballast's index 0..9).
"""

STX = 0x02
READY = 0x04
HEX = "0123456789ABCDEF"


class Ballast:
    def __init__(self, index):
        self.index = index
        self.address = None
        self.groups = 0
        self.level = 254
        self.stored = {}
        self.phys_min = 170  # 10 %
        self.status = 0
        self.muted = False


class DaliModule:
    def __init__(self, place, code, log, count=10):
        self.place, self.code = place, code
        self.vid = 0x1000 + place
        self.log = log
        self.ballasts = [Ballast(i) for i in range(count)]
        self.dtr = 0
        self.search = None  # None, or "taken:<mode>"
        self.result = None

    def identification(self):
        return bytes((9, 1, self.code, 0x00, 0x05)) + self.vid.to_bytes(4, "little")

    def reply(self, status, data=b""):
        return bytes((4 + len(data), 0, self.code, status)) + data

    def receivers(self, address):
        if address < 0x80:
            a = (address >> 1) & 0x3F
            return [b for b in self.ballasts if b.address == a]
        if address < 0xA0:
            g = (address >> 1) & 0x0F
            return [b for b in self.ballasts if b.groups >> g & 1 and b.address is not None]
        if address in (0xFE, 0xFF):
            return [b for b in self.ballasts if b.address is not None]
        return []

    def take_level(self, b, arc):
        if arc == 0xFF:
            return
        if arc != 0:
            arc = max(b.stored.get(43, 1), min(b.stored.get(42, 254), arc))
        b.level = arc
        self.log(f"DALI LEVEL a={b.address} arc={arc}")

    def command(self, b, data):
        """The answer byte of a query, or None."""
        if data in (42, 43, 44, 45, 46):
            b.stored[data] = self.dtr
            self.log(f"DALI STORE a={b.address} cmd={data} value={self.dtr}")
        elif 96 <= data < 128:
            before = b.groups
            if data < 112:
                b.groups |= 1 << (data - 96)
            else:
                b.groups &= ~(1 << (data - 112))
            if b.groups != before:
                self.log(f"DALI GROUPS a={b.address} groups=0x{b.groups:04X}")
        elif data == 144:
            return b.status | (0x04 if b.level else 0)
        elif data == 154:
            return b.phys_min
        elif data == 192:
            return b.groups & 0xFF
        elif data == 193:
            return b.groups >> 8
        return None

    def frame(self, address, data):
        """(code, answer) for one forward frame."""
        if address == 0xA3:
            self.dtr = data
            return 0xFF, 0
        gear = self.receivers(address)
        speaking = [b for b in gear if not b.muted]
        if not speaking:
            return 0x08, 0
        answer = 0
        for b in speaking:
            if address & 1 == 0:
                self.take_level(b, data)
            else:
                a = self.command(b, data)
                if a is not None:
                    answer = a
        return 0xFF, answer

    def run_search(self, readdress):
        if readdress:
            for b in self.ballasts:
                b.address = None
        taken = {b.address for b in self.ballasts if b.address is not None}
        free = (a for a in range(64) if a not in taken)
        for b in self.ballasts:
            if b.address is None and not b.muted:
                b.address = next(free)
        present = 0
        for b in self.ballasts:
            if b.address is not None and not b.muted:
                present |= 1 << b.address
        data = present.to_bytes(8, "little")
        self.log(f"DALI SEARCH map={data.hex()}")
        return data

    def data_reply(self, sub, log=None):
        if len(sub) < 4:
            return self.reply(READY)
        mode = sub[2]
        if mode in (1, 3):
            # The request is taken; the result follows on the next poll.
            self.result = self.run_search(mode == 3)
            return self.reply(READY | 0x01)
        if self.result is not None:
            data, self.result = self.result, None
            return self.reply(READY | 0x02, data)
        if mode != 0:
            return self.reply(READY)
        out = bytearray()
        body = bytes(sub[4:])
        at = 0
        while at + 6 <= len(body):
            if body[at] != STX:
                at += 1
                continue
            tag = body[at + 1]
            try:
                address = int(body[at + 2:at + 4], 16)
                data = int(body[at + 4:at + 6], 16)
            except ValueError:
                at += 1
                continue
            code, answer = self.frame(address, data)
            out += bytes((STX, tag)) + f"{code:02X}{answer:02X}".encode()
            at += 6
        return self.reply(READY, bytes(out))

    def control(self, words):
        """"MUTE a", "UNMUTE a" or "LAMP a 0|1"."""
        b = self.ballasts[int(words[1])]
        if words[0] == "MUTE":
            b.muted = True
        elif words[0] == "UNMUTE":
            b.muted = False
        elif words[0] == "LAMP" and len(words) == 3:
            b.status = (b.status & ~0x02) | (0x02 if words[2] == "1" else 0)
