#!/usr/bin/python3
"""Writes engine/qeq/bgen_chebyshev.cpp, the Chebyshev coefficients with
which the charge-equilibration package evaluates the scaled auxiliary
integrals of the two-centre Coulomb integral

    B~_k(b) = exp(-b) * integral from -1 to 1 of t^k exp(-b t) dt,

for k = 0..30 on the six intervals [0.1, 1), [1, 2.5), [2.5, 5), [5, 9),
[9, 16), [16, 25).

For each k and interval the nine coefficients c_0..c_8 are the first terms
of the Chebyshev series of B~_k on that interval (the projection, computed
from 40 Chebyshev nodes, so the higher terms do not alias into these),
rounded to single precision. The package sums them with Clenshaw's
recurrence, c_0 halved. The function values come from the power series

    B_k(b) = sum over m with k + m even of 2 (-b)^m / (m! (k + m + 1)),

whose terms all have one sign, summed in 60-digit decimal arithmetic.

Usage: tools/make_bgen_chebyshev.py [output]
"""
import math
import os
import struct
import sys
from decimal import Decimal, getcontext

getcontext().prec = 60

INTERVALS = [(0.1, 1.0), (1.0, 2.5), (2.5, 5.0), (5.0, 9.0), (9.0, 16.0), (16.0, 25.0)]
FUNCTIONS = 31
TERMS = 9
NODES = 40


def single(x):
    return struct.unpack("f", struct.pack("f", x))[0]


def scaled_b(k, b):
    b = Decimal(b)
    total = Decimal(0)
    term = Decimal(1)  # (-b)^m / m!
    m = 0
    while True:
        if (k + m) % 2 == 0:
            total += 2 * term / (k + m + 1)
        m += 1
        term = term * (-b) / m
        if m > 40 and abs(term) < Decimal(10) ** -55:
            break
    return float(total * (-b).exp())


def coefficients(k, lo, hi):
    half = 0.5 * (hi - lo)
    mid = 0.5 * (hi + lo)
    values = [scaled_b(k, math.cos(math.pi * (j + 0.5) / NODES) * half + mid) for j in range(NODES)]
    return [
        single(2.0 / NODES * sum(values[j] * math.cos(math.pi * i * (j + 0.5) / NODES) for j in range(NODES)))
        for i in range(TERMS)
    ]


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    out = sys.argv[1] if len(sys.argv) > 1 else os.path.join(here, "..", "engine", "QEQ", "bgen_chebyshev.cpp")
    lines = [
        "// Written by tools/make_bgen_chebyshev.py: Chebyshev coefficients of the",
        "// scaled auxiliary integrals B~_k, k = 0..30, on the six intervals of BGEN.",
        '#include "qeq/slater.h"',
        "",
        "namespace zuro {",
        "",
        "const double BGEN_CHEBYSHEV[6][31][9] = {",
    ]
    for lo, hi in INTERVALS:
        lines.append("    // [%g, %g)" % (lo, hi))
        lines.append("    {")
        for k in range(FUNCTIONS):
            c = coefficients(k, lo, hi)
            lines.append("        {" + ", ".join(repr(x) for x in c) + "},")
        lines.append("    },")
    lines += ["};", "", "}  // namespace zuro", ""]
    with open(out, "w", newline="\n") as f:
        f.write("\n".join(lines))


if __name__ == "__main__":
    main()
