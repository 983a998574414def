#!/usr/bin/python3
"""Writes data/pertab.dat, the periodic table of the workbench, from the
element data of the ASE library (Debian package python3-ase).

One line per element, Z = 1 .. 105, blank-separated:

  symbol name Z mass vdw covalent moment period a c/a 0 0 0 0 0 red green blue bond

  Z          atomic number (the element value copied into new types)
  mass       standard atomic weight (amu)
  vdw        van der Waals radius (Alvarez 2013), 0 when not known (Å)
  covalent   single-bond covalent radius (Cordero et al. 2008) (Å)
  moment     magnetic moment of the free atom's ground state (Bohr magnetons),
             0 when not known
  period     period of the periodic table (integer)
  a, c/a     lattice constant (Å) and c/a ratio of the element's reference
             crystal structure, 0 when it has none
  0 x 5      reserved
  red green blue  the Jmol CPK colour scheme, 0..255
  bond       bond radius used for bonds by distance and space-filling spheres:
             the covalent radius, or 1.60 Å for Z > 96 where none is tabulated

Usage: tools/make_pertab.py [output]   (default: data/pertab.dat beside tools/)
"""
import math
import os
import sys

from ase.data import atomic_masses, atomic_names, chemical_symbols, covalent_radii
from ase.data import ground_state_magnetic_moments, reference_states
from ase.data.colors import jmol_colors
from ase.data.vdw_alvarez import vdw_radii

ELEMENTS = 105
PERIOD_STARTS = [1, 3, 11, 19, 37, 55, 87]  # first Z of each period


def period(z):
    return sum(1 for start in PERIOD_STARTS if z >= start)


def number(x):
    return 0.0 if x is None or (isinstance(x, float) and math.isnan(x)) else float(x)


def entry(table, z):
    """A table value, 0 where the table is shorter or has none."""
    return number(table[z]) if z < len(table) else 0.0


def lattice(z):
    state = reference_states[z]
    if not state or 'a' not in state:
        return 0.0, 0.0
    return float(state['a']), number(state.get('c/a'))


def line(z):
    symbol, name = chemical_symbols[z], atomic_names[z]
    bond = float(covalent_radii[z]) if z <= 96 else 1.60
    covalent = float(covalent_radii[z]) if z <= 96 else 0.0
    a, c_over_a = lattice(z)
    red, green, blue = (int(round(255 * c)) for c in jmol_colors[z])
    values = [z, atomic_masses[z], entry(vdw_radii, z), covalent,
              entry(ground_state_magnetic_moments, z)]
    fields = [symbol, name] + ['%.10g' % v for v in values] + [str(period(z))]
    fields += ['%.10g' % v for v in (a, c_over_a, 0, 0, 0, 0, 0)]
    fields += [str(red), str(green), str(blue), '%.4g' % bond]
    return ' '.join(fields)


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    out = sys.argv[1] if len(sys.argv) > 1 else os.path.join(here, '..', 'data', 'pertab.dat')
    with open(out, 'w', newline='\n') as f:
        for z in range(1, ELEMENTS + 1):
            f.write(line(z) + '\n')


if __name__ == '__main__':
    main()
