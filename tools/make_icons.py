#!/usr/bin/env python3
"""Draws the application icon (a teleprompter glyph: a gold cue triangle beside cyan script
lines on a dark rounded tile) and writes every icon file the app ships into app/icons/.

Only the standard library is used. The PNGs are 8-bit RGBA (colour type 6), not interlaced,
and hold only the IHDR, IDAT and IEND chunks, as the Windows icon group needs them.
Run again after changing the artwork; the output is the same bytes for the same drawing.
"""

import pathlib
import struct
import zlib

OUT = pathlib.Path(__file__).resolve().parent.parent / "app" / "icons"

TILE_TOP = (0x12, 0x1B, 0x2C)
TILE_BOTTOM = (0x07, 0x0B, 0x13)
RIM = (0x1F, 0x3A, 0x52)
CYAN = (0x22, 0xD3, 0xEE)
GOLD = (0xF5, 0xB9, 0x42)

# Script lines: (y centre, x start, x end), in units of the icon's side.
LINES = ((0.36, 0.44, 0.80), (0.50, 0.44, 0.72), (0.64, 0.44, 0.78))
LINE_HALF_THICKNESS = 0.045
CUE = ((0.18, 0.31), (0.18, 0.69), (0.36, 0.50))


def inside_rounded_square(x, y, inset, radius):
    lo, hi = inset + radius, 1.0 - inset - radius
    dx = max(lo - x, 0.0, x - hi)
    dy = max(lo - y, 0.0, y - hi)
    return dx * dx + dy * dy <= radius * radius


def inside_capsule(x, y, cy, x0, x1, half):
    px = min(max(x, x0), x1)
    return (x - px) ** 2 + (y - cy) ** 2 <= half * half


def inside_triangle(x, y, tri):
    (ax, ay), (bx, by), (cx, cy) = tri
    d1 = (x - bx) * (ay - by) - (ax - bx) * (y - by)
    d2 = (x - cx) * (by - cy) - (bx - cx) * (y - cy)
    d3 = (x - ax) * (cy - ay) - (cx - ax) * (y - ay)
    negative = d1 < 0 or d2 < 0 or d3 < 0
    positive = d1 > 0 or d2 > 0 or d3 > 0
    return not (negative and positive)


def colour_at(x, y):
    """The colour of the topmost shape at (x, y), or None outside the tile."""
    if not inside_rounded_square(x, y, 0.03, 0.20):
        return None
    if inside_triangle(x, y, CUE):
        return GOLD
    for cy, x0, x1 in LINES:
        if inside_capsule(x, y, cy, x0, x1, LINE_HALF_THICKNESS):
            return CYAN
    if not inside_rounded_square(x, y, 0.06, 0.17):
        return RIM
    t = y
    return tuple(round(a + (b - a) * t) for a, b in zip(TILE_TOP, TILE_BOTTOM))


def render(size):
    """RGBA rows, anti-aliased by averaging a grid of samples in each pixel."""
    samples = 4 if size <= 64 else 3
    rows = []
    for py in range(size):
        row = bytearray()
        for px in range(size):
            r = g = b = covered = 0
            for sy in range(samples):
                for sx in range(samples):
                    c = colour_at((px + (sx + 0.5) / samples) / size, (py + (sy + 0.5) / samples) / size)
                    if c is not None:
                        r, g, b, covered = r + c[0], g + c[1], b + c[2], covered + 1
            if covered:
                row += bytes((r // covered, g // covered, b // covered, round(255 * covered / samples**2)))
            else:
                row += bytes(4)
        rows.append(bytes(row))
    return rows


def chunk(kind, data):
    return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))


def png(rows):
    size = len(rows)
    header = struct.pack(">IIBBBBB", size, size, 8, 6, 0, 0, 0)
    raw = b"".join(b"\x00" + row for row in rows)
    return b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b"")


def ico(images):
    """A Windows icon file holding PNG images: directory, one entry each, then the data."""
    out = struct.pack("<HHH", 0, 1, len(images))
    offset = 6 + 16 * len(images)
    for size, data in images:
        side = 0 if size == 256 else size
        out += struct.pack("<BBBBHHII", side, side, 0, 0, 1, 32, len(data), offset)
        offset += len(data)
    return out + b"".join(data for _, data in images)


def icns(entries):
    """A macOS icon file: big-endian type and length before each PNG."""
    body = b"".join(kind + struct.pack(">I", 8 + len(data)) + data for kind, data in entries)
    return b"icns" + struct.pack(">I", 8 + len(body)) + body


def main():
    OUT.mkdir(parents=True, exist_ok=True)
    images = {size: png(render(size)) for size in (16, 24, 32, 48, 64, 128, 256)}
    for size in (16, 24, 32, 48, 64, 128, 256):
        (OUT / f"{size}x{size}.png").write_bytes(images[size])
    (OUT / "128x128@2x.png").write_bytes(images[256])
    (OUT / "icon.ico").write_bytes(ico([(s, images[s]) for s in (16, 24, 32, 48, 64, 256)]))
    (OUT / "icon.icns").write_bytes(icns([(b"icp4", images[16]), (b"icp5", images[32]), (b"icp6", images[64]),
                                          (b"ic07", images[128]), (b"ic08", images[256]), (b"ic13", images[256])]))


if __name__ == "__main__":
    main()
