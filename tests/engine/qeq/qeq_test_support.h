// Helpers of the charge-equilibration tests: element parameters set
// directly, and a structure placed into the package's arrays.
#pragma once

#include <array>
#include <cstdio>
#include <string>
#include <vector>

#include "core/globals.h"

namespace qeqtest {

constexpr double BOHR_SINGLE = static_cast<double>(0.5291771f);
constexpr double HARTREE_SINGLE = static_cast<double>(27.2112f);

// Element z with quantum number n and the radius that gives the orbital
// exponent `zeta` (1/bohr) in the Coulomb integrals.
inline void setOrbital(int z, int n, double zeta) {
    zuro::G.QEQ_NQN[static_cast<size_t>(z)] = n;
    zuro::G.QEQ_RADIUS[static_cast<size_t>(z)] = static_cast<float>((n + 0.5) * 0.5 * BOHR_SINGLE / zeta);
}

inline void setElement(int z, int n, int qmin, int qmax, float chi, float eta, float radius) {
    const size_t e = static_cast<size_t>(z);
    zuro::G.QEQ_NQN[e] = n;
    zuro::G.QEQ_QMIN[e] = qmin;
    zuro::G.QEQ_QMAX[e] = qmax;
    zuro::G.QEQ_CHI[e] = chi;
    zuro::G.QEQ_ETA[e] = eta;
    zuro::G.QEQ_RADIUS[e] = radius;
}

// The published values of the shipped parameter file for the elements the
// tests use.
inline void standardElements() {
    setElement(1, 1, -1, 1, 4.528f, 6.4923f, 0.371f);  // H
    setElement(6, 2, -4, 4, 5.343f, 5.063f, 0.759f);   // C
    setElement(7, 2, -3, 5, 6.899f, 5.880f, 0.715f);   // N
    setElement(8, 2, -2, 6, 8.741f, 6.682f, 0.669f);   // O
    setElement(9, 2, -1, 7, 10.874f, 7.474f, 0.706f);  // F
    setElement(11, 3, -1, 1, 2.843f, 2.296f, 2.085f);  // Na
    setElement(14, 3, -4, 4, 4.168f, 3.487f, 1.176f);  // Si
    setElement(17, 3, -1, 7, 8.564f, 4.946f, 0.994f);  // Cl
}

struct Atom {
    int element;
    double x, y, z;
    double charge = 0.0;
};

// Places the atoms into the package's arrays as its program does.
inline void placeAtoms(const std::vector<Atom>& atoms) {
    using zuro::G;
    const size_t n = atoms.size();
    G.QEQ_N_ATOMS = static_cast<int>(n);
    G.QEQ_X.assign(n + 1, 0.0f);
    G.QEQ_Y.assign(n + 1, 0.0f);
    G.QEQ_Z.assign(n + 1, 0.0f);
    G.QEQ_Q.assign(n + 1, 0.0f);
    G.QEQ_ATOM_TYPE.assign(n + 1, 0);
    G.QEQ_LIST.assign(n + 1, 0);
    for (size_t i = 1; i <= n; ++i) {
        const Atom& a = atoms[i - 1];
        G.QEQ_X[i] = static_cast<float>(a.x);
        G.QEQ_Y[i] = static_cast<float>(a.y);
        G.QEQ_Z[i] = static_cast<float>(a.z);
        G.QEQ_Q[i] = static_cast<float>(a.charge);
        G.QEQ_ATOM_TYPE[i] = static_cast<int16_t>(a.element);
        G.QEQ_TYPE_ELEMENT[static_cast<size_t>(a.element)] = a.element;
        G.QEQ_LIST[i] = static_cast<int>(i);
    }
    G.QEQ_N_LIST = static_cast<int>(n);
    G.QEQ_N_EXCLUDED = 0;
    G.QEQ_PI = 3.1415926535898;
}

// The atom records of a BGF file, in the layout the engine writes.
inline const std::string FORMAT_LINE = "FORMAT ATOM   (a6,1x,i5,1x,a5,1x,a3,1x,a1,1x,a5,3f10.5,1x,a5, i3,i2,1x,f8.5)\n";

inline std::string atom(int i, const std::string& type, double x, double y, double z, double q) {
    char line[128];
    std::snprintf(line, sizeof line, "HETATM %5d %-5s %3s %1s %5s%10.5f%10.5f%10.5f %-5s%3d%2d %8.5f\n", i,
                  type.c_str(), "", "", "", x, y, z, type.c_str(), 0, 0, q);
    return line;
}

// A cubic (or orthorhombic) cell for the periodic solver.
inline void setCell(float a, float b, float c) {
    zuro::G.QEQ_CELL = {a, b, c, 90.0f, 90.0f, 90.0f};
    zuro::G.QEQ_VOLUME = a * b * c;
}

}  // namespace qeqtest
