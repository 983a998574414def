#include "dynamics/clamp_volume.h"

#include <cmath>

#include "core/globals.h"
#include "core/particles.h"
#include "core/selection.h"

namespace zuro {

namespace {

// Lists the particles outside volume k. The members are marked in the
// selection flags, so the selection is cleared afterwards.
void listOutside(int k) {
    SELECT_NONE();
    const int first = GET_OFFSET(k);
    for (int j = 0; j < G.VOL_COUNT[static_cast<size_t>(k)]; ++j) {
        G.SELECTED[static_cast<size_t>(G.VOL_MEMBERS[static_cast<size_t>(first + j)])] = 1;
    }
    // Counted as found, so a particle listed twice in the volume can't
    // make the list longer than its room.
    G.REST_CLAMP_LIST.clear();
    for (int i = 1; i <= G.N_PARTICLES; ++i) {
        if (G.SELECTED[static_cast<size_t>(i)] == 0) G.REST_CLAMP_LIST.push_back(i);
    }
    SELECT_NONE();
    G.REST_CLAMP_LIST_VOLUME = k;
    G.REST_CLAMP_LIST_N = G.N_PARTICLES;
}

}  // namespace

double TEMP_TVOL(const std::vector<int>& list) {
    if (list.empty()) return 0.0;
    double sum = 0.0;
    for (int p : list) {
        const size_t i = static_cast<size_t>(p);
        const double m = PARTICLE_MASS(i);
        sum += m * (G.VEL_X[i] * G.VEL_X[i] + G.VEL_Y[i] * G.VEL_Y[i] + G.VEL_Z[i] * G.VEL_Z[i]);
    }
    return G.TEMP_FACTOR * sum / static_cast<double>(list.size());
}

void CLAMP_REST_TEMP() {
    const int k = G.VOLTEMP_VOLUME;
    if (k < 1 || k > G.N_VOLUMES) return;
    // Listed once; again only when the volume or the particles changed, so
    // the list never names a particle that is gone.
    if (G.REST_CLAMP_LIST_VOLUME != k || G.REST_CLAMP_LIST_N != G.N_PARTICLES) listOutside(k);
    if (G.REST_CLAMP_PERIOD == 0 || G.ISTEP % G.REST_CLAMP_PERIOD != 0) return;
    const double t = TEMP_TVOL(G.REST_CLAMP_LIST);
    if (t == 0.0) return;
    const double ratio = G.REST_TEMP / t;
    if (ratio < 0.0) return;
    const double f = std::sqrt(ratio);
    for (int p : G.REST_CLAMP_LIST) {
        const size_t i = static_cast<size_t>(p);
        G.VEL_X[i] *= f;
        G.VEL_Y[i] *= f;
        G.VEL_Z[i] *= f;
    }
}

}  // namespace zuro
