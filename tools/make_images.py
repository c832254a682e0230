#!/usr/bin/env python3
"""Draw the program's pictures: res/img/icon.png (window icon) and res/img/loader4.png (waiting indicator).

Shapes are painted with 4 x 4 supersampling into RGBA and written as PNG with the standard library only:

    python3 tools/make_images.py
"""

import math
import os
import struct
import zlib

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
OUT_DIR = os.path.join(ROOT, "res", "img")
SS = 4  # samples per pixel along each axis


def hex_colour(text, alpha=1.0):
    return (int(text[1:3], 16) / 255, int(text[3:5], 16) / 255, int(text[5:7], 16) / 255, alpha)


class Canvas:
    def __init__(self, size):
        self.size = size
        self.px = [[0.0, 0.0, 0.0, 0.0] for _ in range(size * size)]  # premultiplied RGBA

    def paint(self, inside, colour, box=None):
        """Blend `colour` over every pixel by the share of its samples for which inside(x, y) holds."""
        x0, y0, x1, y1 = box or (0, 0, self.size, self.size)
        x0, y0 = max(0, int(x0) - 1), max(0, int(y0) - 1)
        x1, y1 = min(self.size, int(math.ceil(x1)) + 1), min(self.size, int(math.ceil(y1)) + 1)
        r, g, b, a = colour
        offsets = [(i + 0.5) / SS for i in range(SS)]
        for py in range(y0, y1):
            for px in range(x0, x1):
                hits = sum(1 for oy in offsets for ox in offsets if inside(px + ox, py + oy))
                if not hits:
                    continue
                k = a * hits / (SS * SS)
                p = self.px[py * self.size + px]
                p[0] = r * k + p[0] * (1 - k)
                p[1] = g * k + p[1] * (1 - k)
                p[2] = b * k + p[2] * (1 - k)
                p[3] = k + p[3] * (1 - k)

    def write_png(self, path):
        rows = bytearray()
        for y in range(self.size):
            rows.append(0)  # no filter
            for x in range(self.size):
                r, g, b, a = self.px[y * self.size + x]
                un = (lambda c: c / a) if a > 0 else (lambda c: 0.0)
                rows += bytes(int(round(255 * min(1.0, max(0.0, v)))) for v in (un(r), un(g), un(b), a))

        def chunk(kind, data):
            return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))

        header = struct.pack(">IIBBBBB", self.size, self.size, 8, 6, 0, 0, 0)  # 8-bit RGBA
        with open(path, "wb") as f:
            f.write(b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(bytes(rows), 9))
                    + chunk(b"IEND", b""))


# ---------------------------------------------------------------- shapes (point tests)


def rounded_rect(x0, y0, x1, y1, r):
    def inside(x, y):
        dx = max(x0 + r - x, 0, x - (x1 - r))
        dy = max(y0 + r - y, 0, y - (y1 - r))
        return x0 <= x <= x1 and y0 <= y <= y1 and dx * dx + dy * dy <= r * r
    return inside, (x0, y0, x1, y1)


def circle(cx, cy, r):
    return (lambda x, y: (x - cx) ** 2 + (y - cy) ** 2 <= r * r), (cx - r, cy - r, cx + r, cy + r)


def capsule(ax, ay, bx, by, r):
    vx, vy = bx - ax, by - ay
    vv = vx * vx + vy * vy

    def inside(x, y):
        t = max(0.0, min(1.0, ((x - ax) * vx + (y - ay) * vy) / vv))
        dx, dy = x - (ax + t * vx), y - (ay + t * vy)
        return dx * dx + dy * dy <= r * r
    return inside, (min(ax, bx) - r, min(ay, by) - r, max(ax, bx) + r, max(ay, by) + r)


def convex_polygon(points):
    """Points in clockwise order on screen (y down)."""
    edges = list(zip(points, points[1:] + points[:1]))

    def inside(x, y):
        return all((bx - ax) * (y - ay) - (by - ay) * (x - ax) >= 0 for (ax, ay), (bx, by) in edges)
    xs, ys = [p[0] for p in points], [p[1] for p in points]
    return inside, (min(xs), min(ys), max(xs), max(ys))


def draw(canvas, shape, colour):
    inside, box = shape
    canvas.paint(inside, colour, box)


# ---------------------------------------------------------------- pictures

IVORY = hex_colour("#ECE6D8")
DARK = hex_colour("#1D2026")
WINDOW = hex_colour("#30343C")
AMBER = hex_colour("#FFAB00")
RED = hex_colour("#D50100")
GREEN = hex_colour("#3D7C41")


def icon():
    """A metronome with its pendulum swung out, over a row of beat dots, on a dark rounded square."""
    c = Canvas(256)
    draw(c, rounded_rect(8, 8, 248, 248, 52), DARK)
    draw(c, convex_polygon([(110, 34), (146, 34), (196, 196), (60, 196)]), IVORY)
    draw(c, convex_polygon([(117, 56), (139, 56), (170, 164), (86, 164)]), WINDOW)
    draw(c, rounded_rect(50, 186, 206, 204, 6), IVORY)
    draw(c, capsule(128, 160, 168, 52, 5.5), AMBER)
    draw(c, circle(128, 160, 9), AMBER)
    draw(c, _rotated_box(156, 84.4, 28, 18, 4, 20.3), AMBER)  # the sliding weight, across the rod
    for i, colour in enumerate([RED, GREEN, GREEN, GREEN]):
        draw(c, circle(83 + 30 * i, 226, 9), colour)
    return c


def _rotated_box(cx, cy, w, h, r, degrees):
    """A rounded rectangle of w x h centred at (cx, cy), turned by `degrees` clockwise on screen."""
    inside0, _ = rounded_rect(-w / 2, -h / 2, w / 2, h / 2, r)
    a = math.radians(degrees)
    ca, sa = math.cos(a), math.sin(a)

    def inside(x, y):
        dx, dy = x - cx, y - cy
        return inside0(dx * ca + dy * sa, -dx * sa + dy * ca)
    reach = math.hypot(w, h) / 2
    return inside, (cx - reach, cy - reach, cx + reach, cy + reach)


def loader():
    """Twelve radial bars fading round the circle, the usual sign of waiting."""
    c = Canvas(128)
    for i in range(12):
        a = math.radians(-90 - i * 30)  # the tail trails behind a clockwise turn
        alpha = 1.0 - 0.8 * i / 11
        ax, ay = 64 + 30 * math.cos(a), 64 + 30 * math.sin(a)
        bx, by = 64 + 54 * math.cos(a), 64 + 54 * math.sin(a)
        draw(c, capsule(ax, ay, bx, by, 6.5), (1.0, 1.0, 1.0, alpha))
    return c


def main():
    os.makedirs(OUT_DIR, exist_ok=True)
    for name, make in (("icon.png", icon), ("loader4.png", loader)):
        path = os.path.join(OUT_DIR, name)
        make().write_png(path)
        print("wrote", os.path.relpath(path, ROOT))


if __name__ == "__main__":
    main()
