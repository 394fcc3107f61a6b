"""Small GIF87a/89a writer and reader (python3 standard library only).

The writer packs one frame with the smallest palette that holds its colours,
crops the frame to the pixels that are not transparent (the rest of the
logical screen stays transparent) and can pad the file to an exact byte size
with a comment extension. The reader decodes what the writer makes (and
ordinary single-frame GIFs) so that previews and tests look at the real bytes.
"""

import struct
import zlib

Rgb = tuple  # (r, g, b)


def _lzw_encode(indices, min_code_size):
    clear = 1 << min_code_size
    end = clear + 1
    out = bytearray()
    bit_buf = 0
    bit_len = 0
    code_size = min_code_size + 1

    def emit(code):
        nonlocal bit_buf, bit_len
        bit_buf |= code << bit_len
        bit_len += code_size
        while bit_len >= 8:
            out.append(bit_buf & 0xFF)
            bit_buf >>= 8
            bit_len -= 8

    table = {}
    next_code = end + 1
    emit(clear)
    prefix = None
    for px in indices:
        if prefix is None:
            prefix = px
            continue
        key = (prefix, px)
        if key in table:
            prefix = table[key]
            continue
        emit(prefix)
        if next_code < 4096:
            table[key] = next_code
            next_code += 1
            # The decoder widens its codes one step behind the encoder.
            if next_code - 1 == (1 << code_size) and code_size < 12:
                code_size += 1
        else:
            emit(clear)
            table = {}
            next_code = end + 1
            code_size = min_code_size + 1
        prefix = px
    if prefix is not None:
        emit(prefix)
    emit(end)
    if bit_len:
        out.append(bit_buf & 0xFF)
    return bytes(out)


def _sub_blocks(data, extra_splits=0):
    """Data sub-blocks; extra_splits cuts more blocks (one byte each) for padding."""
    out = bytearray()
    pos = 0
    chunks = []
    while pos < len(data):
        chunks.append(data[pos:pos + 255])
        pos += 255
    while extra_splits > 0:
        # Split the longest chunk that can still be split.
        i = max(range(len(chunks)), key=lambda k: len(chunks[k])) if chunks else -1
        if i < 0 or len(chunks[i]) < 2:
            break
        c = chunks[i]
        chunks[i:i + 1] = [c[:len(c) // 2], c[len(c) // 2:]]
        extra_splits -= 1
    for c in chunks:
        out.append(len(c))
        out += c
    out.append(0)
    return bytes(out), extra_splits


def encode(width, height, pixels, transparent=None, exact_size=None, crop=True,
           comment=None):
    """pixels: list of rows of RGB tuples, or None for a transparent pixel.

    Returns the GIF bytes. exact_size pads the file up to that many bytes
    (ValueError when the picture does not fit)."""
    assert len(pixels) == height and all(len(r) == width for r in pixels)
    colours = []
    for row in pixels:
        for c in row:
            if c is not None and c not in colours:
                colours.append(c)
    has_transparency = any(c is None for row in pixels for c in row)
    count = len(colours) + (1 if has_transparency else 0)
    bits = 1
    while (1 << bits) < max(count, 2):
        bits += 1
    if bits > 8:
        raise ValueError("more than 256 colours")
    palette = list(colours)
    trans_index = None
    if has_transparency:
        trans_index = len(palette)
        palette.append((0, 0, 0))
    while len(palette) < (1 << bits):
        palette.append((0, 0, 0))

    # Frame rectangle: the box of opaque pixels.
    x0, y0, x1, y1 = 0, 0, width, height
    if crop and has_transparency:
        opaque = [(x, y) for y in range(height) for x in range(width)
                  if pixels[y][x] is not None]
        if opaque:
            x0 = min(p[0] for p in opaque)
            x1 = max(p[0] for p in opaque) + 1
            y0 = min(p[1] for p in opaque)
            y1 = max(p[1] for p in opaque) + 1
        else:
            x0, y0, x1, y1 = 0, 0, 1, 1
    indices = []
    lookup = {c: i for i, c in enumerate(colours)}
    for y in range(y0, y1):
        for x in range(x0, x1):
            c = pixels[y][x]
            indices.append(trans_index if c is None else lookup[c])

    min_code = max(2, bits)
    lzw = _lzw_encode(indices, min_code)

    def build(extra_splits, pad):
        out = bytearray(b"GIF89a")
        out += struct.pack("<HHBBB", width, height, 0x80 | ((bits - 1) << 4) | (bits - 1),
                           trans_index or 0, 0)
        for r, g, b in palette:
            out += bytes((r, g, b))
        if has_transparency:
            out += bytes((0x21, 0xF9, 4, 0x01, 0, 0, trans_index, 0))
        if comment:
            out += bytes((0x21, 0xFE)) + _sub_blocks(comment.encode("ascii"))[0]
        out += b"\x2C" + struct.pack("<HHHHB", x0, y0, x1 - x0, y1 - y0, 0)
        out.append(min_code)
        blocks, left = _sub_blocks(lzw, extra_splits)
        out += blocks
        if pad:
            out += _comment_pad(pad)
        out.append(0x3B)
        return bytes(out), left

    data, _ = build(0, 0)
    if exact_size is None:
        return data
    need = exact_size - len(data)
    if need < 0:
        raise ValueError("picture takes %d bytes, more than %d" % (len(data), exact_size))
    if need == 0:
        return data
    if need >= 3:
        data, _ = build(0, need)
    else:
        data, left = build(need, 0)
        if left:
            raise ValueError("cannot pad by %d bytes" % need)
    assert len(data) == exact_size
    return data


def encode_frames(width, height, frames, delay_cs=50):
    """An endlessly looping animation: frames are rows of RGB tuples or None
    (transparent), all width x height, one shared palette; each frame is
    shown delay_cs hundredths of a second and replaces the previous one."""
    colours = []
    for pixels in frames:
        assert len(pixels) == height and all(len(r) == width for r in pixels)
        for row in pixels:
            for c in row:
                if c is not None and c not in colours:
                    colours.append(c)
    has_transparency = any(c is None for f in frames for row in f for c in row)
    count = len(colours) + (1 if has_transparency else 0)
    bits = 1
    while (1 << bits) < max(count, 2):
        bits += 1
    if bits > 8:
        raise ValueError("more than 256 colours")
    palette = list(colours)
    trans_index = len(palette) if has_transparency else 0
    if has_transparency:
        palette.append((0, 0, 0))
    while len(palette) < (1 << bits):
        palette.append((0, 0, 0))
    lookup = {c: i for i, c in enumerate(colours)}
    min_code = max(2, bits)
    out = bytearray(b"GIF89a")
    out += struct.pack("<HHBBB", width, height, 0x80 | ((bits - 1) << 4) | (bits - 1), 0, 0)
    for r, g, b in palette:
        out += bytes((r, g, b))
    out += bytes((0x21, 0xFF, 11)) + b"NETSCAPE2.0" + bytes((3, 1, 0, 0, 0))
    for pixels in frames:
        # Disposal 2 (restore to background) so transparent parts of a frame
        # never show the frame before.
        flags = (2 << 2) | (1 if has_transparency else 0)
        out += bytes((0x21, 0xF9, 4, flags)) + struct.pack("<H", delay_cs) + bytes((trans_index, 0))
        out += b"\x2C" + struct.pack("<HHHHB", 0, 0, width, height, 0)
        out.append(min_code)
        indices = [trans_index if c is None else lookup[c] for row in pixels for c in row]
        blocks, _ = _sub_blocks(_lzw_encode(indices, min_code))
        out += blocks
    out.append(0x3B)
    return bytes(out)


def _comment_pad(n):
    """A comment extension of exactly n bytes (n >= 3)."""
    if n == 3:
        return bytes((0x21, 0xFE, 0))
    out = bytearray((0x21, 0xFE))
    left = n - 3  # the terminator and the two head bytes
    while left > 0:
        take = min(255, left - 1)
        if take <= 0:
            # One byte left cannot be a block of its own: grow the previous one.
            raise ValueError("bad pad")
        if left - 1 - take == 1:
            take -= 1
        out.append(take)
        out += b" " * take
        left -= take + 1
    out.append(0)
    assert len(out) == n
    return bytes(out)


def decode(data):
    """Returns (width, height, rows of RGBA tuples) of the first frame over a
    transparent logical screen."""
    if data[:6] not in (b"GIF87a", b"GIF89a"):
        raise ValueError("not a GIF")
    width, height, flags, _bg, _aspect = struct.unpack_from("<HHBBB", data, 6)
    pos = 13
    gct = []
    if flags & 0x80:
        n = 2 << (flags & 7)
        gct = [tuple(data[pos + 3 * i:pos + 3 * i + 3]) for i in range(n)]
        pos += 3 * n
    trans = None
    canvas = [[(0, 0, 0, 0)] * width for _ in range(height)]
    while True:
        b = data[pos]
        pos += 1
        if b == 0x3B:
            break
        if b == 0x21:
            label = data[pos]
            pos += 1
            blocks = bytearray()
            while data[pos]:
                blocks += data[pos + 1:pos + 1 + data[pos]]
                pos += data[pos] + 1
            pos += 1
            if label == 0xF9 and blocks[0] & 1:
                trans = blocks[3]
            continue
        if b != 0x2C:
            raise ValueError("bad block %02x" % b)
        fx, fy, fw, fh, fflags = struct.unpack_from("<HHHHB", data, pos)
        pos += 9
        pal = gct
        if fflags & 0x80:
            n = 2 << (fflags & 7)
            pal = [tuple(data[pos + 3 * i:pos + 3 * i + 3]) for i in range(n)]
            pos += 3 * n
        min_code = data[pos]
        pos += 1
        lzw = bytearray()
        while data[pos]:
            lzw += data[pos + 1:pos + 1 + data[pos]]
            pos += data[pos] + 1
        pos += 1
        idx = _lzw_decode(bytes(lzw), min_code, fw * fh)
        for i, v in enumerate(idx[:fw * fh]):
            x, y = fx + i % fw, fy + i // fw
            if x < width and y < height and v != trans:
                canvas[y][x] = pal[v] + (255,)
        break
    return width, height, canvas


def _lzw_decode(data, min_code, limit):
    clear = 1 << min_code
    end = clear + 1
    code_size = min_code + 1
    table = [[i] for i in range(clear)] + [None, None]
    out = []
    bit_buf = 0
    bit_len = 0
    pos = 0
    prev = None
    while True:
        while bit_len < code_size and pos < len(data):
            bit_buf |= data[pos] << bit_len
            bit_len += 8
            pos += 1
        if bit_len < code_size:
            break
        code = bit_buf & ((1 << code_size) - 1)
        bit_buf >>= code_size
        bit_len -= code_size
        if code == clear:
            table = [[i] for i in range(clear)] + [None, None]
            code_size = min_code + 1
            prev = None
            continue
        if code == end:
            break
        if prev is None:
            entry = table[code]
        elif code < len(table):
            entry = table[code]
            table.append(prev + entry[:1])
        else:
            entry = prev + prev[:1]
            table.append(entry)
        out += entry
        prev = entry
        if len(table) == (1 << code_size) and code_size < 12:
            code_size += 1
        if len(out) >= limit:
            break
    return out


def write_png(path, width, height, rows):
    """rows: lists of RGBA tuples."""
    raw = bytearray()
    for row in rows:
        raw.append(0)
        for px in row:
            raw += bytes(px)

    def chunk(kind, body):
        c = struct.pack(">I", len(body)) + kind + body
        return c + struct.pack(">I", zlib.crc32(kind + body) & 0xFFFFFFFF)

    png = b"\x89PNG\r\n\x1a\n"
    png += chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0))
    png += chunk(b"IDAT", zlib.compress(bytes(raw), 9))
    png += chunk(b"IEND", b"")
    with open(path, "wb") as f:
        f.write(png)
