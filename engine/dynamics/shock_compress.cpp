#include "dynamics/shock_compress.h"

#include "core/globals.h"
#include "dynamics/beeman.h"
#include "dynamics/clamps.h"
#include "interactions/energy.h"

namespace zuro {

void CALC_ALPHAV_SHOCK(std::array<double, MAX_TYPES + 1>& rate, const std::array<int, MAX_TYPES + 1>&) {
    const int n = G.N_PARTICLES;
    double e = EPOT() + EKIN();
    if (!G.FULLY_PERIODIC) e += EWALL();
    e *= G.ENERGY_UNIT;
    const double L = G.LENGTH_UNIT;
    const double V = BOX_VOLUME() * L * L * L;
    // Pz in Mbar, turned into eV/A^3.
    const double H = n * (e - G.E_TOTAL0) - (G.VOLUME0 - V) * 0.5 * G.TARGET_PRESS[2] / EV_PER_A3_IN_MBAR;
    const double nu = G.SHOCK_COMPRESS_PARAM;
    const double r = n > 0 ? H * nu * nu / (n * G.ENERGY_UNIT) : 0.0;
    for (int t = 1; t <= G.N_TYPES && t <= MAX_TYPES; ++t) rate[static_cast<size_t>(t)] = r;
}

namespace {

// The Hugoniot friction: alpha follows its rate with Beeman's formula; the
// rate sees the new positions and the velocities of the start of the step,
// so the passes refine only the predicted velocities.
void hugoniotPasses() {
    const double dt = G.TIME_STEP;
    const int types = G.N_TYPES < MAX_TYPES ? G.N_TYPES : MAX_TYPES;
    for (int t = 1; t <= types; ++t) {
        const size_t e = static_cast<size_t>(t);
        G.HUG_ALPHA[e] = G.HUG_ALPHA0[e] + (3.0 * G.HUG_RATE[e] - G.HUG_RATE1[e]) * dt / 2.0;
    }
    G.HUG_RATE2 = G.HUG_RATE1;
    G.HUG_RATE1 = G.HUG_RATE;
    const auto alphaGain = [dt](size_t e) {
        return (2.0 * G.HUG_RATE[e] + 5.0 * G.HUG_RATE1[e] - G.HUG_RATE2[e]) * dt / 6.0;
    };
    KEEP_BARE_FORCES();
    for (int pass = 0; pass < 3; ++pass) {
        CALC_ALPHAV_SHOCK(G.HUG_RATE, G.HUG_TYPE_COUNT);
        for (int t = 1; t <= types; ++t) {
            const size_t e = static_cast<size_t>(t);
            G.HUG_ALPHA[e] = G.HUG_ALPHA0[e] + alphaGain(e);
        }
        BEEMAN_CORRECT(G.HUG_ALPHA);
    }
    // The force arrays keep the effective force of the last pass: it is the
    // F(t) of the next predictor.
    for (int t = 1; t <= types; ++t) {
        const size_t e = static_cast<size_t>(t);
        G.HUG_ALPHA0[e] += alphaGain(e);
    }
}

}  // namespace

void SHOCK_COMP() {
    if (BEEMAN_START(9, G.HUG_TYPE_COUNT)) {
        G.HUG_ALPHA0.fill(0.0);
        G.HUG_ALPHA.fill(0.0);
        G.HUG_RATE.fill(0.0);
        G.HUG_RATE1.fill(0.0);
        G.HUG_RATE2.fill(0.0);
    }
    BEEMAN_STEP(true, hugoniotPasses);
}

}  // namespace zuro
