#!/usr/bin/env python3
"""Draws the two tool-bar icons of the editor and writes them as ICO files.

suzh.ico: a white rectangle with a black outline (an entity).
atr.ico:  a white ellipse with a black outline (an attribute).

Each file holds one 32x32 image, 32 bits per pixel with an alpha channel,
stored as a BMP inside the ICO container. Standard library only.

Usage: scripts/make-icons.py [output folder]   (default: resources/)
"""

import os
import struct
import sys

SIZE = 32
SUBSAMPLES = 4  # per axis; edges are smoothed by counting covered samples
OUTLINE = 2.0   # outline width in pixels

TRANSPARENT = None
BLACK = (0, 0, 0)
WHITE = (255, 255, 255)


def rectangle(x, y):
    """Entity: a landscape rectangle, as entities stand on the sheet (3:2)."""
    left, top, right, bottom = 2.0, 7.0, 30.0, 25.0
    if not (left <= x < right and top <= y < bottom):
        return TRANSPARENT
    inside = (left + OUTLINE <= x < right - OUTLINE
              and top + OUTLINE <= y < bottom - OUTLINE)
    return WHITE if inside else BLACK


def ellipse(x, y):
    """Attribute: an ellipse in the same box as the entity's rectangle."""
    cx, cy, rx, ry = 16.0, 16.0, 14.5, 10.0

    def within(ax, ay):
        return ((x - cx) / ax) ** 2 + ((y - cy) / ay) ** 2 <= 1.0

    if not within(rx, ry):
        return TRANSPARENT
    return WHITE if within(rx - OUTLINE, ry - OUTLINE) else BLACK


def render(shape):
    """Rows of (b, g, r, a) pixels, top row first."""
    rows = []
    total = SUBSAMPLES * SUBSAMPLES
    for py in range(SIZE):
        row = []
        for px in range(SIZE):
            covered = []
            for sy in range(SUBSAMPLES):
                for sx in range(SUBSAMPLES):
                    colour = shape(px + (sx + 0.5) / SUBSAMPLES,
                                   py + (sy + 0.5) / SUBSAMPLES)
                    if colour is not TRANSPARENT:
                        covered.append(colour)
            if not covered:
                row.append((0, 0, 0, 0))
                continue
            r, g, b = (round(sum(c[i] for c in covered) / len(covered)) for i in range(3))
            row.append((b, g, r, round(255 * len(covered) / total)))
        rows.append(row)
    return rows


def bmp_image(rows):
    """The image as an ICO entry: header, colour rows bottom-up, AND mask."""
    colour = b"".join(bytes(pixel) for row in reversed(rows) for pixel in row)
    mask_row_bytes = ((SIZE + 31) // 32) * 4
    mask = bytearray()
    for row in reversed(rows):
        bits = bytearray(mask_row_bytes)
        for x, pixel in enumerate(row):
            if pixel[3] == 0:  # fully transparent: masked out
                bits[x // 8] |= 0x80 >> (x % 8)
        mask += bits
    # BITMAPINFOHEADER; the height counts the colour rows and the mask rows.
    header = struct.pack("<IiiHHIIiiII", 40, SIZE, 2 * SIZE, 1, 32, 0,
                         len(colour) + len(mask), 0, 0, 0, 0)
    return header + colour + bytes(mask)


def ico_file(image):
    directory = struct.pack("<HHH", 0, 1, 1)
    entry_size = 16
    entry = struct.pack("<BBBBHHII", SIZE % 256, SIZE % 256, 0, 0, 1, 32,
                        len(image), len(directory) + entry_size)
    return directory + entry + image


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    out_dir = sys.argv[1] if len(sys.argv) > 1 else os.path.join(here, "..", "resources")
    os.makedirs(out_dir, exist_ok=True)
    for name, shape in (("suzh.ico", rectangle), ("atr.ico", ellipse)):
        path = os.path.join(out_dir, name)
        with open(path, "wb") as out:
            out.write(ico_file(bmp_image(render(shape))))
        print(path)


if __name__ == "__main__":
    main()
