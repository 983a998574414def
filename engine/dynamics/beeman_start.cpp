#include "dynamics/beeman_start.h"

#include "core/globals.h"
#include "core/particles.h"
#include "interactions/energy.h"
#include "interactions/forces.h"
#include "interactions/walls.h"

namespace zuro {

namespace {

void forcesWithWalls() {
    GLOBAL_FORCES();
    if (!G.FULLY_PERIODIC) ADD_WALL_FORCES();
}

}  // namespace

void CALC_ATOMS_IN_TYP(std::array<int, MAX_TYPES + 1>& counts) {
    counts.fill(0);
    for (int i = 1; i <= G.N_PARTICLES; ++i) {
        const int t = G.PARTICLE_TYPE[static_cast<size_t>(i)];
        if (t >= 1 && t <= G.N_TYPES && t <= MAX_TYPES) counts[static_cast<size_t>(t)] += 1;
    }
}

void INIT_BEEMAN() {
    USE_PARTICLE_HISTORY();
    forcesWithWalls();
    if (G.INTEGRATOR_TYPE == INTEGRATOR_SHOCK_COMPRESS) {
        const double L = G.LENGTH_UNIT;
        G.VOLUME0 = BOX_VOLUME() * L * L * L;
        double e = EKIN() + EPOT();
        if (!G.FULLY_PERIODIC) e += EWALL();
        G.E_TOTAL0 = e * G.ENERGY_UNIT;
    }
    // No force of an earlier step is known: the first step is taken as
    // F(t - dt) = F(t) in its positions, which is the Taylor step, and with
    // the trapezoid of F(t) and F(t + dt) in its velocities. It is a step of
    // its own, counted by the clock like every other.
    G.FORCE_PREV_X = G.FORCE_X;
    G.FORCE_PREV_Y = G.FORCE_Y;
    G.FORCE_PREV_Z = G.FORCE_Z;
    G.BEEMAN_FIRST_STEP = true;
}

}  // namespace zuro
