#!/usr/bin/env python3
"""Draws the three preset promotion stubs (assets/<preset>/image_promo.png) with the
standard library only: a diagonal two-colour band picture in each preset's palette."""
import os
import struct
import zlib

W, H = 512, 384
PRESETS = {
    "basic": ((0xF8, 0xF8, 0xF8), (0xFF, 0x1E, 0x1E), (0xFE, 0xC0, 0x01)),
    "classic": ((0x30, 0x30, 0x30), (0xD1, 0xB1, 0x55), (0x62, 0x52, 0x25)),
    "modern": ((0xF0, 0xF0, 0xF0), (0xFF, 0x60, 0x60), (0xFF, 0xDC, 0x60)),
}


def chunk(kind, data):
    body = kind + data
    return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)


def draw(background, first, second):
    rows = []
    for y in range(H):
        row = bytearray([0])
        for x in range(W):
            d = (x + y * 1.4) % 220
            colour = first if d < 60 else second if d < 90 else background
            cx, cy = x - W * 0.7, y - H * 0.45
            if cx * cx + cy * cy < 80 * 80:
                colour = (0xFF, 0xFF, 0xFF)
            row += bytes(colour)
        rows.append(bytes(row))
    raw = zlib.compress(b"".join(rows), 9)
    header = struct.pack(">IIBBBBB", W, H, 8, 2, 0, 0, 0)
    return b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", raw) + chunk(b"IEND", b"")


if __name__ == "__main__":
    root = os.path.join(os.path.dirname(__file__), "..", "..", "assets")
    for name, palette in PRESETS.items():
        path = os.path.join(root, name, "image_promo.png")
        with open(path, "wb") as f:
            f.write(draw(*palette))
        print(path)
