#!/usr/bin/env python3
"""Writes the red disc behind the "FREE" label of free products as resources/red.png.

The disc fills a 32 x 32 picture, whose centre the product row turns it about.
Run it again after changing the drawing here.
"""
import math
import os
import struct
import zlib

SIZE = 32
RED = (0xE8, 0x45, 0x3C)
# Samples per pixel along each axis, for smooth edges.
SUBSAMPLES = 4


def coverage(x, y):
    centre = SIZE / 2
    radius = SIZE / 2 - 0.5
    inside = 0
    for i in range(SUBSAMPLES):
        for j in range(SUBSAMPLES):
            px = x + (i + 0.5) / SUBSAMPLES
            py = y + (j + 0.5) / SUBSAMPLES
            inside += math.hypot(px - centre, py - centre) <= radius
    return inside / (SUBSAMPLES * SUBSAMPLES)


def png(width, height, rows):
    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))

    raw = b"".join(b"\x00" + bytes(row) for row in rows)
    header = struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0)
    return b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b"")


if __name__ == "__main__":
    rows = []
    for y in range(SIZE):
        row = []
        for x in range(SIZE):
            row += list(RED) + [round(255 * coverage(x, y))]
        rows.append(row)
    path = os.path.join(os.path.dirname(__file__), "..", "resources", "red.png")
    with open(path, "wb") as f:
        f.write(png(SIZE, SIZE, rows))
