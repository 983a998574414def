// Small helpers for tests that set up particles and call command routines
// directly, without the commands that create particles.
#pragma once

#include <array>
#include <string>
#include <vector>

#include "command/commands.h"
#include "command/globals.h"
#include "command/particles.h"
#include "command/strings.h"

namespace runtest {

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

}  // namespace runtest
