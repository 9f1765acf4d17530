#!/usr/bin/env python3
"""Writes the icon fixtures of the Windows icon tests into OUT_DIR:
- no_alpha.ico: 32 x 32, 32 bits a pixel, every alpha byte 0; the mask makes the left half
  opaque and the right half transparent;
- with_alpha.ico: 32 x 32 with alpha of its own and a mask that says "all transparent";
- monochrome.ico: 32 x 32, one bit a pixel (no colour bitmap once loaded);
- NN.rgba for each application icon image: its PNG decoded to raw RGBA, rows top first.
Usage: make_icon_fixtures.py ICON_DIR OUT_DIR"""
import pathlib
import struct
import sys
import zlib

SIDE = 32


def no_alpha_pixel(x, y):
    return (x * 8, y * 8, 0x80, 0)  # B, G, R, A


def with_alpha_pixel(x, y):
    return (0x20, x * 8, y * 8, 1 + (x + y) * 4)


def ico(bits, xor_rows, and_rows, palette=b""):
    """One image of SIDE x SIDE as a device-independent bitmap inside an .ico file."""
    header = struct.pack("<IiiHHIIiiII", 40, SIDE, SIDE * 2, 1, bits, 0, 0, 0, 0, 0, 0)
    image = header + palette + b"".join(reversed(xor_rows)) + b"".join(reversed(and_rows))
    entry = struct.pack("<BBBBHHII", SIDE, SIDE, 2 if bits == 1 else 0, 0, 1, bits, len(image), 6 + 16)
    return struct.pack("<HHH", 0, 1, 1) + entry + image


def mask_rows(transparent):
    rows = []
    for y in range(SIDE):
        value = 0
        for x in range(SIDE):
            value = value << 1 | (1 if transparent(x, y) else 0)
        rows.append(value.to_bytes(4, "big"))  # 32 pixels: exactly one 32-bit row
    return rows


def colour_rows(pixel):
    return [b"".join(bytes(pixel(x, y)) for x in range(SIDE)) for y in range(SIDE)]


def decode_png(data):
    """RGBA bytes of an 8-bit RGBA, non-interlaced PNG."""
    position, idat, width = 8, b"", 0
    while position < len(data):
        length, kind = struct.unpack_from(">I4s", data, position)
        payload = data[position + 8:position + 8 + length]
        if kind == b"IHDR":
            width, height, depth, colour, _, _, interlace = struct.unpack(">IIBBBBB", payload)
            assert (depth, colour, interlace) == (8, 6, 0)
        elif kind == b"IDAT":
            idat += payload
        position += 12 + length
    raw, stride, rows, previous = zlib.decompress(idat), width * 4, [], bytearray(width * 4)
    for y in range(height):
        kind, line = raw[y * (stride + 1)], bytearray(raw[y * (stride + 1) + 1:(y + 1) * (stride + 1)])
        for i in range(stride):
            left = line[i - 4] if i >= 4 else 0
            up = previous[i]
            up_left = previous[i - 4] if i >= 4 else 0
            if kind == 1:
                line[i] = (line[i] + left) & 0xFF
            elif kind == 2:
                line[i] = (line[i] + up) & 0xFF
            elif kind == 3:
                line[i] = (line[i] + (left + up) // 2) & 0xFF
            elif kind == 4:
                p = left + up - up_left
                pa, pb, pc = abs(p - left), abs(p - up), abs(p - up_left)
                predictor = left if pa <= pb and pa <= pc else up if pb <= pc else up_left
                line[i] = (line[i] + predictor) & 0xFF
        rows.append(bytes(line))
        previous = line
    return b"".join(rows)


def main():
    icon_dir, out = pathlib.Path(sys.argv[1]), pathlib.Path(sys.argv[2])
    out.mkdir(parents=True, exist_ok=True)
    (out / "no_alpha.ico").write_bytes(
        ico(32, colour_rows(no_alpha_pixel), mask_rows(lambda x, y: x >= SIDE // 2)))
    (out / "with_alpha.ico").write_bytes(
        ico(32, colour_rows(with_alpha_pixel), mask_rows(lambda x, y: True)))
    checker = [bytes([0xAA if y % 2 else 0x55] * 4) for y in range(SIDE)]
    (out / "monochrome.ico").write_bytes(
        ico(1, checker, mask_rows(lambda x, y: False), palette=b"\0\0\0\0\xff\xff\xff\0"))
    for side in (16, 24, 32, 48, 64, 256):
        png = (icon_dir / f"{side}x{side}.png").read_bytes()
        (out / f"{side}.rgba").write_bytes(decode_png(png))


if __name__ == "__main__":
    main()
