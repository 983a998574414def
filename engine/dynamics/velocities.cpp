/*
 * Draws random thermal velocities and rescales existing ones to shift the temperature of single
 * types. Uniform numbers feed the normal deviates, which feed the Maxwell velocities, so a draw
 * anywhere advances the shared generator state in G and changes what follows. Drawing fills the
 * caller's arrays, while rescaling works directly on G's velocities. Both paths set TEMP_FACTOR
 * from the current units.
 */
#include "dynamics/velocities.h"

#include <cmath>
#include <string>

#include "core/err_msg.h"
#include "core/globals.h"
#include "core/layout.h"
#include "core/particles.h"
#include "output/volume_temperature.h"

namespace zuro {

// Both states must start non-zero, since a zero state would stay zero under multiplication.
double RANF() {
    // Two multiplicative congruential generators combined (L'Ecuyer); exact in
    // 64-bit integers.
    G.RANDOM_S1 = (40014 * G.RANDOM_S1) % 2147483563;
    G.RANDOM_S2 = (40692 * G.RANDOM_S2) % 2147483399;
    int64_t z = G.RANDOM_S1 - G.RANDOM_S2;
    // Brings z into 1..2147483562, so the scaled result never reaches 0 or 1; a difference of 0
    // becomes 2147483562.
    if (z < 1) z += 2147483562;
    return static_cast<double>(z) * 4.65661305739176e-10;
}

double GAUSS() {
    // Sum of twelve uniforms, its tails corrected by an odd polynomial.
    static constexpr double A1 = static_cast<double>(3.949846f);
    static constexpr double A3 = static_cast<double>(0.25240877f);
    static constexpr double A5 = static_cast<double>(0.076542914f);
    static constexpr double A7 = static_cast<double>(0.008355968f);
    static constexpr double A9 = static_cast<double>(0.029899776f);
    double sum = 0.0;
    for (int k = 0; k < 12; ++k) sum += RANF();
    // Twelve uniforms have mean 6 and variance 1. A sum of 8 gives r = 0.5 and a deviate of about
    // 2.009; a sum of 6 gives 0.
    const double r = (sum - 6.0) * 0.25;
    const double q = r * r;
    return r * (A1 + q * (A3 + q * (A5 + q * (A7 + q * A9))));
}

// The arrays need n + 1 elements, as entry 0 is unused. Velocities are indexed by entry, but mass
// and type by particle. A type with a single entry ends at rest, because its whole velocity is
// drift.
void MAXWELL_VELOCITIES(double s, int n, std::vector<double>& vx, std::vector<double>& vy, std::vector<double>& vz,
                const std::vector<int>* particles) {
    auto particleOf = [&](int k) { return particles ? (*particles)[static_cast<size_t>(k)] : k; };
    auto massOf = [&](int k) { return PARTICLE_MASS(particleOf(k)); };
    for (int k = 1; k <= n; ++k) {
        const size_t e = static_cast<size_t>(k);
        const double root = std::sqrt(massOf(k));
        vx[e] = s * GAUSS() / root;
        vy[e] = s * GAUSS() / root;
        vz[e] = s * GAUSS() / root;
    }
    // Remove each type's own drift, so no type carries momentum.
    for (int t = 1; t <= G.N_TYPES; ++t) {
        double mass = 0.0, px = 0.0, py = 0.0, pz = 0.0;
        for (int k = 1; k <= n; ++k) {
            if (G.PARTICLE_TYPE[static_cast<size_t>(particleOf(k))] != t) continue;
            const size_t e = static_cast<size_t>(k);
            const double m = massOf(k);
            mass += m;
            px += m * vx[e];
            py += m * vy[e];
            pz += m * vz[e];
        }
        // A type without entries would otherwise divide 0 by 0.
        if (mass == 0.0) continue;
        const double ux = px / mass, uy = py / mass, uz = pz / mass;
        for (int k = 1; k <= n; ++k) {
            if (G.PARTICLE_TYPE[static_cast<size_t>(particleOf(k))] != t) continue;
            const size_t e = static_cast<size_t>(k);
            vx[e] -= ux;
            vy[e] -= uy;
            vz[e] -= uz;
        }
    }
    G.TEMP_FACTOR = G.ENERGY_UNIT / (3.0 * G.BOLTZMANN_EV);
}

// THERMAL_SPEED must be set for the wanted temperature before the call.
void VELPER(int n, std::vector<double>& vx, std::vector<double>& vy, std::vector<double>& vz,
            const std::vector<int>* particles) {
    MAXWELL_VELOCITIES(G.THERMAL_SPEED, n, vx, vy, vz, particles);
}

// N_TYPES is only raised here, so a type whose particles are gone still counts.
void PREPARE_TEMPERATURES() {
    for (int i = 1; i <= G.N_PARTICLES; ++i) {
        const int t = G.PARTICLE_TYPE[static_cast<size_t>(i)];
        if (t > G.N_TYPES) G.N_TYPES = t;
    }
    G.TEMP_FACTOR = G.ENERGY_UNIT / (3.0 * G.BOLTZMANN_EV);
}

void SCALE_VELOCITIES(int vol, double dT1, double dT2, double dT3, double dT4) {
    if (G.PARTICLE_CAPACITY == 0) ERR_MSG("ScaleVelosity: first scale must be after first run");
    if (vol > G.N_VOLUMES) ERR_MSG("ScaleVelosity: (nVol > cur_offset) ");
    if (vol < 0) ERR_MSG("ScaleVelosity: volume number must not be negative");
    // The temperatures are measured over the slice of the current particles
    // and their types, also before the first run.
    PREPARE_TEMPERATURES();
    const double dT[MAX_TYPES + 1] = {0.0, dT1, dT2, dT3, dT4};
    double factor[MAX_TYPES + 1] = {1.0, 1.0, 1.0, 1.0, 1.0};
    for (int t = 1; t <= MAX_TYPES; ++t) {
        // Skipped before measuring, so a type at rest is refused only when a change is asked of
        // it.
        if (dT[t] == 0.0) continue;
        const double T = TEMP_VOL_TYP(vol, t);
        // A type at rest can't be heated by scaling, and no temperature goes
        // below zero: both would leave infinite or undefined velocities.
        if (!(T > 0.0) || T + dT[t] < 0.0) {
            ERR_MSG("ScaleVelosity: temperature of type " + std::to_string(t) + " is" + FreeLine().f64(T).str() +
                    " K and can't change by" + FreeLine().f64(dT[t]).str() + " K");
        }
        // Temperature goes with the square of speed: from 300 K, a rise of 100 K gives sqrt(400 /
        // 300), about 1.155. A change of exactly -T gives 0 and stops the type.
        factor[t] = std::sqrt((T + dT[t]) / T);
    }
    // Runs only after every factor is known, so the temperatures are measured on unscaled
    // velocities.
    auto scale = [&](int p) {
        const size_t i = static_cast<size_t>(p);
        const double f = factor[G.PARTICLE_TYPE[i]];
        G.VEL_X[i] *= f;
        G.VEL_Y[i] *= f;
        G.VEL_Z[i] *= f;
    };
    if (vol == 0) {
        for (int i = 1; i <= G.N_PARTICLES; ++i) scale(i);
    } else {
        const int first = GET_OFFSET(vol);
        for (int j = 0; j < G.VOL_COUNT[static_cast<size_t>(vol)]; ++j) {
            // A particle listed twice in the volume would be scaled twice.
            scale(G.VOL_MEMBERS[static_cast<size_t>(first + j)]);
        }
    }
}

}  // namespace zuro
