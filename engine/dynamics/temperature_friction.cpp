#include "core/globals.h"
#include "dynamics/beeman.h"
#include "dynamics/clamps.h"
#include "output/volume_temperature.h"

namespace zuro {

void TEMPERATURE_FRICTION_ALPHA(TypeValues& alpha, const TypeCounts&) {
    for (int t = 1; t <= G.N_TYPES && t <= MAX_TYPES; ++t) {
        const double T = TEMP_VOL_TYP(0, t);
        // A type at rest (or without particles) has no temperature error to
        // correct by friction, and 1 / T would be infinite.
        alpha[static_cast<size_t>(t)] = T > 0.0 ? (1.0 - G.TEMP_CLAMP_T / T) * 0.5 / G.TEMP_CLAMP_TAU : 0.0;
    }
}

void TEMPERATURE_FRICTION_INTEGRATOR() {
    const bool thermostat = G.TEMP_CLAMP_ON;
    if (thermostat) REFUSE_SHORT_RELAXATION_TIME();
    if (BEEMAN_START(TEMPERATURE_FRICTION_OWNER, G.NH_TYPE_COUNT)) G.NH_ALPHA.fill(0.0);
    const auto passes = [] { FRICTION_PASSES(TEMPERATURE_FRICTION_ALPHA, G.NH_ALPHA, G.NH_TYPE_COUNT); };
    BEEMAN_STEP(thermostat, thermostat ? +passes : nullptr);
}

}  // namespace zuro
