"""Writing sprites for the sprite generators: an RGBA PNG and its .sprite.json side file."""
import json
import math
import os
import struct
import zlib


def write_png(path, width, height, rows):
    """Writes 8-bit RGBA rows (top row first), one bytes-like row per image row."""
    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)

    raw = b"".join(b"\x00" + bytes(row) for row in rows)
    png = b"\x89PNG\r\n\x1a\n"
    png += chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0))
    png += chunk(b"IDAT", zlib.compress(raw, 9))
    png += chunk(b"IEND", b"")
    with open(path, "wb") as f:
        f.write(png)


def save_sprite(out_dir, name, width, height, rows, pixels_per_unit, border=None):
    """<name>.png and <name>.sprite.json (pixels per unit, optional nine-slice border)."""
    write_png(os.path.join(out_dir, name + ".png"), width, height, rows)
    side = {"pixelsPerUnit": pixels_per_unit}
    if border:
        side["border"] = border
    with open(os.path.join(out_dir, name + ".sprite.json"), "w") as f:
        json.dump(side, f)
        f.write("\n")


# Pixels of uniform middle kept between the borders of a nine-slice sprite.
SLICE_MIDDLE = 4
# Border beyond the corner radius: the texels on either side of each cut are then both in
# the straight part of the edge, so bilinear filtering across a cut reads what it would in
# the full picture.
SLICE_MARGIN = 4


def nine_slice(width, height, radius):
    """Size and border of a nine-slice sprite for a rounded rectangle shown `width` x
    `height` pixels with corners of `radius`: each axis long enough keeps its corners plus
    SLICE_MIDDLE pixels of middle, the others stay whole and unsliced. Returns
    (sprite width, sprite height, [left, bottom, right, top]), or None when neither axis
    gets shorter (the picture stays whole and is drawn Simple)."""
    b = math.ceil(radius) + SLICE_MARGIN
    small = 2 * b + SLICE_MIDDLE
    w, bx = (small, b) if width > small else (width, 0)
    h, by = (small, b) if height > small else (height, 0)
    if bx == 0 and by == 0:
        return None
    return w, h, [bx, by, bx, by]
