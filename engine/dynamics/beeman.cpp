#include "dynamics/beeman.h"

#include <cmath>
#include <cstdio>

#include "core/err_msg.h"
#include "core/globals.h"
#include "dynamics/clamps.h"
#include "dynamics/held_particles.h"
#include "interactions/box_geometry.h"
#include "interactions/forces.h"
#include "interactions/neighbour_list.h"
#include "interactions/report_periods.h"
#include "interactions/walls.h"
#include "output/volume_measures.h"
#include "output/volume_temperature.h"

namespace zuro {

// ---------------------------------------------------------------------------
// Pieces of the family.

bool BEEMAN_HISTORY_STALE(int owner) {
    return G.FRESH_START || G.HISTORY_OWNER != owner || G.HISTORY_N != G.N_PARTICLES;
}

bool BEEMAN_START(int owner, TypeCounts& counts) {
    if (!BEEMAN_HISTORY_STALE(owner)) return false;
    INIT_BEEMAN_FOR(owner);
    CALC_ATOMS_IN_TYP(counts);
    return true;
}

void INIT_BEEMAN_FOR(int owner) {
    INIT_BEEMAN();
    G.HISTORY_OWNER = owner;
    G.HISTORY_N = G.N_PARTICLES;
}

void BEEMAN_PREDICT(bool predictVelocity) {
    const double dt = G.TIME_STEP;
    const double c6 = dt * dt / 6.0;
    const double h = dt / 2.0;
    const int n = G.N_PARTICLES;
    const bool held = ANY_HELD_PARTICLE();
    double* pos = G.POSITIONS.data();
    for (int i = 1; i <= n; ++i) {
        const size_t k = static_cast<size_t>(i);
        const double fx = G.FORCE_X[k], fy = G.FORCE_Y[k], fz = G.FORCE_Z[k];
        G.FORCE_CUR_X[k] = fx;
        G.FORCE_CUR_Y[k] = fy;
        G.FORCE_CUR_Z[k] = fz;
        // A fixed particle stays, a piston moves with its own velocity.
        if (held && HOLD_VELOCITY(k, G.SIM_TIME)) {
            const double dx = dt * G.VEL_X[k], dy = dt * G.VEL_Y[k], dz = dt * G.VEL_Z[k];
            pos[3 * k] += dx;
            pos[3 * k + 1] += dy;
            pos[3 * k + 2] += dz;
            LIST_DISPLACE(i, dx, dy, dz);
            if (predictVelocity) {
                G.VEL_PRED_X[k] = G.VEL_X[k];
                G.VEL_PRED_Y[k] = G.VEL_Y[k];
                G.VEL_PRED_Z[k] = G.VEL_Z[k];
            }
            continue;
        }
        const double m = PARTICLE_MASS(k);
        const double px = G.FORCE_PREV_X[k], py = G.FORCE_PREV_Y[k], pz = G.FORCE_PREV_Z[k];
        const double dx = dt * G.VEL_X[k] + (4.0 * fx - px) * c6 / m;
        const double dy = dt * G.VEL_Y[k] + (4.0 * fy - py) * c6 / m;
        const double dz = dt * G.VEL_Z[k] + (4.0 * fz - pz) * c6 / m;
        pos[3 * k] += dx;
        pos[3 * k + 1] += dy;
        pos[3 * k + 2] += dz;
        LIST_DISPLACE(i, dx, dy, dz);
        if (predictVelocity) {
            G.VEL_PRED_X[k] = G.VEL_X[k] + (3.0 * fx - px) * h / m;
            G.VEL_PRED_Y[k] = G.VEL_Y[k] + (3.0 * fy - py) * h / m;
            G.VEL_PRED_Z[k] = G.VEL_Z[k] + (3.0 * fz - pz) * h / m;
        }
    }
}

void BEEMAN_NEW_FORCES() {
    RETURN_INTO_BOX();
    GLOBAL_FORCES();
    if (!G.FULLY_PERIODIC) ADD_WALL_FORCES();
}

void KEEP_BARE_FORCES() {
    const size_t end = static_cast<size_t>(G.N_PARTICLES) + 1;
    G.BARE_FORCE_X.assign(G.FORCE_X.begin(), G.FORCE_X.begin() + static_cast<long>(end));
    G.BARE_FORCE_Y.assign(G.FORCE_Y.begin(), G.FORCE_Y.begin() + static_cast<long>(end));
    G.BARE_FORCE_Z.assign(G.FORCE_Z.begin(), G.FORCE_Z.begin() + static_cast<long>(end));
}

namespace {

// Weights of F(t + dt), F(t) and F(t - dt) in the velocity update: Beeman's,
// or the trapezoid of velocity Verlet in the first step, which has no F(t - dt).
struct VelocityWeights {
    double next, now, before;
};

VelocityWeights velocityWeights() {
    return G.BEEMAN_FIRST_STEP ? VelocityWeights{3.0, 3.0, 0.0} : VelocityWeights{2.0, 5.0, -1.0};
}

}  // namespace

void BEEMAN_CORRECT(const TypeValues& alpha) {
    const double c = G.TIME_STEP / 6.0;
    const VelocityWeights w = velocityWeights();
    const int n = G.N_PARTICLES;
    const bool held = ANY_HELD_PARTICLE();
    for (int i = 1; i <= n; ++i) {
        const size_t k = static_cast<size_t>(i);
        // No friction acts on a particle whose motion is prescribed.
        if (held && (IS_FIXED(k) || IS_PISTON(k))) continue;
        const double m = PARTICLE_MASS(k);
        const double a = alpha[static_cast<size_t>(G.PARTICLE_TYPE[k])];
        const double fx = G.BARE_FORCE_X[k] - m * a * G.VEL_PRED_X[k];
        const double fy = G.BARE_FORCE_Y[k] - m * a * G.VEL_PRED_Y[k];
        const double fz = G.BARE_FORCE_Z[k] - m * a * G.VEL_PRED_Z[k];
        G.FORCE_X[k] = fx;
        G.FORCE_Y[k] = fy;
        G.FORCE_Z[k] = fz;
        G.VEL_PRED_X[k] = G.VEL_X[k] + (w.next * fx + w.now * G.FORCE_CUR_X[k] + w.before * G.FORCE_PREV_X[k]) * c / m;
        G.VEL_PRED_Y[k] = G.VEL_Y[k] + (w.next * fy + w.now * G.FORCE_CUR_Y[k] + w.before * G.FORCE_PREV_Y[k]) * c / m;
        G.VEL_PRED_Z[k] = G.VEL_Z[k] + (w.next * fz + w.now * G.FORCE_CUR_Z[k] + w.before * G.FORCE_PREV_Z[k]) * c / m;
    }
}

void BEEMAN_VELOCITIES() {
    const double c = G.TIME_STEP / 6.0;
    const VelocityWeights w = velocityWeights();
    const int n = G.N_PARTICLES;
    const bool held = ANY_HELD_PARTICLE();
    const double tEnd = G.SIM_TIME + G.TIME_STEP;
    for (int i = 1; i <= n; ++i) {
        const size_t k = static_cast<size_t>(i);
        if (!(held && HOLD_VELOCITY(k, tEnd))) {
            const double m = PARTICLE_MASS(k);
            G.VEL_X[k] += (w.next * G.FORCE_X[k] + w.now * G.FORCE_CUR_X[k] + w.before * G.FORCE_PREV_X[k]) * c / m;
            G.VEL_Y[k] += (w.next * G.FORCE_Y[k] + w.now * G.FORCE_CUR_Y[k] + w.before * G.FORCE_PREV_Y[k]) * c / m;
            G.VEL_Z[k] += (w.next * G.FORCE_Z[k] + w.now * G.FORCE_CUR_Z[k] + w.before * G.FORCE_PREV_Z[k]) * c / m;
        }
        G.FORCE_PREV_X[k] = G.FORCE_CUR_X[k];
        G.FORCE_PREV_Y[k] = G.FORCE_CUR_Y[k];
        G.FORCE_PREV_Z[k] = G.FORCE_CUR_Z[k];
    }
    G.BEEMAN_FIRST_STEP = false;
}

void BEEMAN_RESTART_HISTORY() {
    G.FORCE_PREV_X = G.FORCE_X;
    G.FORCE_PREV_Y = G.FORCE_Y;
    G.FORCE_PREV_Z = G.FORCE_Z;
    G.BEEMAN_FIRST_STEP = true;
}

void DROP_FORCE_HISTORY() { G.HISTORY_OWNER = 0; }

void DROP_INTEGRATOR_HISTORY() {
    DROP_FORCE_HISTORY();
    // The cell integrators keep the scaled positions of the step before,
    // from which their next step takes the particles' velocities: after a
    // move they would turn the move into a velocity.
    G.PR_LAST_N = -1;
    G.NPT_LAST_N = -1;
}

void BEEMAN_STEP(bool predictVelocity, void (*corrector)()) {
    // (The report follows the step, with the step number it leaves.)
    const bool reportDue = REPORT_DUE(G.ISTEP + 1);
    BEEMAN_PREDICT(predictVelocity);
    // The per-volume stress pass overwrites the force arrays, so it runs
    // while they hold nothing that is still needed: F(t) is in FORCE_CUR now.
    if (reportDue) STRESS_IN_VOLUMES();
    BEEMAN_NEW_FORCES();
    if (corrector) corrector();
    BEEMAN_VELOCITIES();
    CLAMP_PRESS_OF_STEP();
}

void FRICTION_PASSES(void (*coefficients)(TypeValues&, const TypeCounts&), TypeValues& alpha,
                     const TypeCounts& counts) {
    // The friction at t + dt depends on the velocity it damps: three passes
    // refine the predicted velocity.
    KEEP_BARE_FORCES();
    for (int pass = 0; pass < 3; ++pass) {
        coefficients(alpha, counts);
        BEEMAN_CORRECT(alpha);
    }
}

// ---------------------------------------------------------------------------
// The "beeman" integrator.

void CALC_ALPHAV(TypeValues& rate, const TypeCounts& counts) {
    rate.fill(0.0);
    TEMP_VOL_TYP(0, 0);  // every type's temperature, into TEMP_BY_TYPE
    const double tau2 = G.TEMP_CLAMP_TAU * G.TEMP_CLAMP_TAU;
    for (int t = 1; t <= G.N_TYPES && t <= MAX_TYPES; ++t) {
        const size_t k = static_cast<size_t>(t);
        const double T = G.TEMP_BY_TYPE[k];
        // A type without particles, or at rest, has no temperature a
        // friction could bring to the target.
        if (counts[k] > 0 && T > 0.0) rate[k] = (T / G.TEMP_CLAMP_T - 1.0) / tau2;
    }
}

void REFUSE_SHORT_NOSE_HOOVER_TAU() {
    REQUIRE_TEMP_CLAMP_TAU();
    if (!(G.TEMP_CLAMP_T > 0.0))
        ERR_MSG("ERROR in CLAMP_TEMP: the Nose-Hoover thermostat of integrator beeman needs a target temperature "
                "above 0 K (clamp temp T tau)");
    const double least = std::sqrt(2.0) * G.TIME_STEP;
    if (G.TEMP_CLAMP_TAU < least) {
        char text[360];
        std::snprintf(text, sizeof text,
                      "ERROR in CLAMP_TEMP: the relaxation time %g of clamp temp T tau is too short for integrator "
                      "beeman: its Nose-Hoover thermostat oscillates with a period down to 2 pi tau / sqrt(2), which "
                      "must span 2 pi time steps of %g; tau must be at least %g",
                      G.TEMP_CLAMP_TAU, G.TIME_STEP, least);
        ERR_MSG(text);
    }
}

namespace {

// Half a step of the thermostat: the friction coefficient of each type moves
// a quarter step at the present temperature, the velocities of the type are
// scaled by exp(-zeta dt / 2), and zeta moves another quarter step at the
// temperature they then have. The scaling is exact for any zeta, so the step
// follows the thermostat while its oscillation spans several steps.
void thermostatHalfStep() {
    const double quarter = G.TIME_STEP / 4.0;
    TypeValues rate{};
    CALC_ALPHAV(rate, G.BEEMAN_TYPE_COUNT);
    for (size_t t = 1; t <= MAX_TYPES; ++t) G.BEEMAN_ZETA[t] += quarter * rate[t];
    TypeValues scale{};
    for (size_t t = 1; t <= MAX_TYPES; ++t) scale[t] = std::exp(-G.BEEMAN_ZETA[t] * G.TIME_STEP / 2.0);
    const bool held = ANY_HELD_PARTICLE();
    for (int i = 1; i <= G.N_PARTICLES; ++i) {
        const size_t k = static_cast<size_t>(i);
        // No friction acts on a particle whose motion is prescribed.
        if (held && (IS_FIXED(k) || IS_PISTON(k))) continue;
        const double s = scale[static_cast<size_t>(G.PARTICLE_TYPE[k])];
        G.VEL_X[k] *= s;
        G.VEL_Y[k] *= s;
        G.VEL_Z[k] *= s;
    }
    CALC_ALPHAV(rate, G.BEEMAN_TYPE_COUNT);
    for (size_t t = 1; t <= MAX_TYPES; ++t) G.BEEMAN_ZETA[t] += quarter * rate[t];
}

}  // namespace

void BEEMAN_INTEGRATOR() {
    const bool thermostat = G.TEMP_CLAMP_ON;
    if (thermostat) REFUSE_SHORT_NOSE_HOOVER_TAU();
    // The counts are taken whether or not the clamp is on yet, so that a
    // clamp given between two runs finds them.
    if (BEEMAN_START(1, G.BEEMAN_TYPE_COUNT)) {
        G.BEEMAN_ZETA.fill(0.0);
        G.BEEMAN_RATE_NEXT.fill(0.0);
        G.BEEMAN_RATE.fill(0.0);
        G.BEEMAN_RATE_PREV.fill(0.0);
    }
    // The thermostat's halves enclose the plain Beeman step (a symmetric
    // splitting, as Nose-Hoover dynamics are usually integrated).
    if (thermostat) thermostatHalfStep();
    BEEMAN_STEP(false, nullptr);
    if (thermostat) thermostatHalfStep();
}

}  // namespace zuro
