#!/usr/bin/env python3
"""Writes workbench/shell/gui/tool_bar_icons.cpp: the 16x16 XPM pictures of
the tool bar buttons, each a coloured plate with a short label in a 3x5 pixel
font (the tool tips say the rest)."""
import os
import sys

FONT = {
    'A': ["###", "#.#", "###", "#.#", "#.#"], 'B': ["##.", "#.#", "##.", "#.#", "##."],
    'C': ["###", "#..", "#..", "#..", "###"], 'D': ["##.", "#.#", "#.#", "#.#", "##."],
    'E': ["###", "#..", "##.", "#..", "###"], 'F': ["###", "#..", "##.", "#..", "#.."],
    'G': ["###", "#..", "#.#", "#.#", "###"], 'H': ["#.#", "#.#", "###", "#.#", "#.#"], 'I': ["###", ".#.", ".#.", ".#.", "###"],
    'K': ["#.#", "#.#", "##.", "#.#", "#.#"], 'L': ["#..", "#..", "#..", "#..", "###"],
    'M': ["#.#", "###", "###", "#.#", "#.#"], 'N': ["##.", "#.#", "#.#", "#.#", "#.#"],
    'O': ["###", "#.#", "#.#", "#.#", "###"], 'P': ["###", "#.#", "###", "#..", "#.."],
    'R': ["##.", "#.#", "##.", "#.#", "#.#"], 'S': ["###", "#..", "###", "..#", "###"],
    'T': ["###", ".#.", ".#.", ".#.", ".#."], 'U': ["#.#", "#.#", "#.#", "#.#", "###"],
    'V': ["#.#", "#.#", "#.#", "#.#", ".#."], 'W': ["#.#", "#.#", "###", "###", "#.#"],
    'X': ["#.#", "#.#", ".#.", "#.#", "#.#"], 'Y': ["#.#", "#.#", ".#.", ".#.", ".#."],
    'Z': ["###", "..#", ".#.", "#..", "###"], '+': ["...", ".#.", "###", ".#.", "..."],
    '-': ["...", "...", "###", "...", "..."],
}

# name, two lines of label, plate colour
ICONS = [
    ("undoIcon", "UN", "DO", "#6F9FDF"), ("redoIcon", "RE", "DO", "#6F9FDF"),
    ("printIcon", "PRI", "NT", "#9F9F9F"),
    ("cutIcon", "CUT", "", "#DF9F5F"), ("copyIcon", "CO", "PY", "#DF9F5F"), ("pasteIcon", "PA", "STE", "#DF9F5F"),
    ("perspectiveIcon", "PER", "SP", "#7FBF7F"), ("parallelIcon", "PAR", "AL", "#7FBF7F"),
    ("frontIcon", "FR", "ONT", "#BF9FDF"), ("backIcon", "BA", "CK", "#BF9FDF"),
    ("leftIcon", "LE", "FT", "#BF9FDF"), ("rightIcon", "RI", "GHT", "#BF9FDF"),
    ("topIcon", "TOP", "", "#BF9FDF"), ("bottomIcon", "BOT", "", "#BF9FDF"),
    ("resetViewIcon", "RES", "ET", "#7FBFBF"), ("fitViewIcon", "FIT", "", "#7FBFBF"),
    ("addBondIcon", "+B", "ND", "#DFDF6F"), ("removeBondIcon", "-B", "ND", "#DFDF6F"),
    ("boundaryIcon", "BO", "UND", "#DF7F7F"), ("runIcon", "RUN", "", "#DF7F7F"), ("resetIcon", "RE", "SET", "#DF7F7F"),
    ("selectAllIcon", "SEL", "ALL", "#9FCF6F"), ("selectNoneIcon", "SEL", "NON", "#9FCF6F"),
    ("selectInvertIcon", "SEL", "INV", "#9FCF6F"),
]


def picture(top, bottom):
    rows = [[' '] * 16 for _ in range(16)]
    for y in range(1, 15):
        for x in range(1, 15):
            rows[y][x] = '+' if x in (1, 14) or y in (1, 14) else '.'
    for line, text in ((0, top), (1, bottom)):
        if not text:
            continue
        width = 4 * len(text) - 1
        x0 = (16 - width) // 2
        y0 = 3 + 6 * line if bottom else 5
        for k, ch in enumerate(text):
            for dy, glyph_row in enumerate(FONT[ch]):
                for dx, bit in enumerate(glyph_row):
                    if bit == '#':
                        rows[y0 + dy][x0 + 4 * k + dx] = '#'
    return [''.join(r) for r in rows]


def main():
    out = sys.argv[1] if len(sys.argv) > 1 else os.path.join(
        os.path.dirname(__file__), '..', 'workbench', 'shell', 'gui', 'tool_bar_icons.cpp')
    lines = ['// Written by tools/make_toolbar_icons.py; edit that script, not this file.',
             '#include "shell/gui/tool_bar_icons.h"', '', 'namespace icons {', '']
    for name, top, bottom, plate in ICONS:
        lines.append(f'const char* {name}[] = {{')
        lines += ['    "16 16 4 1",', '    "  c None",', f'    ". c {plate}",', '    "+ c #3F3F3F",',
                  '    "# c #000000",']
        lines += [f'    "{row}",' for row in picture(top, bottom)]
        lines += ['};', '']
    lines.append('}  // namespace icons')
    with open(out, 'w') as f:
        f.write('\n'.join(lines) + '\n')
    header = os.path.join(os.path.dirname(out), 'tool_bar_icons.h')
    h = ['// Pictures of the tool bar buttons, stored in the program as XPM.', '#pragma once', '',
         'namespace icons {'] + [f'extern const char* {name}[];' for name, *_ in ICONS] + ['}  // namespace icons']
    with open(header, 'w') as f:
        f.write('\n'.join(h) + '\n')


if __name__ == '__main__':
    main()
