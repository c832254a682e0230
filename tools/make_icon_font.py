#!/usr/bin/python3
"""Build res/vevadod.otf, the icon font of the interface.

Pictograms come from Font Awesome 4.7 (Debian package fonts-font-awesome); the few ordinary code points that
the interface uses as icons (plus-minus and digits, backups, MIDI, footswitch, playlists, Raspberry Pi) are
drawn here, and so is the sounds tile's U+F09B, where Font Awesome has a company's logo that says nothing of
sounds. Needs python3-fontforge; run from anywhere:

    /usr/bin/python3 tools/make_icon_font.py
"""

import math
import os
import sys

# A fixed stamp in the font's tables, so that running the script again gives the same file.
os.environ.setdefault("SOURCE_DATE_EPOCH", "1735689600")

import fontforge  # noqa: E402

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
OUT_FONT = os.path.join(ROOT, "res", "vevadod.otf")
OUT_LICENCE = os.path.join(ROOT, "res", "vevadod-LICENSE.txt")

FA_FONT = "/usr/share/fonts-font-awesome/fonts/FontAwesome.otf"
FA_COPYRIGHT = "/usr/share/doc/fonts-font-awesome/copyright"

# Every private-use icon the screens place.
FA_CODEPOINTS = [
    0xF001,  # music: songs
    0xF005,  # star: favourite
    0xF007,  # user
    0xF008,  # film: concert tab
    0xF023,  # lock
    0xF040,  # pencil: edit
    0xF049,  # fast backward
    0xF04B,  # play
    0xF04C,  # pause
    0xF050,  # fast forward
    0xF053,  # chevron left: back
    0xF054,  # chevron right: next
    0xF055,  # plus in a circle: add
    0xF059,  # question mark in a circle
    0xF06E,  # eye: view
    0xF07D,  # vertical arrows: reorder
    0xF085,  # cogs: settings
    0xF093,  # upload
    0xF0A6,  # hand pointing up: tap tempo
    0xF0CB,  # ordered list
    0xF111,  # circle: beat dot
    0xF179,  # Apple
    0xF17A,  # Windows
    0xF17B,  # Android
    0xF17C,  # Linux
    0xF1AB,  # language
    0xF1DE,  # sliders
    0xF1F8,  # trash
    0xF287,  # USB
    0xF293,  # Bluetooth
    0xF295,  # percent: partners
]

# Font Awesome's metrics, so our drawings sit on the same lines: icons span y -128 .. 1408.
EM, ASCENT, DESCENT = 1792, 1536, 256
ICON_BOTTOM, ICON_TOP = -128, 1408

DIGIT_STROKE = 220


# ---------------------------------------------------------------- geometry helpers


def ellipse(cx, cy, rx, ry=None, angle=0.0):
    ry = rx if ry is None else ry
    c = fontforge.unitShape(0)
    a = math.radians(angle)
    c.transform((rx * math.cos(a), rx * math.sin(a), -ry * math.sin(a), ry * math.cos(a), cx, cy))
    return c


def polygon(points, closed=True):
    c = fontforge.contour()
    c.moveTo(*points[0])
    for p in points[1:]:
        c.lineTo(*p)
    c.closed = closed
    return c


def rounded_rect(x0, y0, x1, y1, r):
    k = r * 0.5523  # cubic handle length for a quarter circle
    c = fontforge.contour()
    c.moveTo(x0 + r, y0)
    c.lineTo(x1 - r, y0)
    c.cubicTo((x1 - r + k, y0), (x1, y0 + r - k), (x1, y0 + r))
    c.lineTo(x1, y1 - r)
    c.cubicTo((x1, y1 - r + k), (x1 - r + k, y1), (x1 - r, y1))
    c.lineTo(x0 + r, y1)
    c.cubicTo((x0 + r - k, y1), (x0, y1 - r + k), (x0, y1 - r))
    c.lineTo(x0, y0 + r)
    c.cubicTo((x0, y0 + r - k), (x0 + r - k, y0), (x0 + r, y0))
    c.closed = True
    return c


class Path:
    """An open centre line, later stroked with a round pen."""

    def __init__(self, x, y):
        self.c = fontforge.contour()
        self.c.moveTo(x, y)
        self.pos = (x, y)

    def line(self, x, y):
        self.c.lineTo(x, y)
        self.pos = (x, y)
        return self

    def curve(self, c1, c2, end):
        self.c.cubicTo(c1, c2, end)
        self.pos = end
        return self

    def arc(self, cx, cy, rx, ry, a0, a1):
        """Elliptical arc from angle a0 to a1 (degrees, counter-clockwise when a1 > a0); starts at the pen."""
        steps = max(1, int(math.ceil(abs(a1 - a0) / 90.0)))
        da = math.radians(a1 - a0) / steps
        k = 4.0 / 3.0 * math.tan(da / 4.0)
        a = math.radians(a0)
        for _ in range(steps):
            b = a + da
            p0 = (cx + rx * math.cos(a), cy + ry * math.sin(a))
            p3 = (cx + rx * math.cos(b), cy + ry * math.sin(b))
            c1 = (p0[0] - k * rx * math.sin(a), p0[1] + k * ry * math.cos(a))
            c2 = (p3[0] + k * rx * math.sin(b), p3[1] - k * ry * math.cos(b))
            self.curve(c1, c2, p3)
            a = b
        return self


def arc_path(cx, cy, rx, ry, a0, a1):
    a = math.radians(a0)
    return Path(cx + rx * math.cos(a), cy + ry * math.sin(a)).arc(cx, cy, rx, ry, a0, a1)


def stroked(items, width, cap="round", join="round"):
    """Union of the strokes of open paths and closed contours (outlines of the closed ones)."""
    out = fontforge.layer()
    for item in items:
        one = fontforge.layer()
        one += item.c if isinstance(item, Path) else item
        one.stroke("circular", width, cap, join)
        for c in one:
            out += c
    out.removeOverlap()
    return out


def filled(*contours):
    out = fontforge.layer()
    for c in contours:
        out += c
    out.removeOverlap()
    return out


def union(*layers):
    out = fontforge.layer()
    for layer in layers:
        for c in layer:
            out += c
    out.removeOverlap()
    return out


def minus(base, cut):
    # fontforge's layer.exclude keeps the argument's area outside the layer it is called on
    out = cut.dup()
    out.exclude(base)
    return out


def moved(layer, dx, dy):
    out = layer.dup()
    out.transform((1, 0, 0, 1, dx, dy))
    return out


# ---------------------------------------------------------------- our drawings

# Digits: centre lines in the box x 260..740, y 110..1170, advance 1000.
L, R, B, T, CX, CY = 260, 740, 110, 1170, 500, 640


def digit_0():
    return stroked([ellipse(CX, CY, R - CX, T - CY)], DIGIT_STROKE)


def digit_1():
    return stroked([Path(320, 960).line(540, T).line(540, B)], DIGIT_STROKE)


def digit_2():
    top = arc_path(CX, T - 250, 240, 250, 160, -30)
    top.curve((690, 620), (420, 400), (L, B))
    return stroked([top, Path(L, B).line(R + 20, B)], DIGIT_STROKE)


def digit_3():
    upper = arc_path(CX - 10, 915, 235, 255, 155, -90)
    lower = arc_path(CX - 10, 390, 260, 280, 90, -155)
    return stroked([upper, lower], DIGIT_STROKE)


def digit_4():
    return stroked([Path(640, B).line(640, T).line(L - 20, 430).line(R + 40, 430)], DIGIT_STROKE)


def digit_5():
    p = Path(R, T).line(L + 30, T).line(L + 10, 680)
    p.curve((330, 700), (420, 720), (CX, 720)).arc(CX, 400, 250, 320, 90, -145)
    return stroked([p], DIGIT_STROKE)


def digit_6():
    bowl = ellipse(CX, 410, 240, 300)
    tail = Path(L, 410).curve((L, 900), (420, T), (690, T))
    return stroked([bowl, tail], DIGIT_STROKE)


def digit_7():
    return stroked([Path(L, T).line(R + 10, T).curve((620, 820), (470, 480), (430, B))], DIGIT_STROKE)


def digit_8():
    return stroked([ellipse(CX, 935, 210, 235), ellipse(CX, 390, 255, 280)], DIGIT_STROKE)


def digit_9():
    six = digit_6()
    six.transform((-1, 0, 0, -1, 2 * CX, 2 * CY))
    return six


def plus_minus():
    return stroked([Path(220, 800).line(980, 800), Path(600, 420).line(600, 1180),
                    Path(220, 130).line(980, 130)], DIGIT_STROKE)


def backups():
    """A database drum: a lid over three discs, each band bounded by the lower halves of ellipses."""
    cx, rx, ry, gap = 704, 576, 190, 90
    lid_y = ICON_TOP - ry
    band = (lid_y - ry - 3 * gap - ICON_BOTTOM) / 3
    parts = [ellipse(cx, lid_y, rx, ry)]
    top = lid_y - gap
    for _ in range(3):
        bottom = top - band
        p = Path(cx - rx, top).line(cx - rx, bottom).arc(cx, bottom, rx, ry, 180, 360)
        p.line(cx + rx, top).arc(cx, top, rx, ry, 360, 180)
        p.c.closed = True
        parts.append(p.c)
        top = bottom - gap
    return filled(*parts)


def midi():
    """A five-pin DIN socket seen from the front."""
    cx, cy, r = 768, 640, 768
    ring = minus(filled(ellipse(cx, cy, r)), filled(ellipse(cx, cy, r - 150)))
    key = filled(rounded_rect(cx - 80, cy - r + 100, cx + 80, cy - r + 290, 30))
    pins = filled(*[ellipse(cx + 420 * math.cos(math.radians(a)), cy - 60 + 420 * math.sin(math.radians(a)), 105)
                    for a in (180, 135, 90, 45, 0)])
    return union(ring, key, pins)


def footswitch():
    """A stomp box: two knobs and a lamp above a seam, the switch in a round groove below.

    Everything nests without crossing, so the glyph's direction pass makes holes of the odd levels."""
    layer = fontforge.layer()
    for c in (rounded_rect(248, ICON_BOTTOM, 1288, ICON_TOP, 170), ellipse(518, 1140, 140),
              ellipse(1018, 1140, 140), ellipse(768, 860, 65), rounded_rect(360, 600, 1176, 680, 40),
              ellipse(768, 230, 215), ellipse(768, 230, 140)):
        layer += c
    return layer


def playlists():
    """Lines of a list beside a note."""
    bars = filled(rounded_rect(0, 1100, 1150, 1300, 100), rounded_rect(0, 760, 1150, 960, 100),
                  rounded_rect(0, 420, 760, 620, 100))
    stem = Path(1300, 120).line(1300, 1290).curve((1360, 1100), (1620, 1110), (1560, 790))
    return union(bars, filled(ellipse(1125, 75, 245, 180, 20)), stroked([stem], 130))


def leaf(base, tip, width):
    """A pointed leaf from base to tip, bulging width to either side."""
    (x0, y0), (x1, y1) = base, tip
    nx, ny = -(y1 - y0), x1 - x0
    n = math.hypot(nx, ny)
    nx, ny = nx / n * width, ny / n * width
    c = fontforge.contour()
    c.moveTo(x0, y0)
    c.cubicTo((x0 + (x1 - x0) * 0.25 + nx, y0 + (y1 - y0) * 0.25 + ny),
              (x0 + (x1 - x0) * 0.75 + nx, y0 + (y1 - y0) * 0.75 + ny), (x1, y1))
    c.cubicTo((x0 + (x1 - x0) * 0.75 - nx, y0 + (y1 - y0) * 0.75 - ny),
              (x0 + (x1 - x0) * 0.25 - nx, y0 + (y1 - y0) * 0.25 - ny), (x0, y0))
    c.closed = True
    return c


def raspberry():
    """A raspberry: drupelets in staggered rows under two spread leaves."""
    cx, r, dx, dy = 768, 130, 268, 232
    y = 930
    drupes = []
    for n in [3, 4, 3, 2, 1]:
        x0 = cx - (n - 1) * dx / 2
        drupes += [ellipse(x0 + i * dx, y, r) for i in range(n)]
        y -= dy
    leaves = filled(leaf((cx - 30, 1130), (cx - 560, 1380), 150), leaf((cx + 30, 1130), (cx + 560, 1380), 150))
    return union(filled(*drupes), leaves)


def speaker():
    """A loudspeaker, its cone open to the right, with three sound waves."""
    cy = 640
    box = rounded_rect(40, cy - 250, 400, cy + 250, 60)
    cone = polygon([(330, cy - 250), (800, cy - 640), (800, cy + 640), (330, cy + 250)])
    # the outer edge of a thin round stroke around the cone rounds its corners like the box's
    ring = stroked([cone], 80)
    rounded_cone = max(ring, key=lambda c: c.boundingBox()[3] - c.boundingBox()[1])
    if rounded_cone.isClockwise() != box.isClockwise():
        rounded_cone.reverseDirection()  # else the overlap with the box would be cut out
    body = filled(box, rounded_cone)
    waves = [arc_path(800, cy, r, r, -48, 48) for r in (290, 520, 750)]
    return union(body, stroked(waves, 140))


# code point: (glyph name, advance width, drawing)
OWN_GLYPHS = {
    0x00B1: ("plusminus", 1200, plus_minus),
    0x00FE: ("backups", 1408, backups),
    0x00FF: ("midi", 1536, midi),
    0x0100: ("footswitch", 1536, footswitch),
    0x03A9: ("playlists", 1664, playlists),
    0x0F01: ("raspberrypi", 1536, raspberry),
    0xF09B: ("sounds", 1664, speaker),
}
for _d, _draw in enumerate([digit_0, digit_1, digit_2, digit_3, digit_4,
                            digit_5, digit_6, digit_7, digit_8, digit_9]):
    OWN_GLYPHS[0x30 + _d] = (["zero", "one", "two", "three", "four",
                              "five", "six", "seven", "eight", "nine"][_d], 1000, _draw)


# ---------------------------------------------------------------- font


def finish(glyph):
    glyph.correctDirection()
    glyph.removeOverlap()
    glyph.addExtrema()
    glyph.round()
    glyph.simplify(0.5)
    glyph.round()
    glyph.correctDirection()


def build():
    fa = fontforge.open(FA_FONT)
    font = fontforge.font()
    font.encoding = "UnicodeFull"
    font.em = EM
    font.ascent, font.descent = ASCENT, DESCENT
    font.familyname = font.fontname = font.fullname = "vevadod"
    font.weight = "Regular"
    font.version = "1.0"
    font.copyright = ("Icons from Font Awesome 4.7 by Dave Gandy (SIL OFL 1.1); "
                      "further glyphs by the Zeltamar authors.")
    font.os2_vendor = "ZELT"

    notdef = font.createChar(-1, ".notdef")
    notdef.width = 1000
    space = font.createChar(0x20, "space")
    space.width = 600

    for cp in FA_CODEPOINTS:
        fa.selection.select(("unicode",), cp)
        fa.copy()
        font.selection.select(("unicode",), cp)
        font.paste()
        g = font[cp]
        g.glyphname = "uni%04X" % cp
        g.width = fa[cp].width

    for cp, (name, width, draw) in sorted(OWN_GLYPHS.items()):
        g = font.createChar(cp, name)
        g.clear()
        g.foreground = draw()
        g.width = width
        finish(g)

    font.selection.all()
    font.round()
    font.generate(OUT_FONT, flags=("opentype",))
    fa.close()
    font.close()


def write_licence():
    """The OFL text as the Debian package carries it, with the notices that apply to this font."""
    # A stanza "License: OFL-1.1" followed by indented lines holds the text; the other mention only names it.
    lines, inside = [], False
    with open(FA_COPYRIGHT, encoding="utf-8") as f:
        for raw in f:
            if raw.startswith("License: OFL-1.1"):
                inside = True
            elif raw.strip() and not raw.startswith(" "):
                inside = False
            elif inside and raw.strip():
                text = raw[1:].rstrip("\n")
                lines.append("" if text == "." else text)
    if not lines:
        sys.exit("no OFL text found in " + FA_COPYRIGHT)
    header = [
        "vevadod.otf",
        "",
        "The pictograms at U+F001 .. U+F295, except U+F09B, are taken unchanged from Font Awesome 4.7:",
        "Copyright (c) 2012-2018, Dave Gandy <drgandy@alum.mit.edu>, http://fontawesome.io",
        "The remaining glyphs are drawn by the Zeltamar authors.",
        "",
        "This Font Software is licensed under the SIL Open Font License, Version 1.1.",
        "This license is copied below, and is also available with a FAQ at: https://openfontlicense.org",
        "",
        "-----------------------------------------------------------",
        "SIL OPEN FONT LICENSE Version 1.1 - 26 February 2007",
        "-----------------------------------------------------------",
        "",
    ]
    with open(OUT_LICENCE, "w", encoding="utf-8") as f:
        f.write("\n".join(header + lines).rstrip("\n") + "\n")


if __name__ == "__main__":
    os.makedirs(os.path.dirname(OUT_FONT), exist_ok=True)
    build()
    write_licence()
    print("wrote", OUT_FONT, "and", OUT_LICENCE)
