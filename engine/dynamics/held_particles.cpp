#include "dynamics/held_particles.h"

#include <cmath>

#include "core/globals.h"

namespace zuro {

bool IS_FIXED(size_t i) { return G.FIX_ATOMS_ON != 0 && G.FIXED_ATOM[i] == 1; }

bool IS_PISTON(size_t i) { return G.KEEP_SHOCK_VEL == 1 && G.SHOCK_KEEP_VEL[i].flag == 1; }

bool ANY_HELD_PARTICLE() { return G.FIX_ATOMS_ON != 0 || G.KEEP_SHOCK_VEL == 1; }

void SHOCK_VELOCITY_AT(size_t i, double time, double& vx, double& vy, double& vz) {
    const ShockKeepVel& s = G.SHOCK_KEEP_VEL[i];
    double f = 1.0;
    if (G.SHOCK_VEL_TAU > 1e-10) f = 1.0 - std::exp(-time / G.SHOCK_VEL_TAU);
    vx = f * s.vx;
    vy = f * s.vy;
    vz = f * s.vz;
}

bool HOLD_VELOCITY(size_t i, double time) {
    if (IS_FIXED(i)) {
        G.VEL_X[i] = G.VEL_Y[i] = G.VEL_Z[i] = 0.0;
        return true;
    }
    if (!IS_PISTON(i)) return false;
    SHOCK_VELOCITY_AT(i, time, G.VEL_X[i], G.VEL_Y[i], G.VEL_Z[i]);
    return true;
}

}  // namespace zuro
