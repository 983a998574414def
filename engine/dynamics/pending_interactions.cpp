// TEMPORARY stand-ins (see pending_interactions.h): no interactions at all,
// free particles, no walls.
#include "dynamics/pending_interactions.h"

#include <cmath>

#include "command/err_msg.h"
#include "command/globals.h"

namespace zuro {

// Overwrites rather than adds, so forces left from an earlier step vanish; it covers all
// particles, not just LOCAL_FIRST..LOCAL_LAST.
void GLOBAL_FORCES() {
    for (int i = 1; i <= G.N_PARTICLES; ++i) {
        const size_t k = static_cast<size_t>(i);
        G.FORCE_X[k] = G.FORCE_Y[k] = G.FORCE_Z[k] = 0.0;
    }
}

double EPOT() { return 0.0; }
double EWALL() { return 0.0; }

// Kinetic energy per particle: the sum runs over the local range but is divided by the full count,
// so N_PARTICLES must not be zero. Masses 1 and 1 with speeds 1 and 3 give 10 / 4 = 2.5.
double EKIN() {
    double sum = 0.0;
    for (int i = G.LOCAL_FIRST; i <= G.LOCAL_LAST; ++i) {
        const size_t k = static_cast<size_t>(i);
        sum += G.TYPE_MASS[static_cast<size_t>(G.PARTICLE_TYPE[k])] *
               (G.VEL_X[k] * G.VEL_X[k] + G.VEL_Y[k] * G.VEL_Y[k] + G.VEL_Z[k] * G.VEL_Z[k]);
    }
    return sum / (2.0 * G.N_PARTICLES);
}

// Mass-weighted mean velocity. Group 0 takes the local particles and type 0 accepts every type; a
// selection without mass yields zero instead of a division by zero.
void AVER_VEL_COM(double& vx, double& vy, double& vz, int group, int type) {
    double m = 0.0, px = 0.0, py = 0.0, pz = 0.0;
    auto add = [&](int i) {
        const size_t k = static_cast<size_t>(i);
        if (type != 0 && G.PARTICLE_TYPE[k] != type) return;
        const double mi = G.TYPE_MASS[static_cast<size_t>(G.PARTICLE_TYPE[k])];
        m += mi;
        px += mi * G.VEL_X[k];
        py += mi * G.VEL_Y[k];
        pz += mi * G.VEL_Z[k];
    };
    if (group == 0) {
        for (int i = G.LOCAL_FIRST; i <= G.LOCAL_LAST; ++i) add(i);
    } else {
        // Members of all volumes lie packed one after another from index 1. With counts 3 and 2
        // before it, volume 3 starts at 1 + 3 + 2 = 6.
        int first = 1;
        for (int v = 1; v < group; ++v) first += G.VOL_COUNT[static_cast<size_t>(v)];
        for (int j = 0; j < G.VOL_COUNT[static_cast<size_t>(group)]; ++j) add(G.VOL_MEMBERS[static_cast<size_t>(first + j)]);
    }
    vx = m > 0.0 ? px / m : 0.0;
    vy = m > 0.0 ? py / m : 0.0;
    vz = m > 0.0 ? pz / m : 0.0;
}

// Tests step - 1, so period 10 is due at steps 11 and 21. Step 1 counts as 1, not 0, and is due
// only when |period| is 1; period 0 is never due.
bool MYMOD(int step, int period) {
    if (period == 0) return false;
    int k = step - 1;
    if (k == 0) k = 1;
    return k % period == 0;
}

double VOL2() { return G.BOX_LX * G.BOX_LY * G.BOX_LZ; }
void SILSTEN() {}
void RETURNINBOX2() {}
void CHECKBOXSIZE() {}

namespace {
// Seeds both bounds from particle 1, whose coordinates start at index 3, so that slot must exist.
void extent(int axis, double& lo, double& hi, double& ext) {
    lo = hi = G.POSITIONS[3 + static_cast<size_t>(axis)];
    for (int i = 1; i <= G.N_PARTICLES; ++i) {
        const double c = G.POSITIONS[3 * static_cast<size_t>(i) + static_cast<size_t>(axis)];
        lo = std::min(lo, c);
        hi = std::max(hi, c);
    }
    ext = std::fabs(hi - lo);
}
}  // namespace

void SRX13(double& lo, double& hi, double& ext) { extent(0, lo, hi, ext); }
void SRY42(double& lo, double& hi, double& ext) { extent(1, lo, hi, ext); }
void SRZ56(double& lo, double& hi, double& ext) { extent(2, lo, hi, ext); }
void INITPOTEN(int, int, int) {}
void FORM_DUDR_TABLE(int) {}
void EWALD_SETUP() { ERR_MSG("ewald: not available in this build"); }

}  // namespace zuro
