#!/usr/bin/env python3
"""Draws the application icon into icons/vostrel-SIZE.png beside this script.

A blue rounded square holding a white envelope with speed strokes before it,
at the hicolor theme sizes 16, 32, 48, 128 and 256. Every picture is drawn
from the same shapes in unit coordinates, with 8x8 samples a pixel for smooth
edges, so the small sizes are not scaled-down copies of the large one.
Standard library only, and the PNG writer of ../make_pictures.py.
"""
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
from make_pictures import png  # noqa: E402  the program's own PNG writer

SIZES = (16, 32, 48, 128, 256)
SAMPLES = 8

TOP = (74, 152, 236)
BOTTOM = (28, 84, 184)
PAPER = (255, 255, 255)
FOLD = (52, 110, 206)
STROKE = (250, 186, 60)

# Envelope body and the point where the flap's two edges meet.
LEFT, RIGHT, UPPER, LOWER = 0.30, 0.86, 0.30, 0.70
FLAP_TIP = ((LEFT + RIGHT) / 2, 0.53)
FOLD_WIDTH = 0.045
# Speed strokes before the envelope: (y, start x); all end at the same x.
STROKES = ((0.40, 0.20), (0.50, 0.12), (0.60, 0.20))
STROKE_END, STROKE_WIDTH = 0.25, 0.055


def inside_rounded_square(x, y, margin=0.04, radius=0.20):
    lo, hi = margin + radius, 1 - margin - radius
    cx, cy = min(max(x, lo), hi), min(max(y, lo), hi)
    return (x - cx) ** 2 + (y - cy) ** 2 <= radius * radius and margin <= x <= 1 - margin and margin <= y <= 1 - margin


def near_segment(x, y, a, b, half_width):
    (ax, ay), (bx, by) = a, b
    dx, dy = bx - ax, by - ay
    t = max(0.0, min(1.0, ((x - ax) * dx + (y - ay) * dy) / (dx * dx + dy * dy)))
    px, py = ax + t * dx - x, ay + t * dy - y
    return px * px + py * py <= half_width * half_width


def colour_at(x, y):
    """The colour of the icon at a point, or None where it is transparent."""
    if not inside_rounded_square(x, y):
        return None
    for stroke_y, start in STROKES:
        if near_segment(x, y, (start, stroke_y), (STROKE_END, stroke_y), STROKE_WIDTH / 2):
            return STROKE
    if LEFT <= x <= RIGHT and UPPER <= y <= LOWER:
        for corner in ((LEFT, UPPER), (RIGHT, UPPER)):
            if near_segment(x, y, corner, FLAP_TIP, FOLD_WIDTH / 2):
                return FOLD
        return PAPER
    t = (y - 0.04) / 0.92
    return tuple(round(top + (bottom - top) * t) for top, bottom in zip(TOP, BOTTOM))


def draw(size):
    rows = []
    for row in range(size):
        line = bytearray()
        for column in range(size):
            red = green = blue = covered = 0
            for sy in range(SAMPLES):
                for sx in range(SAMPLES):
                    colour = colour_at((column + (sx + 0.5) / SAMPLES) / size, (row + (sy + 0.5) / SAMPLES) / size)
                    if colour:
                        red, green, blue, covered = red + colour[0], green + colour[1], blue + colour[2], covered + 1
            if covered:
                line += bytes((red // covered, green // covered, blue // covered, covered * 255 // SAMPLES**2))
            else:
                line += bytes(4)
        rows.append(bytes(line))
    return rows


def main():
    folder = os.path.join(os.path.dirname(os.path.abspath(__file__)), "icons")
    os.makedirs(folder, exist_ok=True)
    for size in SIZES:
        with open(os.path.join(folder, f"vostrel-{size}.png"), "wb") as out:
            rows = draw(size)
            out.write(png(size, size, [tuple(row[i:i + 4]) for row in rows for i in range(0, len(row), 4)]))


if __name__ == "__main__":
    main()
