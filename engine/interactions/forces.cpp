#include "interactions/forces.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <string>
#include <vector>

#include "core/err_msg.h"
#include "core/globals.h"
#include "core/particles.h"
#include "core/threads.h"
#include "interactions/ewald_images.h"
#include "interactions/force_routines.h"
#include "interactions/neighbour_list.h"
#include "interactions/pair_list_kernels.h"
#include "interactions/pair_loop.h"
#include "interactions/pair_model.h"
#include "interactions/periodic_pairs.h"
#include "interactions/potential_kinds.h"
#include "interactions/report_periods.h"

namespace zuro {

namespace {

// Handed in when the program starts (SET_CHARGE_EQUILIBRATION).
void (*chargeEquilibration)() = nullptr;

// The whole-system loop over all pairs i < j: the reference of the pair
// loops without a list.
template <int FORM, bool AXES>
void allPairs(const PairModel& m, bool stress) {
    const int n = G.N_PARTICLES;
    const double* pos = G.POSITIONS.data();
    const int8_t* type = G.PARTICLE_TYPE.data();
    double* fx = G.FORCE_X.data();
    double* fy = G.FORCE_Y.data();
    double* fz = G.FORCE_Z.data();
    const MinimumImage cell = m.cell;
    Virial w;
    w.load();
    for (int i = 1; i < n; ++i) {
        const double xi = pos[3 * i], yi = pos[3 * i + 1], zi = pos[3 * i + 2];
        double fxi = fx[i], fyi = fy[i], fzi = fz[i];
        for (int j = i + 1; j <= n; ++j) {
            double dx = pos[3 * j] - xi, dy = pos[3 * j + 1] - yi, dz = pos[3 * j + 2] - zi;
            if (cell.any) {
                if constexpr (AXES) cell.applyAxisAligned(dx, dy, dz);
                else cell.apply(dx, dy, dz);
            }
            const double r2 = dx * dx + dy * dy + dz * dz;
            pairForceTerms<FORM>(m, type, i, j, r2, [&](double c, bool inVirial) {
                fxi += c * dx, fyi += c * dy, fzi += c * dz;
                fx[j] -= c * dx, fy[j] -= c * dy, fz[j] -= c * dz;
                if (stress && inVirial) w.subtract(c, dx, dy, dz);
            });
        }
        fx[i] = fxi, fy[i] = fyi, fz[i] = fzi;
    }
    if (stress) w.store();
}

void addDrivingForces() {
    auto& pairs = G.FORCE_ATOM_PAIRS;
    if (pairs.count < 1) return;
    G.FORCE_DRIVE = std::cos(pairs.omega * G.SIM_TIME);
    const int count = std::min(pairs.count, 10);
    for (int k = 1; k <= count; ++k) {
        const int i = pairs.first[static_cast<size_t>(k)];
        const int j = pairs.second[static_cast<size_t>(k)];
        if (i < 1 || i > G.N_PARTICLES || j < 1 || j > G.N_PARTICLES)
            ERR_MSG("Error in force_atom: particle index out of range");
        const double ex = POS_X(j) - POS_X(i), ey = POS_Y(j) - POS_Y(i), ez = POS_Z(j) - POS_Z(i);
        const double len = std::sqrt(ex * ex + ey * ey + ez * ez);
        // Two particles at one place give no direction to drive along.
        if (len == 0.0) continue;
        const double f = pairs.F0 * G.FORCE_DRIVE / len;
        G.FORCE_X[static_cast<size_t>(i)] += f * ex;
        G.FORCE_Y[static_cast<size_t>(i)] += f * ey;
        G.FORCE_Z[static_cast<size_t>(i)] += f * ez;
    }
}

}  // namespace

void CHECK_VOLUME_MEMBERS(int v) {
    if (v < 1 || v > MAX_VOLUMES) ERR_MSG("Error in forces: invalid volume number " + std::to_string(v));
    const int count = G.VOL_COUNT[static_cast<size_t>(v)];
    const int first = GET_OFFSET(v);
    if (count < 0 || static_cast<size_t>(first + count) > G.VOL_MEMBERS.size())
        ERR_MSG("Error in forces: the members of volume " + std::to_string(v) + " are not stored");
    for (int k = 0; k < count; ++k) {
        const int i = G.VOL_MEMBERS[static_cast<size_t>(first + k)];
        if (i < 1 || i > G.N_PARTICLES)
            ERR_MSG("Error in forces: volume " + std::to_string(v) + " names a particle that does not exist");
    }
}

namespace {

// Every particle's force set to zero; the threads clear the particles part
// by part (a large system's parts those the force loop works on next), the
// rest on the calling thread. Places beyond the last particle are not
// cleared: nothing writes there, and a place a new particle takes is cleared
// when it is added (a small job's arrays have room for thousands more).
void clearForces() {
    std::vector<double>* components[3] = {&G.FORCE_X, &G.FORCE_Y, &G.FORCE_Z};
    const int n = G.N_PARTICLES;
    const bool sized = n >= 1 && G.FORCE_X.size() > static_cast<size_t>(n) && G.FORCE_Y.size() == G.FORCE_X.size() &&
                       G.FORCE_Z.size() == G.FORCE_X.size();
    const Parts parts = PARTICLE_PARTS(1, sized ? n : 0);
    const bool cleared = G.FORCES_CLEARED;
    G.FORCES_CLEARED = false;
    if (!sized) {
        for (auto* f : components) std::fill(f->begin(), f->end(), 0.0);
        return;
    }
    if (parts.count <= 1 && !cleared) {
        for (auto* f : components) std::fill(f->begin(), f->begin() + n + 1, 0.0);
        return;
    }
    if (!cleared)
        FOR_PARTS(parts, [&](int t) {
            const size_t first = static_cast<size_t>(parts.begin(t)), end = static_cast<size_t>(parts.end(t)) + 1;
            for (auto* f : components) std::fill(f->data() + first, f->data() + end, 0.0);
        });
    for (auto* f : components) (*f)[0] = 0.0;
}

}  // namespace

void GLOBAL_FORCES() {
    clearForces();
    if (STRESS_DUE())
        for (auto& component : G.STRESS_SUM) component[0] = 0.0;
    if (G.STRESS_MAP && PERIOD_DUE(G.ISTEP, G.SAVE_PERIOD))
        for (auto& component : G.PARTICLE_STRESS) std::fill(component.begin(), component.end(), 0.0);
    CALC_FORCES_DIRECT(0);
    STRESS_FROM_VIRIAL(0);
    addDrivingForces();
}

void STRESS_FROM_VIRIAL(int e) {
    for (auto& component : G.STRESS_SUM) component[static_cast<size_t>(e)] = -component[static_cast<size_t>(e)];
}

void CALC_FORCES_DIRECT(int v) {
    if (G.NUMERIC_FORCES) {
        NUMERIC_FORCES_FROM_ENERGY();
        return;
    }
    CURRENT_POTENTIAL_KIND().forces(v);
}

void PAIR_KIND_FORCES(int v) {
    if (G.EWALD_ON && v != 0) ERR_MSG("stresses in volume for ewald sum not calulated");
    // The volumes' stress comes with the whole system's pass.
    if (v != 0) return;
    if (G.LIST_ON) {
        if (G.EWALD_ON) ERR_MSG("Neighbour list is not valid for EwaldSum");
        G.LINK_COUNT = 0;
        REFUSE_LIST_COULOMB();
        PAIR_FORCES_LIST(STRESS_DUE(), G.STRESS_MAP && PERIOD_DUE(G.ISTEP, G.SAVE_PERIOD));
    } else {
        PAIR_FORCES_NOLIST(0);
    }
    if (VOLUME_STRESS_DUE()) PAIR_VOLUME_VIRIALS();
}

// The pair kinds' stress of the analysis volumes, from the positions and
// pairs of the whole-system pass just made: every particle takes half the
// virial of each pair it is in, whoever its partner (minimum image), and a
// volume sums its members' shares (LAMMPS's compute stress/atom). A volume
// that holds every particle so has the whole system's sums; volumes may
// share particles.
void PAIR_VOLUME_VIRIALS() {
    if (G.EWALD_ON) ERR_MSG("stresses in volume for ewald sum not calulated");
    for (int v = 1; v <= G.N_VOLUMES; ++v) CHECK_VOLUME_MEMBERS(v);
    const int n = G.N_PARTICLES;
    const PairModel m = PairModel::fromState(false);
    const int8_t* type = G.PARTICLE_TYPE.data();
    const double* pos = G.POSITIONS.data();
    std::vector<std::array<double, 6>> share(static_cast<size_t>(n) + 1);
    auto pair = [&](int i, int j) {
        double dx = pos[3 * j] - pos[3 * i], dy = pos[3 * j + 1] - pos[3 * i + 1], dz = pos[3 * j + 2] - pos[3 * i + 2];
        if (m.cell.any) m.cell.apply(dx, dy, dz);
        const double r2 = dx * dx + dy * dy + dz * dz;
        pairForceTerms<FORM_INVALID>(m, type, i, j, r2, [&](double c, bool inVirial) {
            if (!inVirial) return;
            const double h = 0.5 * c;
            const double w[6] = {h * dx * dx, h * dy * dy, h * dz * dz, h * dx * dy, h * dy * dz, h * dz * dx};
            for (size_t k = 0; k < 6; ++k) {
                share[static_cast<size_t>(i)][k] += w[k];
                share[static_cast<size_t>(j)][k] += w[k];
            }
        });
    };
    if (G.LIST_ON) {
        // The list the pass has just checked holds every pair i < j in the
        // row of i.
        const int* list = G.NEIGHBOUR_LIST.get();
        for (int i = 1; i <= n; ++i)
            for (int e = G.LIST_START[static_cast<size_t>(i)]; e < G.LIST_START[static_cast<size_t>(i) + 1]; ++e)
                if (list[e] > i) pair(i, list[e]);
    } else {
        for (int i = 1; i < n; ++i)
            for (int j = i + 1; j <= n; ++j) pair(i, j);
    }
    // The sums as STRESS_FROM_VIRIAL leaves those of the whole system.
    for (int v = 1; v <= G.N_VOLUMES; ++v) {
        std::array<double, 6> sum{};
        const int first = GET_OFFSET(v);
        for (int k = 0; k < G.VOL_COUNT[static_cast<size_t>(v)]; ++k) {
            const auto& w = share[static_cast<size_t>(G.VOL_MEMBERS[static_cast<size_t>(first + k)])];
            for (size_t c = 0; c < 6; ++c) sum[c] += w[c];
        }
        for (size_t c = 0; c < 6; ++c) G.STRESS_SUM[c][static_cast<size_t>(v)] = sum[c];
    }
}

void ALL_PAIR_FORCES(const PairModel& m, bool stress) {
    withCommonForm(m.commonForm, [&]<int FORM>() {
        if (m.cell.axisAligned) allPairs<FORM, true>(m, stress);
        else allPairs<FORM, false>(m, stress);
    });
}

void SET_CHARGE_EQUILIBRATION(void (*routine)()) { chargeEquilibration = routine; }

void PAIR_FORCES_NOLIST(int v) {
    const bool stress = STRESS_DUE();
    if (G.QEQ_ON && (PERIOD_DUE(G.ISTEP, G.QEQ_PERIOD) || G.ISTEP == 1)) chargeEquilibration();
    if (G.EWALD_ON && G.CLAMP_MODE && !G.FRESH_START) EWALD_SETUP();
    if (G.EWALD_ON) SIN_COS_SUM();
    if (G.EWALD_ON || G.DIRECT_COULOMB) G.COULOMB_RC_SQ = G.EWALD_RCUT * G.EWALD_RCUT;

    if (v != 0) return;
    const PairModel m = PairModel::fromState(true);
    if (!PERIODIC_PAIR_FORCES(m, stress)) ALL_PAIR_FORCES(m, stress);
    if (m.ewaldImages) EWALD_REAL_IMAGE_FORCES(m, stress);
    if (G.EWALD_ON) {
        FOURIER_FORCES();
        if (stress) FOURIER_STRESS();
    }
}

}  // namespace zuro
