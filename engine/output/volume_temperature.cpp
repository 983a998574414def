/*
 * Computes temperatures from velocities relative to a drift velocity, for the whole system or one
 * volume, and for one type or all. TEMP_VOL_TYP gets the drift from AVER_VEL_COM, then kineticSum
 * and temperatureOf turn the particles visited into a value. Only the call for everything (g = 0,
 * t = 0) fills the shared per-type tables.
 */
#include "output/volume_temperature.h"

#include "core/globals.h"
#include "core/particles.h"
#include "interactions/energy.h"

namespace zuro {

namespace {

struct KineticSum {
    double sum = 0.0;  // sum of m |v - drift|^2
    int count = 0;
};

// Sum over the particles `each` visits whose type is t (any type for t = 0).
template <typename Visit>
KineticSum kineticSum(int t, double cx, double cy, double cz, Visit each) {
    KineticSum k;
    each([&](int i) {
        const size_t p = static_cast<size_t>(i);
        const int type = G.PARTICLE_TYPE[p];
        if (t != 0 && type != t) return;
        const double dx = G.VEL_X[p] - cx, dy = G.VEL_Y[p] - cy, dz = G.VEL_Z[p] - cz;
        k.sum += G.TYPE_MASS[static_cast<size_t>(type)] * (dx * dx + dy * dy + dz * dz);
        ++k.count;
    });
    return k;
}

// The sum carries no factor 1/2, so TEMP_FACTOR has to account for it. An empty selection gives 0
// instead of dividing by zero.
double temperatureOf(const KineticSum& k) { return k.count > 0 ? G.TEMP_FACTOR * k.sum / k.count : 0.0; }

}  // namespace

double TEMP_VOL_TYP(int g, int t) {
    if (t > G.N_TYPES) return 0.0;
    // Calls for a single type or a volume also clear this table and do not refill it, so read it
    // before the next call.
    G.TEMP_BY_TYPE.fill(0.0);
    auto allParticles = [](auto fn) {
        for (int i = 1; i <= G.N_PARTICLES; ++i) fn(i);
    };
    double cx = 0.0, cy = 0.0, cz = 0.0;
    if (g == 0 && t == 0) {
        G.COUNT_BY_TYPE.fill(0);
        double weighted = 0.0;
        for (int s = 1; s <= G.N_TYPES; ++s) {
            // Each type loses its own drift here, whereas a volume with t = 0 has one common drift
            // removed.
            AVER_VEL_COM(cx, cy, cz, 0, s);
            const KineticSum k = kineticSum(s, cx, cy, cz, allParticles);
            G.TEMP_BY_TYPE[static_cast<size_t>(s)] = temperatureOf(k);
            G.COUNT_BY_TYPE[static_cast<size_t>(s)] = k.count;
            weighted += k.count * G.TEMP_BY_TYPE[static_cast<size_t>(s)];
        }
        // With 60 particles at 300, 40 at 200 and FIX_ATOMS_ON = 20, the result is 26000 / 80 =
        // 325.
        const int moving = G.N_PARTICLES - G.FIX_ATOMS_ON;
        return moving > 0 ? weighted / moving : 0.0;
    }
    if (g == 0) {
        AVER_VEL_COM(cx, cy, cz, 0, t);
        return temperatureOf(kineticSum(t, cx, cy, cz, allParticles));
    }
    AVER_VEL_COM(cx, cy, cz, g, t);
    const int first = GET_OFFSET(g);
    const int n = G.VOL_COUNT[static_cast<size_t>(g)];
    return temperatureOf(kineticSum(t, cx, cy, cz, [&](auto fn) {
        for (int j = 0; j < n; ++j) fn(G.VOL_MEMBERS[static_cast<size_t>(first + j)]);
    }));
}

}  // namespace zuro
