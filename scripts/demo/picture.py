"""A small landscape picture as PNG bytes, drawn here so the samples carry
no image of anyone else's making."""
import math
import struct
import zlib

WIDTH, HEIGHT = 96, 64


def _pixel(x, y):
    sun = (x - 72) ** 2 + (y - 16) ** 2 <= 81
    hill = y > 40 + 6 * math.sin(x / 11.0)
    if sun:
        return (250, 210, 60)
    if hill:
        shade = min(255, 90 + y)
        return (40, shade, 60)
    return (110 + y, 170 + y // 2, 235)


def _chunk(kind, data):
    body = kind + data
    return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)


def landscape_png():
    rows = bytearray()
    for y in range(HEIGHT):
        rows.append(0)  # no filter
        for x in range(WIDTH):
            rows.extend(_pixel(x, y))
    header = struct.pack(">IIBBBBB", WIDTH, HEIGHT, 8, 2, 0, 0, 0)
    return (b"\x89PNG\r\n\x1a\n" + _chunk(b"IHDR", header) + _chunk(b"IDAT", zlib.compress(bytes(rows), 9))
            + _chunk(b"IEND", b""))
