#include "dynamics/beeman_start.h"

#include "command/globals.h"
#include "command/particles.h"
#include "interactions/box_geometry.h"
#include "interactions/energy.h"
#include "interactions/forces.h"
#include "interactions/neighbour_list.h"
#include "interactions/walls.h"
#include "output/reports.h"

namespace zuro {

namespace {

void forcesWithWalls() {
    GLOBAL_FORCES();
    if (!G.FULLY_PERIODIC) SILSTEN();
}

}  // namespace

void CALC_ATOMS_IN_TYP(std::array<int, MAX_TYPES + 1>& counts) {
    counts.fill(0);
    for (int i = 1; i <= G.N_PARTICLES; ++i) {
        const int t = G.PARTICLE_TYPE[static_cast<size_t>(i)];
        if (t >= 1 && t <= G.N_TYPES && t <= MAX_TYPES) counts[static_cast<size_t>(t)] += 1;
    }
}

void VERLET_STEP() {
    const double dt = G.TIME_STEP;
    const double h2 = 0.5 * dt * dt;
    for (int i = 1; i <= G.N_PARTICLES; ++i) {
        const size_t k = static_cast<size_t>(i);
        const double m = PARTICLE_MASS(k);
        const double dx = dt * G.VEL_X[k] + h2 * G.FORCE_X[k] / m;
        const double dy = dt * G.VEL_Y[k] + h2 * G.FORCE_Y[k] / m;
        const double dz = dt * G.VEL_Z[k] + h2 * G.FORCE_Z[k] / m;
        POS_X(i) += dx;
        POS_Y(i) += dy;
        POS_Z(i) += dz;
        LIST_DISPLACE(i, dx, dy, dz);
    }
    RETURNINBOX2();
    for (int i = 1; i <= G.N_PARTICLES; ++i) {
        const size_t k = static_cast<size_t>(i);
        const double m = PARTICLE_MASS(k);
        G.VEL_X[k] += 0.5 * dt * G.FORCE_X[k] / m;
        G.VEL_Y[k] += 0.5 * dt * G.FORCE_Y[k] / m;
        G.VEL_Z[k] += 0.5 * dt * G.FORCE_Z[k] / m;
    }
    forcesWithWalls();
}

void INIT_BEEMAN() {
    USE_PARTICLE_HISTORY();
    // The start writes a report of these forces.
    G.STRESS_FOR_REPORT = true;
    forcesWithWalls();
    G.STRESS_FOR_REPORT = false;
    if (G.INTEGRATOR_TYPE == 9) {
        const double L = G.LENGTH_UNIT;
        G.VOLUME0 = VOL2() * L * L * L;
        double e = EKIN() + EPOT();
        if (!G.FULLY_PERIODIC) e += EWALL();
        G.E_TOTAL0 = e * G.ENERGY_UNIT;
    }
    PPRINT(G.SIM_TIME);
    G.FORCE_PREV_X = G.FORCE_X;
    G.FORCE_PREV_Y = G.FORCE_Y;
    G.FORCE_PREV_Z = G.FORCE_Z;
    VERLET_STEP();
}

}  // namespace zuro
