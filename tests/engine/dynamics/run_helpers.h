// Small helpers for tests that set up particles and call command routines
// directly, without the commands that create particles.
#pragma once

#include <array>
#include <cmath>
#include <sstream>
#include <string>
#include <vector>

#include "command/commands.h"
#include "command/script.h"
#include "core/globals.h"
#include "core/particles.h"
#include "core/strings.h"

namespace runtest {

// The lines of a text without their line ends.
inline std::vector<std::string> linesOf(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

// N particles of the given types at the given positions (internal units).
inline void makeParticles(const std::vector<int>& types, const std::vector<std::array<double, 3>>& positions) {
    const int n = static_cast<int>(types.size());
    zuro::ALLOC(n);
    zuro::G.N_PARTICLES = n;
    zuro::G.NEXT_PARTICLE = n + 1;
    for (int i = 1; i <= n; ++i) {
        zuro::G.PARTICLE_TYPE[static_cast<size_t>(i)] = static_cast<int8_t>(types[static_cast<size_t>(i - 1)]);
        zuro::POS_X(i) = positions[static_cast<size_t>(i - 1)][0];
        zuro::POS_Y(i) = positions[static_cast<size_t>(i - 1)][1];
        zuro::POS_Z(i) = positions[static_cast<size_t>(i - 1)][2];
    }
}

inline void setUnits(double length, double mass, double energy) {
    zuro::G.LENGTH_UNIT = length;
    zuro::G.MASS_UNIT = mass;
    zuro::G.ENERGY_UNIT = energy;
}

// Runs one command routine on `line` (the command word first).
inline void command(zuro::CommandRoutine routine, const std::string& line) {
    std::string token;
    int cursor = 1;
    zuro::GET_TOKEN(line, token, cursor);
    routine(line, token, cursor);
}

// Runs one script line through the command table, as the script loop does.
inline void exec(const std::string& text) {
    std::string line = text;
    std::string token;
    int cursor = 1;
    const int length = zuro::GET_TOKEN(line, token, cursor);
    zuro::COMMAND_TABLE[zuro::GET_COMMAND_ID(token, length) - 1].routine(line, token, cursor);
}

// Argon as a Lennard-Jones pair of type 1 in the units eV, A, amu.
inline void argonPotential() {
    for (const char* l : {"rx 1", "amx 1", "ux 1", "mass 39.948", "poten 1 1 lj", "lj_sigma 3.405 1 1",
                          "u 0.0104 1 1", "lj_n 12 1 1", "lj_m 6 1 1", "rc 8.5 1 1"}) {
        exec(l);
    }
}

// An fcc crystal of 4 n^3 particles of type 1 with lattice constant a
// (internal units) in a periodic cube, shifted off the cube's faces.
inline void fccCrystal(int n, double a) {
    std::vector<int> types;
    std::vector<std::array<double, 3>> positions;
    const double basis[4][3] = {{0, 0, 0}, {0.5, 0.5, 0}, {0.5, 0, 0.5}, {0, 0.5, 0.5}};
    for (int x = 0; x < n; ++x)
        for (int y = 0; y < n; ++y)
            for (int z = 0; z < n; ++z)
                for (const auto& b : basis) {
                    types.push_back(1);
                    positions.push_back({a * (x + b[0]) + 0.01, a * (y + b[1]) + 0.01, a * (z + b[2]) + 0.01});
                }
    makeParticles(types, positions);
    zuro::G.BOX_LX = zuro::G.BOX_LY = zuro::G.BOX_LZ = n * a;
}

// Script lines of an fcc argon crystal (units eV, A, amu) with the lattice
// constant a (a calculator expression): the four-atom cell and `copies`
// more of it along each axis, in a periodic box of copies + 1 cells, then
// the mass and the pair lines `pair`.
inline std::string fccArgonScript(const std::string& a, int copies, const std::string& pair) {
    const std::string c = std::to_string(copies), box = std::to_string(copies + 1);
    return "rx 1\namx 1\nux 1\na=" + a + "\ngroup 4\n1 0 0 0\n1 a/2 a/2 0\n1 a/2 0 a/2\n1 0 a/2 a/2\ngen " + c +
           " " + c + " " + c + "\na 0 0\n0 a 0\n0 0 a\nbox " + box + " " + box + " " + box + "\nmass 39.948\n" + pair;
}
// Script lines of the Lennard-Jones argon pair cut at rc (A).
inline std::string argonLjScript(const std::string& rc) {
    return "poten 1 1 lj\nlj_sigma 3.405 1 1\nu 0.0104 1 1\nlj_n 12 1 1\nlj_m 6 1 1\nrc " + rc + " 1 1\n";
}
// An argon-like Morse pair that goes smoothly to 0 at its cut-off.
inline const std::string ARGON_MORSE_SCRIPT = "poten 1 1 morse_shift\nr0 3.82 1 1\nu 0.0104 1 1\nalfa 1.57 1 1\nrc 7.4 1 1\n";

// Potential energy per particle of the perfect fcc lattice of the
// Lennard-Jones 12-6 pair (eps, sigma) cut at rc: half the pair energy of
// one particle with every other within the cut-off.
inline double fccLatticeEnergy(double a, double eps, double sigma, double rc) {
    const double basis[4][3] = {{0, 0, 0}, {0.5, 0.5, 0}, {0.5, 0, 0.5}, {0, 0.5, 0.5}};
    const int reach = static_cast<int>(rc / a) + 1;
    double sum = 0.0;
    for (int i = -reach; i <= reach; ++i)
        for (int j = -reach; j <= reach; ++j)
            for (int k = -reach; k <= reach; ++k)
                for (const auto& b : basis) {
                    const double x = a * (i + b[0]), y = a * (j + b[1]), z = a * (k + b[2]);
                    const double r2 = x * x + y * y + z * z;
                    if (r2 == 0.0 || r2 > rc * rc) continue;
                    const double s6 = std::pow(sigma * sigma / r2, 3);
                    sum += 4.0 * eps * (s6 * s6 - s6);
                }
    return 0.5 * sum;
}

}  // namespace runtest
