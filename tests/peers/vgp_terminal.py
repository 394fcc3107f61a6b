#!/usr/bin/env python3
"""A graphic operator terminal for the tests: 320 x 240, VGP over UDP.

    vgp_terminal.py ARTIFACT_DIR [version [model]]

Listens on a UDP port of 127.0.0.1 and prints "ready PORT". Datagrams that
begin with byte 0 are VGP frames of the station: each new one is drawn into
the picture and acknowledged (byte 2 of the terminal's next frame, or a
5-byte frame when no event waits). Status requests (9) are answered with
status 1, identification requests (3) with a 68-byte record; image-library
blocks (32) are gathered and, once the package is whole and its CRC right,
the terminal reports mark 290; application blocks (33) are counted.

Datagrams that begin with "!" are the test's orders, one a datagram:
  !key Z           touch zone Z (event 253)
  !text T          an entered text (event 38)
  !status S        a status event
  !probe V         a probe value (event 8)
  !radio HEX       a radio telegram heard (event 81: the 14 bytes of an ESP2 telegram, as hex)
  !mute 0|1        stop (1) or go on (0) answering status requests
  !dropacks N      acknowledge nothing for the next N frames of the station
  !repeat          send the last event frame again, same sequence number
  !reorder         hold the next event frame and send it after the one that follows
  !shot NAME       save the picture as ARTIFACT_DIR/NAME.png
  !quit            end
Lines printed: "order TEXT" as each order is taken, "F seq=S n=N ack=A" per new frame, "dup seq=S" per repetition,
"zone Z kind K x,y wxh caption" per touch zone defined, "text T" per text
drawn, "lib done mark=290", "delays DIM OFF", "app header NAME" and "app block OFFSET COUNT",
"shot PATH", "ev seq=S hex" per event frame sent.
"""
import os
import socket
import struct
import sys
import zlib
import io

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "..", "tools"))
try:
    from PIL import Image, ImageDraw
except ImportError:  # Debian's python3-pil under another interpreter
    sys.path.append("/usr/lib/python3/dist-packages")
    from PIL import Image, ImageDraw
import gen_terminal_bitmaps  # noqa: E402  the station's own terminal fonts


def out(line):
    sys.stdout.write(line + "\n")
    sys.stdout.flush()


def u16(b, at):
    return struct.unpack_from("<H", b, at)[0]


def i16(b, at):
    return struct.unpack_from("<h", b, at)[0]


def u32(b, at):
    return struct.unpack_from("<I", b, at)[0]


class Fonts:
    """The station's bitmap fonts 1..4: glyph columns by code."""

    def __init__(self):
        self.fonts = {}
        try:
            records = gen_terminal_bitmaps.font_records("/usr/share/consolefonts")
        except OSError:
            records = []
        for number, rec in enumerate(records, 1):
            at = 2
            at += 1 + rec[at]
            cw, ch = rec[at], rec[at + 1]
            at += 2
            cb = (ch + 7) // 8
            glyphs = {}
            for code in range(32, 256):
                if at >= len(rec):
                    break
                w = rec[at]
                glyphs[code] = [rec[at + 1 + c * cb:at + 1 + (c + 1) * cb] for c in range(w)]
                at += 1 + w * cb
            self.fonts[number] = (ch, glyphs)

    def width(self, font, text):
        _h, glyphs = self.fonts.get(font, (0, {}))
        return sum(len(glyphs.get(b, [])) for b in text)

    def draw(self, img, font, x, y, text, colour, right=None):
        h, glyphs = self.fonts.get(font, (0, {}))
        px = img.load()
        top = y - h // 2  # the position is the text's middle line
        for b in text:
            for col in glyphs.get(b, []):
                if right is not None and x > right:
                    return
                for row in range(h):
                    if col[row // 8] >> (row % 8) & 1:
                        if 0 <= x < 320 and 0 <= top + row < 240:
                            px[x, top + row] = colour
                x += 1


class Terminal:
    def __init__(self, artifacts, version, model):
        self.artifacts = artifacts
        self.version = version
        self.model = model
        self.img = Image.new("RGB", (320, 240), (0, 0, 0))
        self.draw = ImageDraw.Draw(self.img)
        self.fonts = Fonts()
        self.colour = (255, 255, 255)
        self.back = (0, 0, 0)
        self.pos = (0, 0)
        self.font = 1
        self.library = bytearray()
        self.library_len = 0
        self.images = {}
        self.mark = 0
        self.seq = 0            # own sequence number
        self.peer = None        # last station sequence number seen
        self.station = None     # the station's address
        self.mute = False
        self.drop_acks = 0
        self.last_event = None
        self.held = None
        self.reorder = False
        self.pending = []       # event payload parts to send

    # ---- station frames -------------------------------------------------
    def frame(self, data, sock):
        if len(data) < 5:
            return
        seq, n = data[1], u16(data, 3)
        if seq == self.peer:
            out("dup seq=%d" % seq)
        else:
            self.peer = seq
            out("F seq=%d n=%d ack=%d" % (seq, n, data[2]))
            self.run(data[5:5 + n])
        if self.drop_acks > 0:
            self.drop_acks -= 1
            out("ack dropped seq=%d" % seq)
            return
        if n == 0:
            return  # nobody acknowledges an acknowledgement
        self.send_events(sock, force_ack=True)

    def run(self, p):
        at = 0
        while at < len(p):
            c = p[at]
            size = self.command(c, p, at)
            if size <= 0:
                out("unknown command %d at %d" % (c, at))
                return
            at += size

    def text_at(self, p, at):
        n = p[at]
        return bytes(p[at + 1:at + 1 + n]), n + 1

    def command(self, c, p, at):
        if c in (3, 21, 27, 50, 100, 250):
            if c == 250:
                # The screen clears to black; the background colour (23) is
                # the one texts and entries are drawn on.
                self.draw.rectangle([0, 0, 319, 239], fill=(0, 0, 0))
            if c == 3:
                self.pending.append(self.ident())
            return 1
        if c in (5, 10, 31, 252):
            if c == 31:
                self.font = p[at + 1]
            if c == 252:
                out("zone %d disabled" % p[at + 1])
            return 2
        if c == 9:
            if not self.mute:
                self.pending.append(bytes([9, 1]))
            return 2
        if c == 13:
            out("delays %d %d" % (i16(p, at + 1), i16(p, at + 3)))
            return 5
        if c in (22, 23):
            rgb = tuple(p[at + 1:at + 4])
            if c == 22:
                self.colour = rgb
            else:
                self.back = rgb
            return 4
        if c == 26:
            self.pos = (i16(p, at + 1), i16(p, at + 3))
            return 5
        if c in (52, 53, 54):
            a, b, w, h = (i16(p, at + 1 + 2 * i) for i in range(4))
            if c == 52:
                self.draw.line([a, b, w, h], fill=self.colour)
            elif w > 0 and h > 0:
                box = [a, b, a + w - 1, b + h - 1]
                if c == 53:
                    self.draw.rectangle(box, outline=self.colour)
                else:
                    self.draw.rectangle(box, fill=self.colour)
            return 9
        if c in (58, 63):
            text, size = self.text_at(p, at + 1)
            x, y = self.pos
            if c == 63:
                x -= self.fonts.width(self.font, text) // 2
            self.fonts.draw(self.img, self.font, x, y, text, self.colour)
            out("text " + text.decode("cp1252", "replace"))
            return 1 + size
        if c == 59:
            right = i16(p, at + 1)
            text, size = self.text_at(p, at + 3)
            self.fonts.draw(self.img, self.font, self.pos[0], self.pos[1], text, self.colour, right)
            out("text " + text.decode("cp1252", "replace"))
            return 3 + size
        if c == 61:
            self.image(i16(p, at + 1), i16(p, at + 3), i16(p, at + 5))
            return 7
        if c == 62:
            text, size = self.text_at(p, at + 3)
            self.draw.rectangle([40, 60, 279, 179], fill=(40, 40, 40), outline=(52, 110, 194))
            self.fonts.draw(self.img, 1, 50, 75, text, (255, 255, 255))
            out("entry kind=%d %s" % (p[at + 1], text.decode("cp1252", "replace")))
            return 3 + size
        if c == 251:
            self.zone(p[at + 1], p[at + 2:at + 35])
            return 35
        if c in (32, 33):
            off, count = u32(p, at + 1), u16(p, at + 5)
            block = bytes(p[at + 7:at + 7 + count])
            if c == 32:
                self.library_block(off, block)
            elif off == 0xFFFFFFFF:
                out("app header " + block[:13].decode("cp1252", "replace"))
            else:
                out("app block %d %d" % (off, count))
            return 7 + count
        return 0

    def zone(self, zid, r):
        kind, x, y, w, h = r[0], i16(r, 1), i16(r, 3), i16(r, 5), i16(r, 7)
        pressed, image = i16(r, 9), i16(r, 11)
        caption = bytes(r[18:18 + min(r[17], 15)])
        out("zone %d kind %d %d,%d %dx%d %s" % (zid, kind, x, y, w, h, caption.decode("cp1252", "replace")))
        if image >= 0 and self.image(image, x, y, (w, h)):
            pass
        elif w > 0 and h > 0:
            fill = (60, 64, 70) if kind != 3 else None
            self.draw.rectangle([x, y, x + w - 1, y + h - 1], fill=fill, outline=(120, 124, 130))
        if caption:
            tw = self.fonts.width(1, caption)
            self.fonts.draw(self.img, 1, x + (w - tw) // 2, y + h // 2, caption, (236, 238, 240))

    # ---- image library --------------------------------------------------
    def library_block(self, off, block):
        if off == 0:
            self.library = bytearray()
            self.library_len = u32(block, 0) if len(block) >= 4 else 0
        if off != len(self.library):
            out("lib block out of order at %d" % off)
            return
        self.library += block
        if self.library_len and len(self.library) >= self.library_len:
            self.load_library()

    def load_library(self):
        lib = bytes(self.library)
        crc = 0xFFFF
        for b in lib[:-2]:
            crc ^= b
            for _ in range(8):
                crc = (crc >> 1) ^ 0xA001 if crc & 1 else crc >> 1
        if crc != u16(lib, len(lib) - 2):
            out("lib crc wrong")
            return
        count, mark = u32(lib, 8), u32(lib, 12)
        data = 16 + 9 * count
        for n in range(count):
            off, length, kind = struct.unpack_from("<IIB", lib, 16 + 9 * n)
            if kind == 0:
                try:
                    self.images[n] = Image.open(io.BytesIO(lib[data + off:data + off + length])).convert("RGBA")
                except Exception:
                    pass
        self.mark = mark
        out("lib done mark=%d images=%d" % (mark, len(self.images)))

    def image(self, n, x, y, size=None):
        pic = self.images.get(n)
        if pic is None:
            return False
        if size and size[0] > 0 and size[1] > 0 and pic.size != size:
            pic = pic.resize(size)
        self.img.paste(pic, (x, y), pic)
        return True

    # ---- events ---------------------------------------------------------
    def ident(self):
        rec = bytearray(68)
        rec[0] = 4
        struct.pack_into("<II", rec, 2, self.version, self.mark)
        fields = b"VGPSIM\tSIM-1.0\t"
        rec[10] = len(fields)
        rec[11:11 + len(fields)] = fields
        struct.pack_into("<II", rec, 42, 0x00020039, self.model)
        return bytes(rec)

    def send_events(self, sock, force_ack=False):
        if self.station is None:
            return
        payload = b"".join(self.pending)
        self.pending = []
        if not payload and not force_ack:
            return
        if payload:
            self.seq = (self.seq + 1) & 0xFF
        frame = bytes([0, self.seq, self.peer or 0]) + struct.pack("<H", len(payload)) + payload
        if payload:
            self.last_event = frame
            if self.reorder:
                self.reorder = False
                self.held = frame
                out("ev held seq=%d" % self.seq)
                return
            out("ev seq=%d %s" % (self.seq, payload.hex()))
        sock.sendto(frame, self.station)
        if payload and self.held is not None:
            held, self.held = self.held, None
            out("ev late seq=%d" % held[1])
            sock.sendto(held, self.station)

    def order(self, text, sock):
        out("order " + text)
        word, _, arg = text.partition(" ")
        if word == "key":
            self.pending.append(bytes([253, int(arg)]))
        elif word == "text":
            t = arg.encode("cp1252")
            self.pending.append(bytes([38, len(t)]) + t)
        elif word == "probe":
            self.pending.append(bytes([8]) + struct.pack("<f", float(arg)))
        elif word == "radio":
            telegram = bytes.fromhex(arg)
            if len(telegram) == 14:
                self.pending.append(bytes([81]) + telegram)
        elif word == "status":
            self.pending.append(bytes([9, int(arg)]))
        elif word == "mute":
            self.mute = arg == "1"
        elif word == "dropacks":
            self.drop_acks = int(arg)
        elif word == "repeat":
            if self.last_event is not None and self.station is not None:
                out("ev repeat seq=%d" % self.last_event[1])
                sock.sendto(self.last_event, self.station)
        elif word == "reorder":
            self.reorder = True
        elif word == "shot":
            path = os.path.join(self.artifacts, arg + ".png")
            self.img.save(path)
            out("shot " + path)
        elif word == "quit":
            return False
        self.send_events(sock)
        return True


def main():
    artifacts = sys.argv[1] if len(sys.argv) > 1 else "."
    version = int(sys.argv[2]) if len(sys.argv) > 2 else 9000
    model = int(sys.argv[3]) if len(sys.argv) > 3 else 1
    os.makedirs(artifacts, exist_ok=True)
    term = Terminal(artifacts, version, model)
    sock = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
    sock.bind(("127.0.0.1", 0))
    sock.settimeout(60)
    out("ready %d" % sock.getsockname()[1])
    while True:
        try:
            data, addr = sock.recvfrom(65536)
        except socket.timeout:
            out("idle end")
            return
        if data[:1] == b"!":
            if not term.order(data[1:].decode("utf-8", "replace"), sock):
                out("bye")
                return
            continue
        term.station = addr
        term.frame(data, sock)


if __name__ == "__main__":
    main()
