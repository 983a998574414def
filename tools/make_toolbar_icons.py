#!/usr/bin/env python3
"""Writes workbench/shell/gui/tool_bar_icons.cpp and .h: the 16x16 XPM
pictures of the tool bar buttons.

Every picture is drawn here from simple shapes (polygons, discs, rings, thick
lines, arcs) on a canvas eight times finer than the icon, then averaged down
to 16x16 pixels. Edges are blended into the tool bar's grey; pixels that the
shapes barely touch stay transparent. The program takes no picture from
elsewhere: the script and its output are all there is.

    tools/make_toolbar_icons.py [output.cpp]
"""
import math
import os
import sys

SIZE = 16
FINE = 8  # canvas samples per pixel along each axis
BASE = (212, 208, 200)  # the tool bar's face colour the edges are blended into

# ---------------------------------------------------------------- colours

INK = (45, 45, 55)
PAPER = (252, 252, 250)
PAPER_EDGE = (105, 105, 115)
TEXT_LINE = (150, 150, 160)
BLUE = (45, 110, 205)
BLUE_DARK = (25, 65, 145)
FACE = (95, 165, 235)
RED = (205, 45, 40)
GREEN = (40, 160, 55)
GREEN_DARK = (25, 105, 35)
STEEL = (165, 170, 180)
STEEL_DARK = (95, 100, 110)
BROWN = (170, 115, 55)
BROWN_DARK = (110, 70, 30)
YELLOW = (250, 215, 40)
GREY_ATOM = (150, 150, 160)
BOND = (120, 120, 125)


class Canvas:
    """Premultiplied RGBA samples, painted with the "over" rule."""

    def __init__(self):
        n = SIZE * FINE
        self.n = n
        self.rgba = [[0.0, 0.0, 0.0, 0.0] for _ in range(n * n)]

    def _paint(self, box, inside, color, alpha=1.0):
        x0, y0, x1, y1 = box
        n = self.n
        i0, i1 = max(0, int(math.floor(x0 * FINE))), min(n, int(math.ceil(x1 * FINE)))
        j0, j1 = max(0, int(math.floor(y0 * FINE))), min(n, int(math.ceil(y1 * FINE)))
        for j in range(j0, j1):
            y = (j + 0.5) / FINE
            for i in range(i0, i1):
                x = (i + 0.5) / FINE
                c = inside(x, y)
                if c is None or c is False:
                    continue
                rgb = color if c is True else c
                s = self.rgba[j * n + i]
                k = 1.0 - alpha
                s[0] = rgb[0] / 255.0 * alpha + s[0] * k
                s[1] = rgb[1] / 255.0 * alpha + s[1] * k
                s[2] = rgb[2] / 255.0 * alpha + s[2] * k
                s[3] = alpha + s[3] * k

    # --- shapes

    def polygon(self, points, color, alpha=1.0):
        xs = [p[0] for p in points]
        ys = [p[1] for p in points]

        def inside(x, y):
            crossings = False
            for k in range(len(points)):
                (ax, ay), (bx, by) = points[k], points[(k + 1) % len(points)]
                if (ay > y) != (by > y) and x < ax + (y - ay) * (bx - ax) / (by - ay):
                    crossings = not crossings
            return crossings

        self._paint((min(xs), min(ys), max(xs), max(ys)), inside, color, alpha)

    def rect(self, x0, y0, x1, y1, color, alpha=1.0):
        self.polygon([(x0, y0), (x1, y0), (x1, y1), (x0, y1)], color, alpha)

    def disc(self, cx, cy, r, color, alpha=1.0):
        self._paint((cx - r, cy - r, cx + r, cy + r), lambda x, y: (x - cx) ** 2 + (y - cy) ** 2 <= r * r, color,
                    alpha)

    def ring(self, cx, cy, r, width, color):
        lo, hi = r - width / 2, r + width / 2
        self._paint((cx - hi, cy - hi, cx + hi, cy + hi),
                    lambda x, y: lo * lo <= (x - cx) ** 2 + (y - cy) ** 2 <= hi * hi, color)

    def ball(self, cx, cy, r, color, outline=INK):
        """A shaded sphere: lit from the upper left, with a thin dark rim."""

        def shade(x, y):
            d2 = (x - cx) ** 2 + (y - cy) ** 2
            if d2 > r * r:
                return None
            if d2 > (r - 0.55) ** 2:
                return outline
            hx, hy = cx - 0.35 * r, cy - 0.35 * r
            t = min(1.0, math.sqrt((x - hx) ** 2 + (y - hy) ** 2) / (1.3 * r))
            light = 0.75 * (1.0 - t) ** 2
            dark = 0.35 * t * t
            return tuple(max(0, min(255, int(c + (255 - c) * light - c * dark))) for c in color)

        self._paint((cx - r, cy - r, cx + r, cy + r), shade, color)

    def line(self, a, b, width, color, alpha=1.0):
        (ax, ay), (bx, by) = a, b
        h = width / 2.0
        dx, dy = bx - ax, by - ay
        length2 = dx * dx + dy * dy

        def inside(x, y):
            t = 0.0 if length2 == 0 else max(0.0, min(1.0, ((x - ax) * dx + (y - ay) * dy) / length2))
            px, py = ax + t * dx - x, ay + t * dy - y
            return px * px + py * py <= h * h

        self._paint((min(ax, bx) - h, min(ay, by) - h, max(ax, bx) + h, max(ay, by) + h), inside, color, alpha)

    def polyline(self, points, width, color):
        for a, b in zip(points, points[1:]):
            self.line(a, b, width, color)

    def arc(self, cx, cy, r, start, end, width, color):
        """Angles in degrees, counter-clockwise on the screen (y grows down)."""
        steps = max(8, int(abs(end - start) / 6))
        points = [(cx + r * math.cos(math.radians(start + (end - start) * k / steps)),
                   cy - r * math.sin(math.radians(start + (end - start) * k / steps))) for k in range(steps + 1)]
        self.polyline(points, width, color)
        return points

    def dashed(self, points, width, color, dash=2.0, gap=2.0):
        for a, b in zip(points, points[1:]):
            length = math.hypot(b[0] - a[0], b[1] - a[1])
            s = 0.0
            while s < length:
                e = min(length, s + dash)
                p = (a[0] + (b[0] - a[0]) * s / length, a[1] + (b[1] - a[1]) * s / length)
                q = (a[0] + (b[0] - a[0]) * e / length, a[1] + (b[1] - a[1]) * e / length)
                self.line(p, q, width, color)
                s = e + gap

    # --- the icon

    def pixels(self):
        """16x16 rows of (r, g, b) or None for transparent pixels."""
        rows = []
        n = self.n
        for py in range(SIZE):
            row = []
            for px in range(SIZE):
                acc = [0.0, 0.0, 0.0, 0.0]
                for j in range(py * FINE, (py + 1) * FINE):
                    for i in range(px * FINE, (px + 1) * FINE):
                        s = self.rgba[j * n + i]
                        for k in range(4):
                            acc[k] += s[k]
                acc = [v / (FINE * FINE) for v in acc]
                a = acc[3]
                if a < 0.3:
                    row.append(None)
                    continue
                row.append(tuple(max(0, min(255, int(round(acc[k] * 255 + (1 - a) * BASE[k])))) for k in range(3)))
            rows.append(row)
        return rows


# ---------------------------------------------------------------- pictures

def arrowhead(canvas, tip, direction, size, color):
    dx, dy = direction
    length = math.hypot(dx, dy)
    dx, dy = dx / length, dy / length
    bx, by = tip[0] - dx * size, tip[1] - dy * size
    canvas.polygon([tip, (bx - dy * size * 0.8, by + dx * size * 0.8), (bx + dy * size * 0.8, by - dx * size * 0.8)],
                   color)


def curved_arrow(canvas, mirror):
    """Undo: an arc over the top ending in a head on the left, pointing down."""
    sign = -1 if mirror else 1
    cx, cy, r = 8.5, 10.0, 5.0
    pts = canvas.arc(cx, cy, r, 10 if not mirror else 170, 180 if not mirror else 0, 2.4, BLUE)
    end = pts[-1]
    arrowhead(canvas, (end[0], end[1] + 4.2), (0, 1), 4.0, BLUE)
    canvas.arc(cx, cy, r - 0.9, 10 if not mirror else 170, 175 if not mirror else 5, 0.6, BLUE_DARK)
    del sign


def undo_icon(c):
    curved_arrow(c, False)


def redo_icon(c):
    curved_arrow(c, True)


def page(c, x0, y0, x1, y1, lines=True):
    c.rect(x0 - 0.5, y0 - 0.5, x1 + 0.5, y1 + 0.5, PAPER_EDGE)
    c.rect(x0 + 0.5, y0 + 0.5, x1 - 0.5, y1 - 0.5, PAPER)
    if lines:
        y = y0 + 2.5
        while y < y1 - 1.5:
            c.line((x0 + 2, y), (x1 - 2, y), 0.8, TEXT_LINE)
            y += 2.0


def print_icon(c):
    page(c, 4.5, 1.0, 11.5, 7.0, lines=False)
    c.rect(1.0, 6.0, 15.0, 12.5, STEEL_DARK)
    c.rect(2.0, 7.0, 14.0, 11.5, STEEL)
    c.rect(2.0, 7.0, 14.0, 8.0, (200, 203, 210))
    c.disc(12.3, 9.4, 0.8, GREEN)
    page(c, 4.5, 10.5, 11.5, 15.0)


def cut_icon(c):
    c.line((5.6, 9.8), (11.2, 1.2), 1.8, STEEL_DARK)
    c.line((10.4, 9.8), (4.8, 1.2), 1.8, STEEL_DARK)
    c.line((5.6, 9.8), (11.2, 1.2), 0.8, STEEL)
    c.line((10.4, 9.8), (4.8, 1.2), 0.8, STEEL)
    c.disc(8.0, 6.1, 0.9, INK)
    c.ring(4.4, 12.2, 2.4, 1.6, RED)
    c.ring(11.6, 12.2, 2.4, 1.6, RED)


def copy_icon(c):
    page(c, 1.5, 1.5, 9.5, 11.0)
    page(c, 6.5, 5.0, 14.5, 14.5)


def paste_icon(c):
    c.rect(1.5, 2.5, 12.0, 15.0, BROWN_DARK)
    c.rect(2.5, 3.5, 11.0, 14.0, BROWN)
    c.rect(4.5, 1.0, 9.0, 4.0, STEEL_DARK)
    c.rect(5.5, 1.8, 8.0, 3.2, STEEL)
    page(c, 7.0, 6.5, 14.5, 15.0)


def cube_corners(front, shift):
    (x0, y0, x1, y1), (sx, sy) = front, shift
    f = [(x0, y0), (x1, y0), (x1, y1), (x0, y1)]  # top left, top right, bottom right, bottom left
    b = [(x + sx, y + sy) for x, y in f]
    return f, b


def cube_edges(c, f, b, width=1.0, color=INK):
    for k in range(4):
        c.line(f[k], f[(k + 1) % 4], width, color)
        c.line(b[k], b[(k + 1) % 4], width, color)
        c.line(f[k], b[k], width, color)


def perspective_icon(c):
    # One-point perspective: the far face smaller, towards a vanishing point.
    f = [(1.5, 5.5), (10.5, 5.5), (10.5, 14.5), (1.5, 14.5)]
    v = (15.5, 0.5)
    b = [(x + (v[0] - x) * 0.45, y + (v[1] - y) * 0.45) for x, y in f]
    c.polygon(f, FACE, 0.35)
    for k in range(4):
        c.line(f[k], b[k], 1.0, INK)
        c.line(b[k], b[(k + 1) % 4], 1.0, INK)
        c.line(f[k], f[(k + 1) % 4], 1.3, INK)
    for k in (1, 2):
        c.line(b[k], v, 0.6, RED)


def parallel_icon(c):
    f, b = cube_corners((1.5, 5.5, 10.5, 14.5), (4.0, -4.0))
    c.polygon(f, FACE, 0.35)
    cube_edges(c, f, b)
    c.line((11.5, 15.0), (15.0, 11.5), 0.6, RED)
    c.line((11.5, 11.0), (15.0, 7.5), 0.6, RED)


FACES = {
    'front': lambda f, b: f,
    'back': lambda f, b: b,
    'left': lambda f, b: [f[0], b[0], b[3], f[3]],
    'right': lambda f, b: [f[1], b[1], b[2], f[2]],
    'top': lambda f, b: [f[0], f[1], b[1], b[0]],
    'bottom': lambda f, b: [f[3], f[2], b[2], b[3]],
}


def view_icon(face):
    def draw(c):
        f, b = cube_corners((1.5, 5.5, 10.5, 14.5), (4.0, -4.0))
        c.polygon(FACES[face](f, b), FACE, 0.9)
        cube_edges(c, f, b)
        c.polygon(FACES[face](f, b), BLUE_DARK, 0.25)
    return draw


def reset_view_icon(c):
    pts = c.arc(8.0, 8.5, 5.3, 120, 420, 2.2, BLUE)
    (x, y), (px, py) = pts[-1], pts[-2]
    arrowhead(c, (x + (x - px) * 6, y + (y - py) * 6), (x - px, y - py), 3.6, BLUE)
    c.ball(8.0, 8.5, 2.3, RED)


def fit_view_icon(c):
    for (x, y, dx, dy) in ((1, 1, 1, 1), (15, 1, -1, 1), (1, 15, 1, -1), (15, 15, -1, -1)):
        c.line((x, y), (x + 4.5 * dx, y), 1.4, INK)
        c.line((x, y), (x, y + 4.5 * dy), 1.4, INK)
    c.line((5.2, 10.8), (10.8, 5.2), 1.8, BOND)
    c.ball(5.2, 10.8, 2.6, BLUE)
    c.ball(10.8, 5.2, 2.6, RED)


def bond_pair(c):
    c.line((4.0, 8.0), (10.0, 2.5), 2.2, BOND)
    c.ball(4.0, 8.0, 3.0, BLUE)
    c.ball(10.5, 3.5, 3.0, RED)


def add_bond_icon(c):
    bond_pair(c)
    c.rect(9.0, 11.2, 15.5, 13.8, GREEN_DARK)
    c.rect(10.95, 9.2, 13.55, 15.8, GREEN_DARK)
    c.rect(9.6, 11.8, 14.9, 13.2, GREEN)
    c.rect(11.55, 9.8, 12.95, 15.2, GREEN)


def remove_bond_icon(c):
    bond_pair(c)
    c.line((9.5, 9.5), (15.0, 15.0), 2.6, RED)
    c.line((15.0, 9.5), (9.5, 15.0), 2.6, RED)


def boundary_icon(c):
    c.dashed([(3.5, 2.5), (12.5, 2.5), (12.5, 13.5), (3.5, 13.5), (3.5, 2.5)], 1.0, INK)
    c.ball(8.0, 8.0, 2.4, RED)
    # Leaving on the right, coming back on the left.
    c.line((11.0, 5.0), (14.0, 5.0), 1.4, BLUE)
    arrowhead(c, (16.0, 5.0), (1, 0), 2.4, BLUE)
    c.line((0.0, 11.0), (3.0, 11.0), 1.4, BLUE)
    arrowhead(c, (6.0, 11.0), (1, 0), 2.4, BLUE)


def run_icon(c):
    c.polygon([(3.0, 1.5), (14.5, 8.0), (3.0, 14.5)], GREEN_DARK)
    c.polygon([(4.2, 3.6), (12.3, 8.0), (4.2, 12.4)], GREEN)


def reset_icon(c):
    page(c, 1.5, 1.0, 10.0, 12.0)
    pts = c.arc(10.5, 10.5, 3.6, 200, 470, 1.8, RED)
    (x, y), (px, py) = pts[-1], pts[-2]
    arrowhead(c, (x + (x - px) * 5, y + (y - py) * 5), (x - px, y - py), 3.0, RED)


def atom_grid(c, selected):
    for row, y in enumerate((3.0, 8.0, 13.0)):
        for col, x in enumerate((3.0, 8.0, 13.0)):
            c.ball(x, y, 2.1, YELLOW if selected(row, col) else GREY_ATOM)


def select_all_icon(c):
    c.dashed([(0.5, 0.5), (15.5, 0.5), (15.5, 15.5), (0.5, 15.5), (0.5, 0.5)], 1.0, INK)
    atom_grid(c, lambda r, k: True)


def select_none_icon(c):
    atom_grid(c, lambda r, k: False)


def select_invert_icon(c):
    atom_grid(c, lambda r, k: (r + k) % 2 == 0)


# name, picture
ICONS = [
    ("undoIcon", undo_icon), ("redoIcon", redo_icon),
    ("printIcon", print_icon),
    ("cutIcon", cut_icon), ("copyIcon", copy_icon), ("pasteIcon", paste_icon),
    ("perspectiveIcon", perspective_icon), ("parallelIcon", parallel_icon),
    ("frontIcon", view_icon('front')), ("backIcon", view_icon('back')),
    ("leftIcon", view_icon('left')), ("rightIcon", view_icon('right')),
    ("topIcon", view_icon('top')), ("bottomIcon", view_icon('bottom')),
    ("resetViewIcon", reset_view_icon), ("fitViewIcon", fit_view_icon),
    ("addBondIcon", add_bond_icon), ("removeBondIcon", remove_bond_icon),
    ("boundaryIcon", boundary_icon), ("runIcon", run_icon), ("resetIcon", reset_icon),
    ("selectAllIcon", select_all_icon), ("selectNoneIcon", select_none_icon),
    ("selectInvertIcon", select_invert_icon),
]

# ---------------------------------------------------------------- XPM

# Characters for the colour keys: printable, and neither '"' nor '\\'.
KEYS = [chr(k) for k in range(35, 127) if chr(k) not in '"\\']


def xpm(rows):
    colors = sorted({p for row in rows for p in row if p is not None})
    per_pixel = 1 if len(colors) < len(KEYS) else 2
    if per_pixel == 1:
        keys = KEYS[:len(colors)]
        transparent = ' '
    else:
        keys = [a + b for a in KEYS for b in KEYS][:len(colors)]
        transparent = '  '
    key_of = dict(zip(colors, keys))
    lines = [f'"{SIZE} {SIZE} {len(colors) + 1} {per_pixel}",', f'"{transparent} c None",']
    lines += [f'"{key_of[c]} c #{c[0]:02X}{c[1]:02X}{c[2]:02X}",' for c in colors]
    lines += ['"' + ''.join(transparent if p is None else key_of[p] for p in row) + '",' for row in rows]
    return lines


def main():
    out = sys.argv[1] if len(sys.argv) > 1 else os.path.join(
        os.path.dirname(os.path.abspath(__file__)), '..', 'workbench', 'shell', 'gui', 'tool_bar_icons.cpp')
    lines = ['// Written by tools/make_toolbar_icons.py; edit that script, not this file.',
             '#include "shell/gui/tool_bar_icons.h"', '', '// clang-format off', 'namespace icons {', '']
    for name, draw in ICONS:
        canvas = Canvas()
        draw(canvas)
        lines.append(f'const char* {name}[] = {{')
        lines += ['    ' + text for text in xpm(canvas.pixels())]
        lines += ['};', '']
    lines += ['}  // namespace icons', '// clang-format on']
    with open(out, 'w') as f:
        f.write('\n'.join(lines) + '\n')
    header = os.path.join(os.path.dirname(out), 'tool_bar_icons.h')
    h = ['// Pictures of the tool bar buttons, stored in the program as XPM; drawn by',
         '// tools/make_toolbar_icons.py.', '#pragma once', '', 'namespace icons {']
    h += [f'extern const char* {name}[];' for name, _ in ICONS]
    h += ['}  // namespace icons']
    with open(header, 'w') as f:
        f.write('\n'.join(h) + '\n')


if __name__ == '__main__':
    main()
