#include "core/globals.h"
#include "dynamics/beeman.h"

namespace zuro {

namespace {

// The total force of the start, F - alpha m v, in the force arrays and as
// F(t - dt) of the first step: the history of the step always holds it.
void startWithFriction() {
    const double alpha = G.FRICTION_FACTOR;
    for (int i = 1; i <= G.N_PARTICLES; ++i) {
        const size_t k = static_cast<size_t>(i);
        const double f = alpha * PARTICLE_MASS(k);
        G.FORCE_X[k] -= f * G.VEL_X[k];
        G.FORCE_Y[k] -= f * G.VEL_Y[k];
        G.FORCE_Z[k] -= f * G.VEL_Z[k];
        G.FORCE_PREV_X[k] = G.FORCE_X[k];
        G.FORCE_PREV_Y[k] = G.FORCE_Y[k];
        G.FORCE_PREV_Z[k] = G.FORCE_Z[k];
    }
}

}  // namespace

void CONSTANT_FRICTION_ALPHA(TypeValues& alpha, const TypeCounts&) {
    // The friction asked for acts on every particle, whatever types the
    // temperature routines know of.
    for (size_t t = 1; t <= MAX_TYPES; ++t) alpha[t] = G.FRICTION_FACTOR;
}

void FRICTION_INTEGRATOR() {
    if (BEEMAN_START(8, G.FRICTION_TYPE_COUNT)) {
        G.FRICTION_ALPHA.fill(0.0);
        startWithFriction();
    }
    BEEMAN_STEP(true, [] { FRICTION_PASSES(CONSTANT_FRICTION_ALPHA, G.FRICTION_ALPHA, G.FRICTION_TYPE_COUNT); });
}

}  // namespace zuro
