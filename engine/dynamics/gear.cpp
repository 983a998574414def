#include "dynamics/gear.h"

#include <vector>

#include "core/globals.h"
#include "core/particles.h"
#include "dynamics/beeman.h"
#include "dynamics/clamps.h"
#include "dynamics/held_particles.h"
#include "interactions/forces.h"
#include "interactions/report_periods.h"
#include "interactions/walls.h"
#include "output/volume_measures.h"

namespace zuro {

namespace {

// The six values r0..r5 of one particle component (position, velocity and
// the plain time derivatives 2 to 5), its force and its list displacement.
struct Axis {
    double* r0;  // interleaved positions, stride 3
    std::vector<double>& r1;
    std::vector<double>& r2;
    std::vector<double>& r3;
    std::vector<double>& r4;
    std::vector<double>& r5;
    std::vector<double>& force;
    std::vector<double>& disp;
    bool list;  // the list displacement is kept
};

Axis axis(int k) {
    double* pos = G.POSITIONS.data() + k;
    const auto make = [pos](std::vector<double>& r1, std::vector<double>& r2, std::vector<double>& r3,
                            std::vector<double>& r4, std::vector<double>& r5, std::vector<double>& f,
                            std::vector<double>& d) {
        return Axis{pos, r1, r2, r3, r4, r5, f, d, G.LIST_ON && d.size() > static_cast<size_t>(G.N_PARTICLES)};
    };
    switch (k) {
        case 0:
            return make(G.VEL_X, G.FORCE_PREV_X, G.FORCE_CUR_X, G.VEL_PRED_X, G.GEAR_DERIV5_X, G.FORCE_X, G.LIST_DISP_X);
        case 1:
            return make(G.VEL_Y, G.FORCE_PREV_Y, G.FORCE_CUR_Y, G.VEL_PRED_Y, G.GEAR_DERIV5_Y, G.FORCE_Y, G.LIST_DISP_Y);
        default:
            return make(G.VEL_Z, G.FORCE_PREV_Z, G.FORCE_CUR_Z, G.VEL_PRED_Z, G.GEAR_DERIV5_Z, G.FORCE_Z, G.LIST_DISP_Z);
    }
}

// The Taylor factors dt^k / k!.
struct Factors {
    double c1, c2, c3, c4, c5;
    Factors() {
        c1 = G.TIME_STEP;
        c2 = c1 * G.TIME_STEP / 2.0;
        c3 = c2 * G.TIME_STEP / 3.0;
        c4 = c3 * G.TIME_STEP / 4.0;
        c5 = c4 * G.TIME_STEP / 5.0;
    }
};

// Gear's corrector coefficients for a second-order equation with six values,
// kept at single precision.
const double GEAR_K0 = static_cast<double>(3.0f / 20.0f);
const double GEAR_K1 = static_cast<double>(251.0f / 360.0f);
const double GEAR_K3 = static_cast<double>(11.0f / 18.0f);
const double GEAR_K4 = static_cast<double>(1.0f / 6.0f);
const double GEAR_K5 = static_cast<double>(1.0f / 60.0f);

// Forces of the current positions, with the walls of the open directions.
void gearForces() {
    GLOBAL_FORCES();
    if (!G.FULLY_PERIODIC) ADD_WALL_FORCES();
}

// Fixed particles and pistons get their prescribed velocity at `time` and no
// higher derivatives: the predictor then moves them by dt v exactly.
void holdParticles(double time) {
    if (!ANY_HELD_PARTICLE()) return;
    for (int i = 1; i <= G.N_PARTICLES; ++i) {
        const size_t p = static_cast<size_t>(i);
        if (!HOLD_VELOCITY(p, time)) continue;
        for (int k = 0; k < 3; ++k) {
            Axis a = axis(k);
            a.r2[p] = a.r3[p] = a.r4[p] = a.r5[p] = 0.0;
        }
    }
}

}  // namespace

void GEAR_INIT() {
    USE_PARTICLE_HISTORY();
    gearForces();
    const int n = G.N_PARTICLES;
    for (int k = 0; k < 3; ++k) {
        Axis a = axis(k);
        for (int i = 1; i <= n; ++i) {
            const size_t p = static_cast<size_t>(i);
            a.r2[p] = a.force[p] / PARTICLE_MASS(p);
            a.r3[p] = a.r4[p] = a.r5[p] = 0.0;
        }
    }
    G.HISTORY_OWNER = 4;
    G.HISTORY_N = n;
}

void GEAR_PREDICT() {
    const Factors c;
    const int n = G.N_PARTICLES;
    for (int k = 0; k < 3; ++k) {
        // The list displacement follows the predicted move at once, so that
        // the force evaluation at the predicted positions sees it.
        Axis a = axis(k);
        for (int i = 1; i <= n; ++i) {
            const size_t p = static_cast<size_t>(i);
            const double r1 = a.r1[p], r2 = a.r2[p], r3 = a.r3[p], r4 = a.r4[p], r5 = a.r5[p];
            const double dp = c.c1 * r1 + c.c2 * r2 + c.c3 * r3 + c.c4 * r4 + c.c5 * r5;
            a.r0[3 * p] += dp;
            if (a.list) a.disp[p] += dp;
            a.r1[p] = r1 + c.c1 * r2 + c.c2 * r3 + c.c3 * r4 + c.c4 * r5;
            a.r2[p] = r2 + c.c1 * r3 + c.c2 * r4 + c.c3 * r5;
            a.r3[p] = r3 + c.c1 * r4 + c.c2 * r5;
            a.r4[p] = r4 + c.c1 * r5;
        }
    }
}

void GEAR_CORRECT() {
    const Factors c;
    const int n = G.N_PARTICLES;
    // With a zero time step nothing moves; the derivative corrections would
    // divide by zero.
    const bool moving = c.c1 != 0.0;
    const bool held = ANY_HELD_PARTICLE();
    for (int k = 0; k < 3; ++k) {
        Axis a = axis(k);
        for (int i = 1; i <= n; ++i) {
            const size_t p = static_cast<size_t>(i);
            if (held && (IS_FIXED(p) || IS_PISTON(p))) continue;
            const double acc = a.force[p] / PARTICLE_MASS(p);
            const double d = (acc - a.r2[p]) * c.c2;
            const double dc = d * GEAR_K0;
            a.r0[3 * p] += dc;
            if (a.list) a.disp[p] += dc;
            a.r2[p] = acc;
            if (!moving) continue;
            a.r1[p] += d * GEAR_K1 / c.c1;
            a.r3[p] += d * GEAR_K3 / c.c3;
            a.r4[p] += d * GEAR_K4 / c.c4;
            a.r5[p] += d * GEAR_K5 / c.c5;
        }
    }
}

void GEAR_REVERSE() {
    // The time derivatives of odd order change sign with the direction of
    // time (the velocities were turned already).
    for (int k = 0; k < 3; ++k) {
        Axis a = axis(k);
        for (int i = 1; i <= G.N_PARTICLES; ++i) {
            const size_t p = static_cast<size_t>(i);
            a.r3[p] = -a.r3[p];
            a.r5[p] = -a.r5[p];
        }
    }
}

void GEAR_INTEGRATOR() {
    if (BEEMAN_HISTORY_STALE(4)) GEAR_INIT();
    holdParticles(G.SIM_TIME);
    GEAR_PREDICT();
    gearForces();
    GEAR_CORRECT();
    holdParticles(G.SIM_TIME + G.TIME_STEP);
    if (REPORT_DUE(G.ISTEP + 1)) STRESS_IN_VOLUMES();
    CLAMP_PRESS_OF_STEP();
    CLAMP_TEMP();
}

}  // namespace zuro
