#!/usr/bin/env python3
"""Draws the pictures built into Tamvex Manager and writes them as XPM and PNG.

    tools/art/draw.py            writes into the source tree
    tools/art/draw.py --out DIR  writes into DIR/Resources and DIR/art instead
    tools/art/draw.py --check    exits 1 when a committed picture differs from
                                 what this script draws

Python 3 standard library only. The output is deterministic, so a rerun that
changes nothing leaves the committed files as they are.

What it writes:
  src/Resources/backdrop.xpm        main window backdrop, 510 x 290, 3 chars a pixel
  src/Resources/connected.png       16 x 16 green lamp
  src/Resources/not_connected.png   16 x 16 red lamp
  src/Resources/tip16.xpm           16 x 16 hint icon of the bank dialogs
  src/ivra/gui/art/*                the art provider's icon set
"""

import argparse
import filecmp
import math
import os
import struct
import sys
import tempfile
import zlib

SS = 4  # subsamples per pixel and axis

# ---------------------------------------------------------------------------
# Canvas and shapes


class Canvas:
    """RGBA picture with straight (not premultiplied) channels 0..1."""

    def __init__(self, width, height, fill=(0.0, 0.0, 0.0, 0.0)):
        self.w = width
        self.h = height
        self.px = [list(fill) for _ in range(width * height)]

    def blend(self, x, y, rgba, coverage):
        a = rgba[3] * coverage
        if a <= 0.0:
            return
        p = self.px[y * self.w + x]
        out_a = a + p[3] * (1.0 - a)
        if out_a <= 0.0:
            return
        for i in range(3):
            p[i] = (rgba[i] * a + p[i] * p[3] * (1.0 - a)) / out_a
        p[3] = out_a

    def fill(self, inside, bbox, paint):
        """Paints where inside(x, y) holds; paint is an RGBA tuple or a function
        of the pixel centre that returns one. bbox is (x0, y0, x1, y1)."""
        x0, y0, x1, y1 = bbox
        x0 = max(0, int(math.floor(x0)))
        y0 = max(0, int(math.floor(y0)))
        x1 = min(self.w, int(math.ceil(x1)))
        y1 = min(self.h, int(math.ceil(y1)))
        step = 1.0 / SS
        offsets = [(i + 0.5) * step for i in range(SS)]
        for y in range(y0, y1):
            for x in range(x0, x1):
                hits = 0
                for oy in offsets:
                    for ox in offsets:
                        if inside(x + ox, y + oy):
                            hits += 1
                if hits:
                    rgba = paint(x + 0.5, y + 0.5) if callable(paint) else paint
                    self.blend(x, y, rgba, hits / (SS * SS))


def rect(c, x0, y0, x1, y1, paint):
    c.fill(lambda x, y: x0 <= x < x1 and y0 <= y < y1, (x0, y0, x1, y1), paint)


def rounded_rect(c, x0, y0, x1, y1, r, paint):
    def inside(x, y):
        if not (x0 <= x < x1 and y0 <= y < y1):
            return False
        cx = min(max(x, x0 + r), x1 - r)
        cy = min(max(y, y0 + r), y1 - r)
        return (x - cx) ** 2 + (y - cy) ** 2 <= r * r
    c.fill(inside, (x0, y0, x1, y1), paint)


def ellipse(c, cx, cy, rx, ry, paint):
    c.fill(lambda x, y: ((x - cx) / rx) ** 2 + ((y - cy) / ry) ** 2 <= 1.0,
           (cx - rx, cy - ry, cx + rx, cy + ry), paint)


def circle(c, cx, cy, r, paint):
    ellipse(c, cx, cy, r, r, paint)


def ring(c, cx, cy, r0, r1, paint):
    c.fill(lambda x, y: r0 * r0 <= (x - cx) ** 2 + (y - cy) ** 2 <= r1 * r1,
           (cx - r1, cy - r1, cx + r1, cy + r1), paint)


def polygon(c, points, paint):
    xs = [p[0] for p in points]
    ys = [p[1] for p in points]

    def inside(x, y):
        result = False
        j = len(points) - 1
        for i in range(len(points)):
            xi, yi = points[i]
            xj, yj = points[j]
            if (yi > y) != (yj > y) and x < (xj - xi) * (y - yi) / (yj - yi) + xi:
                result = not result
            j = i
        return result
    c.fill(inside, (min(xs), min(ys), max(xs), max(ys)), paint)


def _segment_distance(x, y, ax, ay, bx, by):
    dx, dy = bx - ax, by - ay
    length = dx * dx + dy * dy
    t = 0.0 if length == 0 else max(0.0, min(1.0, ((x - ax) * dx + (y - ay) * dy) / length))
    px, py = ax + t * dx, ay + t * dy
    return math.hypot(x - px, y - py)


def strokes(c, polylines, width, paint):
    """Round-capped lines through each polyline's points."""
    segments = []
    for line in polylines:
        for a, b in zip(line, line[1:]):
            segments.append((a[0], a[1], b[0], b[1]))
    if not segments:
        return
    half = width / 2.0
    xs = [s[0] for s in segments] + [s[2] for s in segments]
    ys = [s[1] for s in segments] + [s[3] for s in segments]

    def inside(x, y):
        return any(_segment_distance(x, y, *s) <= half for s in segments)
    c.fill(inside, (min(xs) - half, min(ys) - half, max(xs) + half, max(ys) + half), paint)


def arc(cx, cy, rx, ry, start, end, steps=24):
    """Points on an elliptic arc; angles in degrees, counter-clockwise on screen."""
    return [(cx + rx * math.cos(math.radians(start + (end - start) * i / steps)),
             cy - ry * math.sin(math.radians(start + (end - start) * i / steps)))
            for i in range(steps + 1)]


def mix(a, b, t):
    return tuple(a[i] + (b[i] - a[i]) * t for i in range(len(a)))


def rgb(hexcode, alpha=1.0):
    v = int(hexcode.lstrip('#'), 16)
    return ((v >> 16 & 255) / 255.0, (v >> 8 & 255) / 255.0, (v & 255) / 255.0, alpha)


def radial(cx, cy, r, inner, outer):
    return lambda x, y: mix(inner, outer, min(1.0, math.hypot(x - cx, y - cy) / r))


def vertical(y0, y1, top, bottom):
    return lambda x, y: mix(top, bottom, min(1.0, max(0.0, (y - y0) / (y1 - y0))))


# ---------------------------------------------------------------------------
# A stroke font for the few capitals the pictures need: a unit cap height, the
# first value of each glyph is its advance.

GLYPHS = {
    'A': (0.64, [[(0, 1), (0.32, 0), (0.64, 1)], [(0.13, 0.62), (0.51, 0.62)]]),
    'D': (0.62, [[(0.3, 0), (0, 0), (0, 1), (0.3, 1)] + arc(0.3, 0.5, 0.32, 0.5, -90, 90)[1:]]),
    'E': (0.55, [[(0.55, 0), (0, 0), (0, 1), (0.55, 1)], [(0, 0.5), (0.45, 0.5)]]),
    'G': (0.66, [arc(0.33, 0.5, 0.33, 0.5, 40, 360) + [(0.36, 0.5)]]),
    'I': (0.0, [[(0, 0), (0, 1)]]),
    'M': (0.74, [[(0, 1), (0, 0), (0.37, 0.72), (0.74, 0), (0.74, 1)]]),
    'N': (0.62, [[(0, 1), (0, 0), (0.62, 1), (0.62, 0)]]),
    'O': (0.72, [arc(0.36, 0.5, 0.36, 0.5, 0, 360, 48)]),
    'R': (0.6, [[(0, 1), (0, 0), (0.34, 0)] + arc(0.34, 0.26, 0.26, 0.26, 90, -90)[1:]
                + [(0, 0.52)], [(0.3, 0.52), (0.6, 1)]]),
    'T': (0.6, [[(0, 0), (0.6, 0)], [(0.3, 0), (0.3, 1)]]),
    'U': (0.6, [[(0, 0), (0, 0.64)] + arc(0.3, 0.64, 0.3, 0.36, 180, 360)[1:] + [(0.6, 0)]]),
    'V': (0.64, [[(0, 0), (0.32, 1), (0.64, 0)]]),
    'X': (0.6, [[(0, 0), (0.6, 1)], [(0.6, 0), (0, 1)]]),
}


def text_width(text, height, spacing):
    inner = height * 0.82
    return sum(GLYPHS[ch][0] * inner for ch in text) + spacing * (len(text) - 1)


def text(c, x, y, label, height, width, paint, spacing=None):
    """Draws label with its cap top at y. The stroke stays inside the box."""
    if spacing is None:
        spacing = height * 0.22
    inner = height - width
    pen = x + width / 2.0
    lines = []
    for ch in label:
        advance, glyph = GLYPHS[ch]
        for line in glyph:
            lines.append([(pen + gx * inner, y + width / 2.0 + gy * inner) for gx, gy in line])
        pen += advance * inner + width + spacing
    strokes(c, lines, width, paint)
    return pen - spacing - width / 2.0


# ---------------------------------------------------------------------------
# The pictures

PANEL_LEFT = (19, 151, 133, 270)
PANEL_RIGHT = (155, 85, 490, 271)
ORANGE = rgb('#f08a24')


def din_socket(c, cx, cy, r):
    """A 5-pin DIN socket seen from the front, key notch at the bottom."""
    circle(c, cx, cy + 1.0, r + 1.5, rgb('#000000', 0.45))           # shadow
    circle(c, cx, cy, r, radial(cx - r * 0.4, cy - r * 0.5, r * 1.8,
                                rgb('#e4e7ec'), rgb('#5d636d')))     # metal shell
    circle(c, cx, cy, r * 0.78, rgb('#111317'))                       # opening
    rect(c, cx - r * 0.1, cy + r * 0.55, cx + r * 0.1, cy + r * 0.8, rgb('#5d636d'))
    for angle in (180, 135, 90, 45, 0):
        px = cx + r * 0.48 * math.cos(math.radians(angle))
        py = cy - r * 0.48 * math.sin(math.radians(angle)) + r * 0.08
        circle(c, px, py, r * 0.1, rgb('#c9a34a'))                    # pins


def drum_pad(c, cx, cy, r):
    circle(c, cx, cy + 1.5, r + 1.0, rgb('#000000', 0.5))
    circle(c, cx, cy, r, radial(cx - r * 0.3, cy - r * 0.4, r * 1.6, rgb('#4a505a'), rgb('#1d2026')))
    ring(c, cx, cy, r * 0.72, r * 0.8, rgb('#f08a24', 0.55))
    circle(c, cx, cy, r * 0.18, rgb('#f08a24', 0.8))


def panel(c, box):
    x0, y0, x1, y1 = box
    rounded_rect(c, x0 - 2, y0 - 2, x1 + 2, y1 + 2, 8, rgb('#4b515b'))
    rounded_rect(c, x0 - 1, y0 - 1, x1 + 1, y1 + 1, 7, rgb('#0c0d10'))
    # The controls on it are drawn on #000000; the panel must be exactly that.
    rounded_rect(c, x0, y0, x1, y1, 6, rgb('#000000'))


def backdrop():
    w, h = 510, 290
    c = Canvas(w, h)
    top, bottom = rgb('#363b44'), rgb('#15171b')
    seed = 12345
    for y in range(h):
        base = mix(top, bottom, y / (h - 1))
        seed = (seed * 1103515245 + 12345) & 0x7fffffff
        grain = ((seed >> 16) % 7 - 3) / 255.0                       # brushed metal rows
        for x in range(w):
            sheen = 0.035 * max(0.0, 1.0 - abs((x - y * 1.4) - 150) / 160.0)
            c.px[y * w + x] = [min(1.0, max(0.0, base[i] + grain + sheen)) for i in range(3)] + [1.0]

    # Product name and the word MANAGER, justified to the same width.
    name_right = text(c, 22, 16, 'TAMVEX', 30, 6, rgb('#f4f4f4'))
    manager_h = 11
    gaps = len('MANAGER') - 1
    spacing = ((name_right - 22) - (text_width('MANAGER', manager_h, 0) + manager_h * 0.18 * 7)) / gaps
    text(c, 23, 54, 'MANAGER', manager_h, 2.2, ORANGE, spacing)
    rect(c, 155, 76, 490, 78, ORANGE)

    # Pads of a drum module at the top right.
    for i, cx in enumerate((398, 436, 474)):
        drum_pad(c, cx, 38, 15 - i)

    # MIDI plugs at the left, above the left panel.
    label_w = text_width('MIDI', 9, 9 * 0.22) + 9 * 0.18 * 4
    text(c, 76 - label_w / 2, 84, 'MIDI', 9, 1.8, rgb('#d8dbe0'))
    din_socket(c, 50, 118, 17)
    din_socket(c, 102, 118, 17)
    for cx, label in ((50, 'IN'), (102, 'OUT')):
        lw = text_width(label, 7, 7 * 0.22) + 7 * 0.18 * len(label)
        text(c, cx - lw / 2, 140, label, 7, 1.4, rgb('#9aa1ab'))

    panel(c, PANEL_LEFT)
    panel(c, PANEL_RIGHT)
    return c


def lamp(inner, outer, rim):
    c = Canvas(16, 16)
    circle(c, 8, 8, 7.0, rim)
    circle(c, 8, 8, 6.0, radial(6.5, 6.0, 7.5, inner, outer))
    ellipse(c, 6.3, 5.2, 2.6, 1.7, rgb('#ffffff', 0.55))
    return c


def info_hint():
    c = Canvas(16, 16)
    circle(c, 8, 8, 7.5, rgb('#1d4f91'))
    circle(c, 8, 8, 6.5, radial(6, 5, 9, rgb('#6fa8f0'), rgb('#2a64b4')))
    circle(c, 8, 4.6, 1.3, rgb('#ffffff'))
    rounded_rect(c, 6.9, 6.8, 9.1, 12.6, 0.8, rgb('#ffffff'))
    return c


# The art provider's icon set; each function draws at size s (16 or 32).

def icon_document(s):
    c = Canvas(s, s)
    k = s / 16.0
    polygon(c, [(2.5 * k, 0.5 * k), (10 * k, 0.5 * k), (13.5 * k, 4 * k), (13.5 * k, 15.5 * k),
                (2.5 * k, 15.5 * k)], rgb('#6b717b'))
    polygon(c, [(3.5 * k, 1.5 * k), (9.5 * k, 1.5 * k), (12.5 * k, 4.5 * k), (12.5 * k, 14.5 * k),
                (3.5 * k, 14.5 * k)], rgb('#fbfbfb'))
    polygon(c, [(9.5 * k, 1.5 * k), (12.5 * k, 4.5 * k), (9.5 * k, 4.5 * k)], rgb('#c9ccd1'))
    for row in range(4):
        y = float(round((6 + row * 2) * k))  # whole pixels: a line split over two rows blurs
        rect(c, 5 * k, y, (11 if row < 3 else 9) * k, y + max(1.0, round(0.8 * k)), rgb('#8f96a0'))
    return c


def icon_piano(s):
    c = Canvas(s, s)
    k = s / 16.0
    rounded_rect(c, 0.5 * k, 2.5 * k, 15.5 * k, 13.5 * k, 1.2 * k, rgb('#2d3138'))
    keys = 5
    kw = 14.0 * k / keys
    for i in range(keys):
        x = 1 * k + i * kw
        rect(c, x + 0.5, 3.5 * k, x + kw - 0.5, 12.5 * k, rgb('#fbfbfb'))
    for i in (0, 1, 3):
        x = 1 * k + (i + 1) * kw - kw * 0.3
        rect(c, x, 3.5 * k, x + kw * 0.6, 9 * k, rgb('#111317'))
    return c


def icon_samplib(s):
    c = Canvas(s, s)
    k = s / 16.0
    for i, colour in enumerate(('#8a5a1c', '#b5782a', '#e0a040')):
        y = (9 - i * 3) * k
        rounded_rect(c, 1 * k, y, 15 * k, y + 5 * k, 1 * k, rgb('#3a2a12'))
        rounded_rect(c, 1.8 * k, y + 0.8 * k, 14.2 * k, y + 4.2 * k, 0.8 * k, rgb(colour))
    wave = [(2.5 * k + i * 0.5 * k, 5.5 * k - 1.6 * k * math.sin(i * 0.9)) for i in range(23)]
    strokes(c, [wave], max(1.0, 0.9 * k), rgb('#2b1c08'))
    return c


def icon_warning(s):
    c = Canvas(s, s)
    k = s / 16.0
    polygon(c, [(8 * k, 0.5 * k), (15.7 * k, 14.8 * k), (0.3 * k, 14.8 * k)], rgb('#8a5a00'))
    polygon(c, [(8 * k, 2.2 * k), (14.3 * k, 14 * k), (1.7 * k, 14 * k)],
            vertical(2 * k, 14 * k, rgb('#ffe066'), rgb('#f0b000')))
    rounded_rect(c, 7.1 * k, 5.3 * k, 8.9 * k, 10.6 * k, 0.8 * k, rgb('#222222'))
    circle(c, 8 * k, 12.3 * k, 1.0 * k, rgb('#222222'))
    return c


def icon_tip(s):
    c = Canvas(s, s)
    k = s / 16.0
    circle(c, 8 * k, 6.2 * k, 5.6 * k, rgb('#a07800'))
    circle(c, 8 * k, 6.2 * k, 4.8 * k, radial(6.5 * k, 4.5 * k, 6.5 * k, rgb('#fff7b0'), rgb('#f5c400')))
    rect(c, 5.8 * k, 10 * k, 10.2 * k, 11.5 * k, rgb('#f5c400'))
    for i in range(3):
        y = (11.5 + i * 1.3) * k
        rounded_rect(c, 5.6 * k, y, 10.4 * k, y + 1.1 * k, 0.5 * k, rgb('#7c828c' if i % 2 else '#a9afb8'))
    rect(c, 6.8 * k, 15.1 * k, 9.2 * k, 16 * k, rgb('#5d636d'))
    return c


def icon_folder(s):
    c = Canvas(s, s)
    k = s / 16.0
    rounded_rect(c, 0.5 * k, 2.5 * k, 7 * k, 6 * k, 1 * k, rgb('#a8741a'))
    rounded_rect(c, 0.5 * k, 4 * k, 15.5 * k, 14.5 * k, 1 * k, rgb('#a8741a'))
    rounded_rect(c, 1.3 * k, 5.5 * k, 14.7 * k, 13.7 * k, 0.8 * k,
                 vertical(5 * k, 14 * k, rgb('#ffd36a'), rgb('#e8a431')))
    return c


def icon_settings(s):
    c = Canvas(s, s)
    k = s / 16.0
    teeth = []
    for i in range(16):
        a = math.radians(i * 22.5)
        r = (7.5 if i % 2 == 0 else 5.6) * k
        for da in (-7, 7):
            teeth.append((8 * k + r * math.cos(a + math.radians(da)), 8 * k + r * math.sin(a + math.radians(da))))
    polygon(c, teeth, rgb('#4d535d'))
    circle(c, 8 * k, 8 * k, 4.6 * k, radial(6.5 * k, 6 * k, 6 * k, rgb('#c3c8cf'), rgb('#7a808a')))
    circle(c, 8 * k, 8 * k, 2.0 * k, rgb('#2d3138'))
    return c


# ---------------------------------------------------------------------------
# Writers

XPM_CHARS = (" .XoO+@#$%&*=-;:>,<1234567890qwertyuipasdfghjklzxcvbnmMNBVCZ"
             "ASDFGHJKLPIUYTREWQ!~^/()_`'][{}|")


def write_xpm(path, name, canvas, chars_per_pixel=None):
    """Straight colours, opaque where alpha >= 0.5, transparent elsewhere."""
    def key(p):
        if p[3] < 0.5:
            return None
        return tuple(int(round(v * 255)) for v in p[:3])
    keys = [key(p) for p in canvas.px]
    palette = sorted(set(keys), key=lambda k: (k is not None, k or ()))
    n = len(XPM_CHARS)
    if chars_per_pixel is None:
        chars_per_pixel = 1
        while n ** chars_per_pixel < len(palette):
            chars_per_pixel += 1
    if n ** chars_per_pixel < len(palette):
        sys.exit('%s: %d colours do not fit %d characters a pixel' % (path, len(palette), chars_per_pixel))

    def code(i):
        s = ''
        for _ in range(chars_per_pixel):
            s = XPM_CHARS[i % n] + s
            i //= n
        return s
    codes = {k: code(i) for i, k in enumerate(palette)}
    lines = ['/* XPM */', 'static const char *const %s[] = {' % name,
             '"%d %d %d %d",' % (canvas.w, canvas.h, len(palette), chars_per_pixel)]
    for k in palette:
        colour = 'None' if k is None else '#%02X%02X%02X' % k
        lines.append('"%s c %s",' % (codes[k], colour))
    for y in range(canvas.h):
        row = ''.join(codes[keys[y * canvas.w + x]] for x in range(canvas.w))
        lines.append('"%s"%s' % (row, ',' if y < canvas.h - 1 else ''))
    lines.append('};')
    with open(path, 'w', newline='\n') as f:
        f.write('\n'.join(lines) + '\n')


def png_bytes(canvas):
    raw = bytearray()
    for y in range(canvas.h):
        raw.append(0)
        for x in range(canvas.w):
            p = canvas.px[y * canvas.w + x]
            raw.extend(int(round(min(1.0, max(0.0, v)) * 255)) for v in p)

    def chunk(tag, data):
        return struct.pack('>I', len(data)) + tag + data + struct.pack('>I', zlib.crc32(tag + data) & 0xffffffff)
    return (b'\x89PNG\r\n\x1a\n'
            + chunk(b'IHDR', struct.pack('>IIBBBBB', canvas.w, canvas.h, 8, 6, 0, 0, 0))
            + chunk(b'IDAT', zlib.compress(bytes(raw), 9))
            + chunk(b'IEND', b''))


def write_png(path, canvas):
    with open(path, 'wb') as f:
        f.write(png_bytes(canvas))


def write_png_array(path, name, canvas):
    data = png_bytes(canvas)
    lines = ['// Drawn by tools/art/draw.py: a PNG file as bytes.', '#pragma once', '',
             '#include <cstddef>', '',
             'static const unsigned char %s[] = {' % name]
    for i in range(0, len(data), 16):
        lines.append('  ' + ', '.join('0x%02x' % b for b in data[i:i + 16]) + ',')
    lines.append('};')
    lines.append('static const std::size_t %s_size = sizeof(%s);' % (name, name))
    with open(path, 'w', newline='\n') as f:
        f.write('\n'.join(lines) + '\n')


def draw_all(resources, art):
    os.makedirs(resources, exist_ok=True)
    os.makedirs(art, exist_ok=True)

    write_xpm(os.path.join(resources, 'backdrop.xpm'), 'backdrop_xpm', backdrop(), 3)
    write_png(os.path.join(resources, 'connected.png'),
              lamp(rgb('#b6ffb0'), rgb('#17a81f'), rgb('#0b4d10')))
    write_png(os.path.join(resources, 'not_connected.png'),
              lamp(rgb('#ffb4a8'), rgb('#c81e12'), rgb('#5a0c06')))
    write_xpm(os.path.join(resources, 'tip16.xpm'), 'tip16_xpm', info_hint())

    icons = [('document', icon_document), ('piano', icon_piano), ('samplib', icon_samplib),
             ('warning', icon_warning), ('tip', icon_tip), ('folder', icon_folder),
             ('settings', icon_settings)]
    for name, draw in icons:
        write_xpm(os.path.join(art, '%s16.xpm' % name), '%s16_xpm' % name, draw(16))
    for name, draw in icons[:3]:
        write_xpm(os.path.join(art, '%s32.xpm' % name), '%s32_xpm' % name, draw(32))
    for name, draw in (('warning', icon_warning), ('tip', icon_tip)):
        write_png_array(os.path.join(art, '%s32_png.h' % name), '%s32_png' % name, draw(32))


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument('--out', help='write into OUT/Resources and OUT/art')
    parser.add_argument('--check', action='store_true', help='compare with the committed pictures')
    args = parser.parse_args()
    root = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
    tree = (os.path.join(root, 'src', 'Resources'), os.path.join(root, 'src', 'ivra', 'gui', 'art'))
    if not args.check:
        draw_all(*((os.path.join(args.out, 'Resources'), os.path.join(args.out, 'art'))
                   if args.out else tree))
        return 0
    with tempfile.TemporaryDirectory() as scratch:
        drawn = (os.path.join(scratch, 'Resources'), os.path.join(scratch, 'art'))
        draw_all(*drawn)
        differ = [os.path.join(committed, name)
                  for fresh, committed in zip(drawn, tree)
                  for name in sorted(os.listdir(fresh))
                  if not os.path.exists(os.path.join(committed, name))
                  or not filecmp.cmp(os.path.join(fresh, name), os.path.join(committed, name), shallow=False)]
    for path in differ:
        print('differs from what tools/art/draw.py draws: %s' % os.path.relpath(path, root))
    return 1 if differ else 0


if __name__ == '__main__':
    sys.exit(main())
