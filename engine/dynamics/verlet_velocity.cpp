#include "dynamics/verlet_velocity.h"

#include <cmath>

#include "command/globals.h"
#include "command/slices.h"
#include "command/threads.h"
#include "dynamics/clamp_volume.h"
#include "dynamics/clamps.h"
#include "dynamics/velocities.h"
#include "interactions/energy.h"
#include "interactions/forces.h"
#include "interactions/walls.h"
#include "output/volume_analyses.h"
#include "output/volume_measures.h"

namespace zuro {

namespace {

bool isFixed(size_t i) { return G.FIX_ATOMS_ON != 0 && G.FIXED_ATOM[i] == 1; }

bool isPiston(size_t i) { return G.KEEP_SHOCK_VEL == 1 && G.SHOCK_KEEP_VEL[i].flag == 1; }

// Half kick v += h F / m; fixed particles are held at rest.
void halfKick(double h, size_t i) {
    if (isFixed(i)) {
        G.VEL_X[i] = G.VEL_Y[i] = G.VEL_Z[i] = 0.0;
        return;
    }
    const double m = PARTICLE_MASS(i);
    G.VEL_X[i] += h * G.FORCE_X[i] / m;
    G.VEL_Y[i] += h * G.FORCE_Y[i] / m;
    G.VEL_Z[i] += h * G.FORCE_Z[i] / m;
}

}  // namespace

void GET_SHOCK_VEL(int i, double& vx, double& vy, double& vz) {
    const ShockKeepVel& s = G.SHOCK_KEEP_VEL[static_cast<size_t>(i)];
    double f = 1.0;
    if (G.SHOCK_VEL_TAU > 1e-10) f = 1.0 - std::exp(-G.SIM_TIME / G.SHOCK_VEL_TAU);
    vx = f * s.vx;
    vy = f * s.vy;
    vz = f * s.vz;
}

void VERLET_VELOCITY() {
    const double dt = G.TIME_STEP;
    const double h2 = dt * dt * 0.5;
    const double h = dt * 0.5;
    const bool reportDue = MYMOD(G.ISTEP, G.PRINT_PERIOD);

    // Quasi-static box deformation: no dynamics, only the box scaling.
    if (G.CHANGE_SIZE_ON != 0) {
        if (MYMOD(G.ISTEP, G.CHANGE_SIZE_ON)) CHANGE_BOX_SIZE();
        G.ISTEP += 1;
        G.SIM_TIME += dt;
        GLOBAL_FORCES();
        return;
    }

    // Each particle's step is its own: blocks of them run on all threads.
    const Blocks blocks{G.LOCAL_FIRST, G.LOCAL_LAST, PARTICLE_BLOCK};
    auto eachParticle = [&](auto&& step) {
        FOR_BLOCKS(blocks.count(), [&](int b) {
            for (int k = blocks.begin(b); k <= blocks.end(b); ++k) step(static_cast<size_t>(k));
        });
    };

    // Drift with the forces of the previous step.
    eachParticle([&](size_t i) {
        if (isFixed(i)) return;
        double dx, dy, dz;
        if (isPiston(i)) {
            GET_SHOCK_VEL(static_cast<int>(i), dx, dy, dz);
            dx *= dt;
            dy *= dt;
            dz *= dt;
        } else {
            const double m = PARTICLE_MASS(i);
            dx = h2 * G.FORCE_X[i] / m + dt * G.VEL_X[i];
            dy = h2 * G.FORCE_Y[i] / m + dt * G.VEL_Y[i];
            dz = h2 * G.FORCE_Z[i] / m + dt * G.VEL_Z[i];
        }
        const int p = static_cast<int>(i);
        POS_X(p) += dx;
        POS_Y(p) += dy;
        POS_Z(p) += dz;
        if (G.LIST_ON) {
            G.LIST_DISP_X[i] += dx;
            G.LIST_DISP_Y[i] += dy;
            G.LIST_DISP_Z[i] += dz;
        }
    });
    PARAL_COORD_EXCHANGE();

    G.SIM_TIME += dt;
    G.ISTEP += 1;

    const bool reverse = G.REVERSE_STEP == G.ISTEP;
    eachParticle([&](size_t i) {
        halfKick(h, i);
        if (reverse && !isFixed(i)) {
            G.VEL_X[i] = -G.VEL_X[i];
            G.VEL_Y[i] = -G.VEL_Y[i];
            G.VEL_Z[i] = -G.VEL_Z[i];
        }
    });

    if (reportDue) STRESS_IN_VOLUMES();
    GLOBAL_FORCES();
    if (!G.FULLY_PERIODIC) SILSTEN();

    eachParticle([&](size_t i) {
        halfKick(h, i);
        if (!isFixed(i) && isPiston(i)) GET_SHOCK_VEL(static_cast<int>(i), G.VEL_X[i], G.VEL_Y[i], G.VEL_Z[i]);
    });

    CLAMP_PRESS_OF_STEP();
    CLAMP_TEMP();

    if (G.COND_ON && G.ISTEP >= G.COND_START_STEP) CALC_COND();
    if (G.ISTEP >= G.COND_START_STEP) {
        if (G.HEAT_SOURCE_ON) CALC_COND_HEAT_SOURCE();
        if (G.HEAT_SOURCE2_ON) CALC_COND_HEAT_SOURCE2();
    }
    if (G.HOT_WALL_MODE != 0) HEAT_ATOMS();
    if (G.REST_CLAMP_ON) CLAMP_TVOL2();
}

void HEAT_ATOMS() {
    if (!MYMOD(G.ISTEP, G.VELPER_PERIOD)) return;
    const int axis = G.HOT_WALL_MODE - 1;  // 0: x, 1: y, 2: z
    std::vector<int>& list = G.HEAT_LIST;
    list.assign(1, 0);  // 1-based: element 0 unused
    for (int i = 1; i <= G.N_PARTICLES; ++i) {
        const size_t k = static_cast<size_t>(i);
        if (isFixed(k)) {
            G.VEL_X[k] = G.VEL_Y[k] = G.VEL_Z[k] = 0.0;
            continue;
        }
        const double c = G.POSITIONS[3 * k + static_cast<size_t>(axis)];
        if (std::fabs(c - G.HOT_WALL_CENTER) <= G.HOT_WALL_HALF_WIDTH) list.push_back(i);
    }
    const int n = static_cast<int>(list.size()) - 1;
    if (n == 0) return;
    G.HEAT_VX.resize(list.size());
    G.HEAT_VY.resize(list.size());
    G.HEAT_VZ.resize(list.size());
    const double s = std::sqrt(G.BOLTZMANN_EV * G.HOT_WALL_TEMP / G.ENERGY_UNIT);
    VELOSDISTR(s, n, G.HEAT_VX, G.HEAT_VY, G.HEAT_VZ, &list);
    for (int j = 1; j <= n; ++j) {
        const size_t k = static_cast<size_t>(list[static_cast<size_t>(j)]);
        const size_t e = static_cast<size_t>(j);
        G.VEL_X[k] = G.HEAT_VX[e];
        G.VEL_Y[k] = G.HEAT_VY[e];
        G.VEL_Z[k] = G.HEAT_VZ[e];
    }
}

}  // namespace zuro
