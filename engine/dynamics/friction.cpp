#include "command/globals.h"
#include "dynamics/beeman.h"

namespace zuro {

void CALC_ALPHAV3(TypeValues& alpha, const TypeCounts&) {
    for (int t = 1; t <= G.N_TYPES && t <= MAX_TYPES; ++t) alpha[static_cast<size_t>(t)] = G.FRICTION_FACTOR;
}

void FRICTION_INTEGRATOR() {
    if (BEEMAN_START(8, G.FRICTION_TYPE_COUNT)) G.FRICTION_ALPHA.fill(0.0);
    BEEMAN_STEP(true, [] { FRICTION_PASSES(CALC_ALPHAV3, G.FRICTION_ALPHA, G.FRICTION_TYPE_COUNT); });
}

}  // namespace zuro
