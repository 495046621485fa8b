"""Writing sprites for the sprite generators: an RGBA PNG and its .sprite.json side file."""
import json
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
