#include "command/globals.h"
#include "dynamics/beeman.h"
#include "dynamics/clamps.h"
#include "interactions/energy.h"
#include "output/volume_measures.h"
#include "output/volume_temperature.h"

namespace zuro {

void INIT_BEEMAN2() { INIT_BEEMAN_FOR(NOSEHOV2_OWNER); }

void CALC_ALPHAV2(TypeValues& alpha, const TypeCounts&) {
    for (int t = 1; t <= G.N_TYPES && t <= MAX_TYPES; ++t) {
        const double T = TEMP_VOL_TYP(0, t);
        // A type at rest (or without particles) has no temperature error to
        // correct by friction, and 1 / T would be infinite.
        alpha[static_cast<size_t>(t)] = T > 0.0 ? (1.0 - G.TEMP_CLAMP_T / T) * 0.5 / G.TEMP_CLAMP_TAU : 0.0;
    }
}

void NOSEHOV2() {
    const bool thermostat = G.TEMP_CLAMP_ON;
    if (thermostat) REQUIRE_TEMP_CLAMP_TAU();
    if (BEEMAN_HISTORY_STALE(NOSEHOV2_OWNER)) {
        INIT_BEEMAN2();
        CALC_ATOMS_IN_TYP2(G.NH_TYPE_COUNT);
        G.NH_ALPHA.fill(0.0);
    }
    const bool reportDue = MYMOD(G.ISTEP, G.PRINT_PERIOD);

    BEEMAN_PREDICT(thermostat);
    // The per-volume stress pass overwrites the force arrays, which are not
    // read again before the force evaluation that follows.
    if (reportDue) STRESS_IN_VOLUMES();
    BEEMAN_NEW_FORCES();

    if (thermostat) {
        KEEP_BARE_FORCES();
        for (int pass = 0; pass < 3; ++pass) {
            CALC_ALPHAV2(G.NH_ALPHA, G.NH_TYPE_COUNT);
            BEEMAN_CORRECT(G.NH_ALPHA);
        }
    }
    BEEMAN_VELOCITIES();
    SAMPLE_VOLUMES();
    CLAMP_PRESS();
}

}  // namespace zuro
