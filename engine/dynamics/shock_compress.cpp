#include "dynamics/shock_compress.h"

#include "command/globals.h"
#include "dynamics/beeman_start.h"
#include "dynamics/clamps.h"
#include "interactions/box_geometry.h"
#include "interactions/energy.h"
#include "interactions/forces.h"
#include "interactions/neighbour_list.h"
#include "interactions/walls.h"
#include "output/volume_analyses.h"
#include "output/volume_measures.h"

namespace zuro {

void CALC_ALPHAV_SHOCK(std::array<double, MAX_TYPES + 1>& rate, const std::array<int, MAX_TYPES + 1>&) {
    const int n = G.N_PARTICLES;
    double e = EPOT() + EKIN();
    if (!G.FULLY_PERIODIC) e += EWALL();
    e *= G.ENERGY_UNIT;
    const double L = G.LENGTH_UNIT;
    const double V = VOL2() * L * L * L;
    // Pz in Mbar, turned into eV/A^3 by the single-precision 1.60218.
    const double H = n * (e - G.E_TOTAL0) - (G.VOLUME0 - V) * 0.5 * G.TARGET_PRESS[2] / static_cast<double>(1.60218f);
    const double nu = G.SHOCK_COMPRESS_PARAM;
    const double r = n > 0 ? H * nu * nu / (n * G.ENERGY_UNIT) : 0.0;
    for (int t = 1; t <= G.N_TYPES && t <= MAX_TYPES; ++t) rate[static_cast<size_t>(t)] = r;
}

void SHOCK_COMP() {
    const double dt = G.TIME_STEP;
    const int n = G.N_PARTICLES;
    const int types = G.N_TYPES < MAX_TYPES ? G.N_TYPES : MAX_TYPES;
    if (G.FRESH_START) {
        INIT_BEEMAN();
        CALC_ATOMS_IN_TYP(G.HUG_TYPE_COUNT);
        G.HUG_ALPHA0.fill(0.0);
        G.HUG_ALPHA.fill(0.0);
        G.HUG_RATE.fill(0.0);
        G.HUG_RATE1.fill(0.0);
        G.HUG_RATE2.fill(0.0);
    }
    const auto massOf = [](size_t i) { return G.TYPE_MASS[static_cast<size_t>(G.PARTICLE_TYPE[i])]; };

    // Predictor.
    for (int i = 1; i <= n; ++i) {
        const size_t k = static_cast<size_t>(i);
        const double m = massOf(k);
        const double dx = dt * G.VEL_X[k] + (4.0 * G.FORCE_X[k] - G.FORCE_PREV_X[k]) * dt * dt / (6.0 * m);
        const double dy = dt * G.VEL_Y[k] + (4.0 * G.FORCE_Y[k] - G.FORCE_PREV_Y[k]) * dt * dt / (6.0 * m);
        const double dz = dt * G.VEL_Z[k] + (4.0 * G.FORCE_Z[k] - G.FORCE_PREV_Z[k]) * dt * dt / (6.0 * m);
        POS_X(i) += dx;
        POS_Y(i) += dy;
        POS_Z(i) += dz;
        LIST_DISPLACE(i, dx, dy, dz);
        G.VEL_PRED_X[k] = G.VEL_X[k] + (3.0 * G.FORCE_X[k] - G.FORCE_PREV_X[k]) * (dt / 2.0) / m;
        G.VEL_PRED_Y[k] = G.VEL_Y[k] + (3.0 * G.FORCE_Y[k] - G.FORCE_PREV_Y[k]) * (dt / 2.0) / m;
        G.VEL_PRED_Z[k] = G.VEL_Z[k] + (3.0 * G.FORCE_Z[k] - G.FORCE_PREV_Z[k]) * (dt / 2.0) / m;
        G.FORCE_CUR_X[k] = G.FORCE_X[k];
        G.FORCE_CUR_Y[k] = G.FORCE_Y[k];
        G.FORCE_CUR_Z[k] = G.FORCE_Z[k];
    }

    // The per-volume stress pass overwrites the forces; the full evaluation follows.
    if (MYMOD(G.ISTEP, G.PRINT_PERIOD)) STRESS_IN_VOLUMES();
    RETURNINBOX2();
    GLOBAL_FORCES();
    if (!G.FULLY_PERIODIC) SILSTEN();
    const std::vector<double> bareX = G.FORCE_X, bareY = G.FORCE_Y, bareZ = G.FORCE_Z;

    for (int t = 1; t <= types; ++t) {
        const size_t e = static_cast<size_t>(t);
        G.HUG_ALPHA[e] = G.HUG_ALPHA0[e] + (3.0 * G.HUG_RATE[e] - G.HUG_RATE1[e]) * dt / 2.0;
    }
    G.HUG_RATE2 = G.HUG_RATE1;
    G.HUG_RATE1 = G.HUG_RATE;

    // Corrector: the rate sees the new positions and the velocities of the
    // start of the step, so the passes refine only the predicted velocities.
    for (int pass = 0; pass < 3; ++pass) {
        CALC_ALPHAV_SHOCK(G.HUG_RATE, G.HUG_TYPE_COUNT);
        for (int t = 1; t <= types; ++t) {
            const size_t e = static_cast<size_t>(t);
            G.HUG_ALPHA[e] = G.HUG_ALPHA0[e] + (2.0 * G.HUG_RATE[e] + 5.0 * G.HUG_RATE1[e] - G.HUG_RATE2[e]) * dt / 6.0;
        }
        for (int i = 1; i <= n; ++i) {
            const size_t k = static_cast<size_t>(i);
            const double m = massOf(k);
            const double alpha = G.HUG_ALPHA[static_cast<size_t>(G.PARTICLE_TYPE[k])];
            G.FORCE_X[k] = bareX[k] - m * alpha * G.VEL_PRED_X[k];
            G.FORCE_Y[k] = bareY[k] - m * alpha * G.VEL_PRED_Y[k];
            G.FORCE_Z[k] = bareZ[k] - m * alpha * G.VEL_PRED_Z[k];
            G.VEL_PRED_X[k] = G.VEL_X[k] + (2.0 * G.FORCE_X[k] + 5.0 * G.FORCE_CUR_X[k] - G.FORCE_PREV_X[k]) * dt / (6.0 * m);
            G.VEL_PRED_Y[k] = G.VEL_Y[k] + (2.0 * G.FORCE_Y[k] + 5.0 * G.FORCE_CUR_Y[k] - G.FORCE_PREV_Y[k]) * dt / (6.0 * m);
            G.VEL_PRED_Z[k] = G.VEL_Z[k] + (2.0 * G.FORCE_Z[k] + 5.0 * G.FORCE_CUR_Z[k] - G.FORCE_PREV_Z[k]) * dt / (6.0 * m);
        }
    }

    // The force arrays keep the effective force of the last pass: it is the
    // F(t) of the next predictor.
    for (int i = 1; i <= n; ++i) {
        const size_t k = static_cast<size_t>(i);
        const double m = massOf(k);
        G.VEL_X[k] += (2.0 * G.FORCE_X[k] + 5.0 * G.FORCE_CUR_X[k] - G.FORCE_PREV_X[k]) * dt / (6.0 * m);
        G.VEL_Y[k] += (2.0 * G.FORCE_Y[k] + 5.0 * G.FORCE_CUR_Y[k] - G.FORCE_PREV_Y[k]) * dt / (6.0 * m);
        G.VEL_Z[k] += (2.0 * G.FORCE_Z[k] + 5.0 * G.FORCE_CUR_Z[k] - G.FORCE_PREV_Z[k]) * dt / (6.0 * m);
        G.FORCE_PREV_X[k] = G.FORCE_CUR_X[k];
        G.FORCE_PREV_Y[k] = G.FORCE_CUR_Y[k];
        G.FORCE_PREV_Z[k] = G.FORCE_CUR_Z[k];
    }
    for (int t = 1; t <= types; ++t) {
        const size_t e = static_cast<size_t>(t);
        G.HUG_ALPHA0[e] += (2.0 * G.HUG_RATE[e] + 5.0 * G.HUG_RATE1[e] - G.HUG_RATE2[e]) * dt / 6.0;
    }

    SAMPLE_VOLUMES();
    CLAMP_PRESS_OF_STEP();
}

}  // namespace zuro
