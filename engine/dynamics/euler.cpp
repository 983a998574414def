#include "dynamics/euler.h"

#include "core/globals.h"
#include "dynamics/beeman.h"
#include "dynamics/clamps.h"
#include "dynamics/held_particles.h"
#include "interactions/forces.h"
#include "interactions/neighbour_list.h"
#include "interactions/report_periods.h"
#include "interactions/walls.h"
#include "output/volume_measures.h"

namespace zuro {

namespace {

void addWallForces() {
    if (!G.FULLY_PERIODIC) ADD_WALL_FORCES();
}

}  // namespace

void EULER_STEP() {
    // Each step leaves the forces of the positions it ends with (before its
    // pressure clamp moved them), and the next step takes them, in the next
    // run as in this one. The first step after a fresh start, another
    // integrator, the minimiser or Monte Carlo works them out itself.
    if (BEEMAN_HISTORY_STALE(INTEGRATOR_VERLET)) {
        GLOBAL_FORCES();
        addWallForces();
        G.HISTORY_OWNER = INTEGRATOR_VERLET;
        G.HISTORY_N = G.N_PARTICLES;
    }
    const double dt = G.TIME_STEP;
    const bool held = ANY_HELD_PARTICLE();
    for (int i = 1; i <= G.N_PARTICLES; ++i) {
        const size_t k = static_cast<size_t>(i);
        if (held && HOLD_VELOCITY(k, G.SIM_TIME)) continue;
        const double m = PARTICLE_MASS(k);
        G.VEL_X[k] += dt * G.FORCE_X[k] / m;
        G.VEL_Y[k] += dt * G.FORCE_Y[k] / m;
        G.VEL_Z[k] += dt * G.FORCE_Z[k] / m;
    }
    CLAMP_TEMP();
    for (int i = 1; i <= G.N_PARTICLES; ++i) {
        const size_t k = static_cast<size_t>(i);
        // The clamp scales every velocity: a piston moves with its own, and a
        // fixed particle stays put.
        if (held && HOLD_VELOCITY(k, G.SIM_TIME) && IS_FIXED(k)) continue;
        const double dx = dt * G.VEL_X[k], dy = dt * G.VEL_Y[k], dz = dt * G.VEL_Z[k];
        POS_X(i) += dx;
        POS_Y(i) += dy;
        POS_Z(i) += dz;
        LIST_DISPLACE(i, dx, dy, dz);
    }
    // The step ends with the step number after it: the report of that step
    // reads the stress of the volumes and the forces of the new positions.
    if (REPORT_DUE(G.ISTEP + 1)) STRESS_IN_VOLUMES();
    GLOBAL_FORCES();
    CLAMP_PRESS_OF_STEP();
    addWallForces();
}

}  // namespace zuro
