"""Structure files written and read by ASE, for the cross-check test.

generate DIR: writes rock salt, rutile and wurtzite as POSCAR (symbols on
the first line, no symbols line), extended XYZ and CIF files, with a
reference file per crystal: "cell a b c alpha beta gamma" and one
"atom symbol u v w x y z" line per atom.

check DIR: reads DIR/<name>.out.{poscar,cif,xyz} (written by our exporters)
with ASE and compares them with the references; prints every mismatch and
exits with status 1 when there is one.
"""
import sys

import numpy as np
from ase.build import bulk
from ase.io import read, write
from ase.spacegroup import crystal

NAMES = ["rocksalt", "rutile", "wurtzite"]


def structures():
    return {
        "rocksalt": bulk("NaCl", "rocksalt", a=5.64, cubic=True),
        "rutile": crystal(["Ti", "O"], basis=[(0, 0, 0), (0.3053, 0.3053, 0)], spacegroup=136,
                          cellpar=[4.594, 4.594, 2.959, 90, 90, 90]),
        "wurtzite": bulk("ZnO", "wurtzite", a=3.25, c=5.207),
    }


def generate(folder):
    for name, atoms in structures().items():
        write(f"{folder}/{name}.poscar", atoms, format="vasp", vasp5=False, direct=(name == "rutile"))
        write(f"{folder}/{name}.xyz", atoms, format="extxyz")
        write(f"{folder}/{name}.cif", atoms, format="cif")
        with open(f"{folder}/{name}.ref", "w") as ref:
            ref.write("cell " + " ".join(repr(float(x)) for x in atoms.cell.cellpar()) + "\n")
            for symbol, f, p in zip(atoms.get_chemical_symbols(), atoms.get_scaled_positions(), atoms.positions):
                ref.write(f"atom {symbol} " + " ".join(repr(float(x)) for x in list(f) + list(p)) + "\n")


def read_reference(path):
    cell, atoms = None, []
    for line in open(path):
        words = line.split()
        if words[0] == "cell":
            cell = np.array([float(x) for x in words[1:]])
        else:
            atoms.append((words[1], np.array([float(x) for x in words[2:5]]), np.array([float(x) for x in words[5:8]])))
    return cell, atoms


def same_fractional_sites(label, reference, atoms, tolerance, problems):
    fractions = atoms.get_scaled_positions(wrap=True)
    symbols = atoms.get_chemical_symbols()
    used = set()
    for symbol, f, _ in reference:
        match = None
        for k, (s, g) in enumerate(zip(symbols, fractions)):
            d = np.abs(f - g) % 1.0
            if s == symbol and k not in used and np.all(np.minimum(d, 1.0 - d) < tolerance):
                match = k
                break
        if match is None:
            problems.append(f"{label}: no {symbol} at {f}")
        else:
            used.add(match)


def check(folder):
    problems = []
    for name in NAMES:
        cell, reference = read_reference(f"{folder}/{name}.ref")
        for kind, fmt in (("poscar", "vasp"), ("cif", "cif"), ("xyz", "extxyz")):
            label = f"{name}.out.{kind}"
            atoms = read(f"{folder}/{label}", format=fmt)
            if len(atoms) != len(reference):
                problems.append(f"{label}: {len(atoms)} atoms, expected {len(reference)}")
                continue
            if kind == "xyz":
                for (symbol, _, p), s, q in zip(reference, atoms.get_chemical_symbols(), atoms.positions):
                    if s != symbol or np.max(np.abs(p - q)) > 1e-3:
                        problems.append(f"{label}: {s} at {q}, expected {symbol} at {p}")
                continue
            if np.max(np.abs(atoms.cell.cellpar() - cell)) > 1e-4:
                problems.append(f"{label}: cell {atoms.cell.cellpar()}, expected {cell}")
            same_fractional_sites(label, reference, atoms, 1e-4, problems)
    for p in problems:
        print(p)
    return 1 if problems else 0


if __name__ == "__main__":
    if sys.argv[1] == "generate":
        generate(sys.argv[2])
    else:
        sys.exit(check(sys.argv[2]))
