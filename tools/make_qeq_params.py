#!/usr/bin/python3
"""Writes data/qeq_params.dat, the charge-equilibration parameters the
workbench copies into every job folder.

Source: A. K. Rappe and W. A. Goddard III, "Charge equilibration for molecular
dynamics simulations", J. Phys. Chem. 95, 3358-3363 (1991), Table I: the
electronegativity chi (eV), the idempotential J (eV) and the covalent radius
R (Angstrom) of the elements the paper parameterises.

Layout: '#' lines are comments; every other line holds the element symbol and
six numbers, blank-separated, within the first 60 characters:

  symbol  n  qmin  qmax  chi  eta  R

  n     principal quantum number of the valence Slater orbital; the solver
        derives its exponent as (2n + 1) / (4R), R in bohr
  qmin, qmax
        the range of charges the valence shell allows: from a full shell
        (negative) to an empty one (positive); s-shell elements (H and the
        alkali metals) hold at most two electrons, p-block elements eight
  chi   electronegativity (eV)
  eta   half the idempotential, J/2 (eV), since the solvers use J = 2 eta.
        Hydrogen is the exception: its idempotential grows with its charge as
        J(Q) = J0 (1 + Q / zeta0), zeta0 = 3 / (4R) = 1.069765 (R in bohr),
        and the solvers evaluate it as 2 eta (Q + zeta0); its eta is
        therefore J0 / (2 zeta0), which gives the published J0 for a
        neutral hydrogen atom.
  R     covalent radius (Angstrom)

Elements the paper gives no values for have no line; the solvers report
them as "missing parameters".

Usage: tools/make_qeq_params.py [output]   (default: data/qeq_params.dat beside tools/)
"""
import os
import sys

# Rappe & Goddard 1991, Table I: symbol, n, valence electrons,
# valence-shell capacity, chi (eV), J (eV), R (Angstrom).
ELEMENTS = [
    ("H", 1, 1, 2, 4.5280, 13.8904, 0.371),
    ("Li", 2, 1, 2, 3.006, 4.772, 1.557),
    ("C", 2, 4, 8, 5.343, 10.126, 0.759),
    ("N", 2, 5, 8, 6.899, 11.760, 0.715),
    ("O", 2, 6, 8, 8.741, 13.364, 0.669),
    ("F", 2, 7, 8, 10.874, 14.948, 0.706),
    ("Na", 3, 1, 2, 2.843, 4.592, 2.085),
    ("Si", 3, 4, 8, 4.168, 6.974, 1.176),
    ("P", 3, 5, 8, 5.463, 8.000, 1.102),
    ("S", 3, 6, 8, 6.928, 8.972, 1.047),
    ("Cl", 3, 7, 8, 8.564, 9.892, 0.994),
    ("K", 4, 1, 2, 2.421, 3.840, 2.586),
    ("Br", 4, 7, 8, 7.790, 8.850, 1.141),
    ("Rb", 5, 1, 2, 2.331, 3.692, 2.770),
    ("I", 5, 7, 8, 6.822, 7.524, 1.333),
    ("Cs", 6, 1, 2, 2.183, 3.422, 2.984),
]

BOHR = 0.5291771  # Angstrom per bohr, as the solvers convert R


def zeta(n, radius):
    return (2 * n + 1) / (4 * radius / BOHR)


def lines():
    yield "# Charge-equilibration parameters (Rappe & Goddard,"
    yield "# J. Phys. Chem. 95, 3358 (1991), Table I)"
    yield "# sym   n qmin qmax   chi(eV)   eta(eV)    R(A)"
    for symbol, n, valence, capacity, chi, j, radius in ELEMENTS:
        qmin = valence - capacity
        qmax = valence
        eta = j / (2 * zeta(n, radius)) if symbol == "H" else j / 2
        line = "%-3s %3d %4d %4d %9.4f %9.4f %7.3f" % (symbol, n, qmin, qmax, chi, eta, radius)
        assert len(line) <= 60, line
        yield line


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    out = sys.argv[1] if len(sys.argv) > 1 else os.path.join(here, "..", "data", "qeq_params.dat")
    with open(out, "w", newline="\n") as f:
        for line in lines():
            f.write(line + "\n")


if __name__ == "__main__":
    main()
