#!/usr/bin/python3
"""Writes the pair-potential databases of the program folder:
data/potentials/morse.pot, morsem.pot, lj.pot and bks.pot.

Layout of each file: line 1 free text (never read as data), then one pair a
line, the key (two element symbols joined by "-", lower case) and the values
separated by blanks, and a line "eof" that ends the data. Lines after "eof"
are never read; they name the sources.

  morse.pot   U(eV) R0(A) Alpha(1/A) Cutoff(A)
  morsem.pot  U(eV) R0(A) Alfa(1/A) Cutoff(A) n
  lj.pot      U(eV) Sigma(A) n m Cutoff(A)
  bks.pot     A(eV) B(1/A) C(eV*A^6) Cutoff(A)

Sources:
  Morse: L. A. Girifalco and V. G. Weizer, "Application of the Morse
  potential function to cubic metals", Phys. Rev. 114, 687 (1959), table of
  D, alpha and r0 fitted to the cohesive energy, lattice constant and
  compressibility. The cut-off is the distance at which the attractive term
  exp(-alpha (r - r0)) has fallen to 1 % of its value at r0:
  r0 + ln(100) / alpha.
  Modified Morse: the engine's modified Morse form with n = 2 is the plain
  Morse form, so the same metals are listed with n = 2.
  Lennard-Jones 12-6: well depths eps/k and diameters sigma of the noble gases
  from second virial coefficients (J. O. Hirschfelder, C. F. Curtiss and
  R. B. Bird, Molecular Theory of Gases and Liquids, Wiley 1954); unlike pairs
  by the Lorentz-Berthelot rules (sigma arithmetic, eps geometric mean),
  listed in both orders; cut-off 2.5 sigma. eps in eV with
  k = 8.617333262e-5 eV/K (CODATA 2018).
  BKS: U = A exp(-B r) - C / r^6 of silica and aluminophosphates, B. W. H.
  van Beest, G. J. Kramer and R. A. van Santen, "Force fields for silicas
  and aluminophosphates based on ab initio calculations", Phys. Rev. Lett.
  64, 1955 (1990), table I; the pairs of two cations have no short-range
  term (A = B = C = 0). Unlike pairs in both orders. The cut-off of the
  short-range part is 5.5 A, as K. Vollmayr, W. Kob and K. Binder, Phys.
  Rev. B 54, 15808 (1996) truncate it; the Coulomb part (charges Si 2.4,
  Al 1.4, P 3.4, O -1.2) is the Ewald sum's.

Usage: tools/make_potentials.py [folder]   (default: data/potentials beside tools/)
"""
import math
import os
import sys

# symbol: (D eV, alpha 1/A, r0 A), Girifalco and Weizer (1959).
MORSE = [
    ("Pb", 0.2348, 1.1836, 3.733),
    ("Ag", 0.3323, 1.3690, 3.115),
    ("Ni", 0.4205, 1.4199, 2.780),
    ("Cu", 0.3429, 1.3588, 2.866),
    ("Al", 0.2703, 1.1646, 3.253),
    ("Ca", 0.1623, 0.80535, 4.569),
    ("Sr", 0.1513, 0.73776, 4.988),
    ("Mo", 0.8032, 1.5079, 2.976),
    ("W", 0.9906, 1.4116, 3.032),
    ("Cr", 0.4414, 1.5721, 2.754),
    ("Fe", 0.4174, 1.3885, 2.845),
    ("Ba", 0.1416, 0.65698, 5.373),
    ("K", 0.05424, 0.49767, 6.369),
    ("Na", 0.06334, 0.58993, 5.336),
    ("Cs", 0.04485, 0.41569, 7.557),
    ("Rb", 0.04644, 0.42981, 7.207),
]

# symbol: (eps/k in K, sigma in A), Hirschfelder, Curtiss and Bird (1954).
LJ = [
    ("He", 10.22, 2.556),
    ("Ne", 35.60, 2.749),
    ("Ar", 119.8, 3.405),
    ("Kr", 171.0, 3.60),
    ("Xe", 221.0, 4.10),
]

BOLTZMANN_EV = 8.617333262e-5

# (cation, anion): (A eV, B 1/A, C eV*A^6), van Beest, Kramer and van Santen (1990).
BKS = {
    ("O", "O"): (1388.7730, 2.76000, 175.0000),
    ("Si", "O"): (18003.7572, 4.87318, 133.5381),
    ("Al", "O"): (16008.5345, 4.79667, 130.5659),
    ("P", "O"): (9034.2080, 5.19098, 19.8793),
}
BKS_CATIONS = ["Si", "Al", "P"]
BKS_CUTOFF = 5.5

SOURCES = [
    "Sources:",
    "morse.pot, morsem.pot: L. A. Girifalco and V. G. Weizer, Phys. Rev. 114, 687 (1959);",
    "  cut-off r0 + ln(100)/alpha; morsem.pot lists n = 2, the plain Morse form.",
    "lj.pot: noble gases from second virial coefficients, J. O. Hirschfelder, C. F. Curtiss and",
    "  R. B. Bird, Molecular Theory of Gases and Liquids (1954); unlike pairs by the",
    "  Lorentz-Berthelot rules; cut-off 2.5 sigma; eps/k converted with k = 8.617333262e-5 eV/K.",
    "bks.pot: B. W. H. van Beest, G. J. Kramer and R. A. van Santen, Phys. Rev. Lett. 64, 1955 (1990);",
    "  two cations: no short-range term; cut-off 5.5 A as K. Vollmayr, W. Kob and K. Binder,",
    "  Phys. Rev. B 54, 15808 (1996); charges Si 2.4, Al 1.4, P 3.4, O -1.2 (Ewald sum).",
    "Written by tools/make_potentials.py.",
]


def g(x):
    return "%.6g" % x


def key(a, b):
    return (a + "-" + b).lower()


def write(path, header, rows):
    with open(path, "w", newline="\n") as f:
        f.write(header + "\n")
        for row in rows:
            f.write(" ".join(row) + "\n")
        f.write("eof\n")
        for line in SOURCES:
            f.write(line + "\n")


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    folder = sys.argv[1] if len(sys.argv) > 1 else os.path.join(here, "..", "data", "potentials")
    os.makedirs(folder, exist_ok=True)

    morse, morsem = [], []
    for sym, d, alpha, r0 in MORSE:
        cutoff = r0 + math.log(100.0) / alpha
        morse.append([key(sym, sym), g(d), g(r0), g(alpha), g(cutoff)])
        morsem.append([key(sym, sym), g(d), g(r0), g(alpha), g(cutoff), "2"])
    write(os.path.join(folder, "morse.pot"),
          "Morse pairs: key U(eV) R0(A) Alpha(1/A) Cutoff(A); Girifalco and Weizer, Phys. Rev. 114, 687 (1959)",
          morse)
    write(os.path.join(folder, "morsem.pot"),
          "MorseM pairs: key U(eV) R0(A) Alfa(1/A) Cutoff(A) n; Girifalco and Weizer (1959) with n = 2",
          morsem)

    lj = []
    for a, ea, sa in LJ:
        for b, eb, sb in LJ:
            eps = math.sqrt(ea * eb) * BOLTZMANN_EV
            sigma = 0.5 * (sa + sb)
            lj.append([key(a, b), g(eps), g(sigma), "12", "6", g(2.5 * sigma)])
    write(os.path.join(folder, "lj.pot"),
          "LJ pairs: key U(eV) Sigma(A) n m Cutoff(A); noble gases, Hirschfelder, Curtiss and Bird (1954)",
          lj)

    bks = []
    for a in BKS_CATIONS + ["O"]:
        for b in BKS_CATIONS + ["O"]:
            terms = BKS.get((a, b)) or BKS.get((b, a)) or (0.0, 0.0, 0.0)
            bks.append([key(a, b)] + ["%.10g" % x for x in terms] + [g(BKS_CUTOFF)])
    write(os.path.join(folder, "bks.pot"),
          "BKS pairs: key A(eV) B(1/A) C(eV*A^6) Cutoff(A); van Beest, Kramer and van Santen (1990)",
          bks)


if __name__ == "__main__":
    main()
