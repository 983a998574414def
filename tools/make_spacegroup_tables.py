#!/usr/bin/python3
"""Writes the space-group tables of the program folder from spglib's 530 Hall settings.

    ItTable.dat       one row per setting: key, short symbol, and for the monoclinic
                      rows "= full symbol" and, where the setting has one, "= its own
                      short symbol" (P21/n for the second cell choice of P21/c ...)
    spacegrpname.dat  one CIF-style name per space-group number, quoted
    symop1.dat        per setting its key line and its general positions

With --orbits FILE it also writes the orbit of a general point under every setting,
straight from spglib's operators, as a reference for the tests.

Usage: tools/make_spacegroup_tables.py [DATA_FOLDER] [--orbits FILE]
Needs python3-spglib (Debian) or the spglib wheel.
"""
import sys
from collections import Counter
from fractions import Fraction
from pathlib import Path

import spglib

SETTINGS = 530
GENERAL_POINT = (0.1234, 0.2345, 0.3456)
MONOCLINIC_ROWS = range(2, 107)


def compact(symbol):
    """Hermann-Mauguin symbol without blanks and subscript marks: 'P 1 2_1/c 1' -> 'P121/c1'."""
    return symbol.replace('_', '').replace(' ', '')


def own_short_symbol(full):
    """The short symbol of one monoclinic setting: its full symbol without the '1' axes."""
    parts = full.split()
    return compact(' '.join([parts[0]] + [p for p in parts[1:] if p != '1']))


def setting_types():
    types = [spglib.get_spacegroup_type(h) for h in range(1, SETTINGS + 1)]
    per_number = Counter(t['number'] for t in types)
    rows = []
    for t in types:
        n = t['number']
        # Groups with one setting carry no code; the standard setting of an
        # orthorhombic group (spglib's empty choice) keeps the bare number too.
        key = str(n) if per_number[n] == 1 or not t['choice'] else f"{n}:{t['choice']}"
        rows.append((key, t))
    return rows


def table_row(index, key, t):
    symbol = compact(t['international_short'])
    text = f"{key} {symbol}"
    if index in MONOCLINIC_ROWS:
        full = compact(t['international_full'])
        text += f" = {full}"
        own = own_short_symbol(t['international_full'])
        if own not in (symbol, full):
            text += f" = {own}"
    return text


def parse_row(line):
    """The reader's view of one row: key, symbol, first and second alternative."""
    key, rest = line.strip().split(' ', 1)
    rest = rest.lstrip()
    symbol_part, _, after = rest.partition(' ')
    symbol = symbol_part.split(':')[0]
    text = after if after else symbol_part
    alt1 = alt2 = ''
    if '=' in text:
        first, _, tail = text.partition('=')
        words = tail.split()
        alt1 = words[0] if words else ''
        if '=' in tail:
            alt2 = tail.split('=', 1)[1].strip()
    else:
        alt1 = text.split()[0]
    return key, symbol, alt1, alt2


def find_number(rows, symbol):
    s = symbol.lower()
    for key, sym, _, _ in rows:
        if sym.lower() == s:
            return int(key.split(':')[0])
    for i, (key, _, a1, a2) in enumerate(rows[:107]):
        if s in (a1.lower(), a2.lower()):
            return int(key.split(':')[0])
    return -1


def fraction_text(value):
    f = Fraction(float(value)).limit_denominator(24)
    if abs(float(f) - value) > 1e-9:
        raise ValueError(f"translation {value} is no simple fraction")
    f -= f.numerator // f.denominator  # into [0, 1)
    return '' if f == 0 else f"+{f.numerator}/{f.denominator}" if f.denominator != 1 else ''


def component_text(row, shift):
    terms = []
    for coefficient, letter in zip(row, 'xyz'):
        if coefficient == 0:
            continue
        if abs(coefficient) != 1:
            raise ValueError(f"coefficient {coefficient} cannot be written")
        terms.append(('-' if coefficient < 0 else '+') + letter)
    if not terms:
        raise ValueError("component without a coordinate")
    text = ''.join(terms)
    if text.startswith('+'):
        text = text[1:]
    return text + fraction_text(shift)


def operator_lines(hall):
    symmetry = spglib.get_symmetry_from_database(hall)
    lines = []
    for rotation, translation in zip(symmetry['rotations'], symmetry['translations']):
        lines.append(','.join(component_text(rotation[j], translation[j]) for j in range(3)))
    if lines[0] != 'x,y,z':
        raise ValueError(f"setting {hall} does not start with the identity")
    if len(set(lines)) != len(lines) or len(lines) > 200:
        raise ValueError(f"setting {hall}: bad operator list")
    return lines, symmetry


def group_names(rows):
    names = {}
    for _, t in rows:
        if t['number'] not in names:
            names[t['number']] = "'" + t['international'].split('=')[0].strip().replace('_', '') + "'"
    return [names[n] for n in range(1, 231)]


def orbit(symmetry):
    points = []
    for rotation, translation in zip(symmetry['rotations'], symmetry['translations']):
        p = []
        for j in range(3):
            u = sum(rotation[j][i] * GENERAL_POINT[i] for i in range(3)) + translation[j]
            u -= int(u // 1)
            p.append(0.0 if u >= 1.0 - 1e-12 else u)
        points.append(p)
    return points


def main(argv):
    args = list(argv)
    orbit_file = None
    if '--orbits' in args:
        at = args.index('--orbits')
        orbit_file = Path(args[at + 1])
        del args[at:at + 2]
    folder = Path(args[0]) if args else Path(__file__).resolve().parent.parent / 'data'

    rows = setting_types()
    keys = [k for k, _ in rows]
    assert len(set(keys)) == SETTINGS, "setting keys must be unique"
    numbers = [t['number'] for _, t in rows]
    assert numbers == sorted(numbers), "settings must be in group-number order"

    table = [table_row(i, k, t) for i, (k, t) in enumerate(rows)]
    parsed = [parse_row(line) for line in table]
    # Every symbol and alternative must lead back to its own group number.
    for (key, symbol, a1, a2) in parsed:
        n = int(key.split(':')[0])
        for s in (symbol, a1, a2):
            if s and find_number(parsed, s) != n:
                raise ValueError(f"symbol {s} of {key} resolves to {find_number(parsed, s)}")
        assert ' ' not in symbol and symbol

    names = group_names(rows)
    blocks = []
    orbits = []
    for hall, (key, _) in enumerate(rows, start=1):
        lines, symmetry = operator_lines(hall)
        blocks.append(key)
        blocks.extend(lines)
        orbits.append((key, orbit(symmetry)))

    folder.mkdir(parents=True, exist_ok=True)
    (folder / 'ItTable.dat').write_text('\n'.join(table) + '\n')
    (folder / 'spacegrpname.dat').write_text('\n'.join(names) + '\n')
    (folder / 'symop1.dat').write_text('\n'.join(blocks) + '\n')
    if orbit_file:
        with open(orbit_file, 'w') as out:
            out.write(f"# orbit of {GENERAL_POINT} under each of the {SETTINGS} settings (spglib {spglib.__version__})\n")
            for key, points in orbits:
                out.write(f"{key} {len(points)}\n")
                for p in points:
                    out.write(' '.join(f"{u:.7f}" for u in p) + '\n')
    return 0


if __name__ == '__main__':
    sys.exit(main(sys.argv[1:]))
