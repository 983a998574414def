#include "command/globals.h"
#include "dynamics/beeman.h"
#include "dynamics/clamps.h"
#include "interactions/energy.h"
#include "output/volume_measures.h"

namespace zuro {

void INIT_BEEMAN3() { INIT_BEEMAN_FOR(8); }

void CALC_ALPHAV3(TypeValues& alpha, const TypeCounts&) {
    for (int t = 1; t <= G.N_TYPES && t <= MAX_TYPES; ++t) alpha[static_cast<size_t>(t)] = G.FRICTION_FACTOR;
}

void FRICTION_INTEGRATOR() {
    if (BEEMAN_HISTORY_STALE(8)) {
        INIT_BEEMAN3();
        CALC_ATOMS_IN_TYP2(G.FRICTION_TYPE_COUNT);
        G.FRICTION_ALPHA.fill(0.0);
    }
    const bool reportDue = MYMOD(G.ISTEP, G.PRINT_PERIOD);

    BEEMAN_PREDICT(true);
    // The per-volume stress pass overwrites the force arrays, so it runs
    // while F(t) is safe in FORCE_CUR.
    if (reportDue) STRESS_IN_VOLUMES();
    BEEMAN_NEW_FORCES();

    // The friction at t + dt depends on the velocity it damps: three passes
    // refine the predicted velocity.
    KEEP_BARE_FORCES();
    for (int pass = 0; pass < 3; ++pass) {
        CALC_ALPHAV3(G.FRICTION_ALPHA, G.FRICTION_TYPE_COUNT);
        BEEMAN_CORRECT(G.FRICTION_ALPHA);
    }
    BEEMAN_VELOCITIES();
    SAMPLE_VOLUMES();
    CLAMP_PRESS();
}

}  // namespace zuro
