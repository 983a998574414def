// Small helpers for tests that set up particles and call command routines
// directly, without the commands that create particles.
#pragma once

#include <array>
#include <cmath>
#include <sstream>
#include <string>
#include <vector>

#include "command/commands.h"
#include "command/globals.h"
#include "command/particles.h"
#include "command/script.h"
#include "command/strings.h"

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
