#!/usr/bin/python3
"""Writes data/watanabe.dat, the parameter file of the silicon-oxygen
Stillinger-Weber-type potential (potential kind "watanabe"/"sw"), which the
workbench copies into every job folder. The engine carries the same numbers
(PUBLISHED_NUMBERS) for a job folder without the file; its tests hold the two
to each other.

Source: T. Watanabe, H. Fujiwara, H. Noguchi, T. Hoshino and I. Ohdomari,
"Novel interatomic potential energy function for Si, O mixed systems",
Jpn. J. Appl. Phys. 38, L366-L369 (1999): the two-body and three-body
parameters in reduced units (length sigma = 2.0951 Angstrom, energy
epsilon = 50 kcal/mol = 2.1682 eV).

Layout: 33 lines, one number at the start of each, then a short label that
the engine ignores.
  lines  1-15  two-body terms A, B, p, q, a of Si-Si, Si-O and O-O,
               v(r) = A (B r^-p - r^-q) exp(1 / (r - a)); the engine carries
               these built in and reads the lines only to step over them
  lines 16-33  three-body terms
               h = lambda exp(g1 / (r1 - a1) + g2 / (r2 - a2)) (cos t - cos t0)^2
               16-19  Si centre, Si and Si:  lambda, gamma, a, cos t0
               20-25  Si centre, Si and O:   lambda, gamma(Si leg),
                      gamma(O leg), a(Si leg), a(O leg), cos t0
               26-29  O centre, Si and Si:   lambda, gamma, a, cos t0
               30-33  Si centre, O and O:    lambda, gamma, a, cos t0

Usage: tools/make_watanabe.py [output]   (default: data/watanabe.dat beside tools/)
"""
import os
import sys

TETRAHEDRAL = -1.0 / 3.0

# Watanabe et al. 1999, two-body parameters (reduced units); the same values
# the engine has built in.
PAIRS = [
    ("Si-Si", 7.049556227, 0.6022245584, 4.0, 0.0, 1.8),
    ("Si-O", 115.364065913, 0.9094442793, 2.58759, 2.3937, 1.4),
    ("O-O", -12.292427744, 0.0, 0.0, 2.24432, 1.25),
]

# Watanabe et al. 1999, three-body parameters (reduced units), in the order
# the engine reads them.
THREE_BODY = [
    (21.0, "lambda  Si-Si-Si"),
    (1.20, "gamma   Si-Si-Si"),
    (1.80, "a       Si-Si-Si"),
    (TETRAHEDRAL, "cos t0  Si-Si-Si"),
    (1.4, "lambda  Si-Si-O (Si centre)"),
    (1.20, "gamma   Si-Si-O, Si leg"),
    (1.20, "gamma   Si-Si-O, O leg"),
    (1.80, "a       Si-Si-O, Si leg"),
    (1.40, "a       Si-Si-O, O leg"),
    (TETRAHEDRAL, "cos t0  Si-Si-O"),
    (2.9145, "lambda  Si-O-Si (O centre)"),
    (0.71773, "gamma   Si-O-Si"),
    (1.30, "a       Si-O-Si"),
    (-0.6155238, "cos t0  Si-O-Si"),
    (3.1831, "lambda  O-Si-O (Si centre)"),
    (0.3220, "gamma   O-Si-O"),
    (1.65, "a       O-Si-O"),
    (TETRAHEDRAL, "cos t0  O-Si-O"),
]


def lines():
    for pair, *values in PAIRS:
        for name, value in zip(("A", "B", "p", "q", "a"), values):
            yield value, "%-7s %s (two-body)" % (name, pair)
    yield from THREE_BODY


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    out = sys.argv[1] if len(sys.argv) > 1 else os.path.join(here, "..", "data", "watanabe.dat")
    rows = list(lines())
    assert len(rows) == 33
    with open(out, "w", newline="\n") as f:
        for value, label in rows:
            f.write("%-20s %s\n" % (repr(float(value)), label))


if __name__ == "__main__":
    main()
