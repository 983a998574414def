/*
 * Reduces the particle state in G to scalars: potential, wall and kinetic energy per particle,
 * mean squared speed, centre-of-mass velocity and box volume. EPOT hands over to the potential
 * kind in use; for pair potentials PAIR_KIND_ENERGY takes a kept sum, the neighbour list or all
 * pairs, then adds the Fourier and embedding parts. PARTICLE_PAIR_ENERGY gives one particle's
 * share, which can stand in for a full sum when ENERGY_IS_PAIR_SUM holds. Particles are numbered
 * from 1.
 */
#include "interactions/energy.h"

#include <algorithm>
#include <cmath>

#include "core/globals.h"
#include "core/particles.h"
#include "interactions/eam.h"
#include "interactions/ewald_images.h"
#include "interactions/force_routines.h"
#include "interactions/pair_list_kernels.h"
#include "interactions/pair_loop.h"
#include "interactions/pair_model.h"
#include "interactions/periodic_pairs.h"
#include "interactions/potential_kinds.h"
#include "interactions/walls.h"

namespace zuro {

namespace {

// The all-pairs pair and Coulomb energy (not divided by N).
double pairEnergySum() {
    const PairModel m = PairModel::fromState(true);
    double sum = 0.0;
    // On true, sum already holds the whole result and the loop below must not add to it.
    if (PERIODIC_PAIR_ENERGY(m, sum)) return sum;
    // Assigns rather than adds, so it has to come before the loop.
    if (m.ewaldImages) sum = EWALD_REAL_IMAGE_ENERGY(m);
    const int n = G.N_PARTICLES;
    const double* pos = G.POSITIONS.data();
    const int8_t* type = G.PARTICLE_TYPE.data();
    for (int i = 1; i < n; ++i) {
        const double xi = pos[3 * i], yi = pos[3 * i + 1], zi = pos[3 * i + 2];
        for (int j = i + 1; j <= n; ++j) {
            double dx = pos[3 * j] - xi, dy = pos[3 * j + 1] - yi, dz = pos[3 * j + 2] - zi;
            if (m.cell.any) m.cell.apply(dx, dy, dz);
            addPairEnergy(m, type, i, j, dx * dx + dy * dy + dz * dz, sum);
        }
    }
    return sum;
}

}  // namespace

double EPOT() { return CURRENT_POTENTIAL_KIND().energy(); }

double PAIR_KIND_ENERGY() {
    const int n = G.N_PARTICLES;
    if (n < 1) return 0.0;
    // Refreshed on every call, before a pair path runs; direct Coulomb takes its cut-off from
    // EWALD_RCUT too.
    if (G.EWALD_ON || G.DIRECT_COULOMB) G.COULOMB_RC_SQ = G.EWALD_RCUT * G.EWALD_RCUT;
    double sum = 0.0;
    // A report right after an embedded-atom force evaluation takes the pair
    // energy its force pass summed.
    if (!(G.EAM_ON && EAM_KEPT_PAIR_ENERGY(sum))) sum = G.LIST_ON ? EPOT_PAIR_LIST() : pairEnergySum();
    // Reads the structure factors as SIN_COS_SUM last left them, so they must belong to the
    // current positions. The result is a total, hence added before the division by n.
    if (G.EWALD_ON) sum += FOURIER_ENERGY();
    double e = sum / n;
    // Receives the value already divided by n, unlike the Fourier part.
    if (G.EAM_ON) EAM_POT(e);
    return e;
}

double EWALL() {
    const int n = G.N_PARTICLES;
    if (n < 1) return 0.0;
    // A box length of exactly 0 marks an axis without periodicity; only such axes have walls here.
    const bool open[3] = {G.BOX_LX == 0.0, G.BOX_LY == 0.0, G.BOX_LZ == 0.0};
    if (!open[0] && !open[1] && !open[2]) return 0.0;
    // Wall numbers by axis: x lies between walls 1 and 3, y between 4 and 2, z between 5 and 6.
    const int lower[3] = {1, 4, 5}, upper[3] = {3, 2, 6};
    double sum = 0.0;
    for (int i = 1; i <= n; ++i) {
        const double r[3] = {POS_X(i), POS_Y(i), POS_Z(i)};
        for (int axis = 0; axis < 3; ++axis) {
            if (!open[axis]) continue;
            // Signed distances, positive inside the box, as the forces use them.
            const double dl = r[axis] - G.WALL_POS[static_cast<size_t>(lower[axis])];
            const double du = G.WALL_POS[static_cast<size_t>(upper[axis])] - r[axis];
            // A particle beyond the wall has a negative distance, passes this test and still
            // contributes. In a narrow box both walls can count for one particle.
            if (dl <= G.WALL_CUTOFF) sum += WALL_ENERGY(dl);
            if (du <= G.WALL_CUTOFF) sum += WALL_ENERGY(du);
        }
    }
    return sum / n;
}

double EKIN() {
    const int n = G.N_PARTICLES;
    if (n < 1) return 0.0;
    double sum = 0.0;
    for (int i = 1; i <= G.N_PARTICLES; ++i) {
        const size_t k = static_cast<size_t>(i);
        const double m = G.TYPE_MASS[static_cast<size_t>(G.PARTICLE_TYPE[k])];
        sum += m * (G.VEL_X[k] * G.VEL_X[k] + G.VEL_Y[k] * G.VEL_Y[k] + G.VEL_Z[k] * G.VEL_Z[k]);
    }
    // The half of m v^2 / 2 is applied here: masses 1 and 1 with speeds 1 and 3 give 10 / 4 = 2.5.
    return sum / (2.0 * n);
}

// Type 0 takes every particle; the mean is not weighted by mass.
double VSQ(int t) {
    if (t > G.N_TYPES) return 0.0;
    double sum = 0.0;
    int count = 0;
    for (int i = 1; i <= G.N_PARTICLES; ++i) {
        const size_t k = static_cast<size_t>(i);
        if (t != 0 && G.PARTICLE_TYPE[k] != t) continue;
        sum += G.VEL_X[k] * G.VEL_X[k] + G.VEL_Y[k] * G.VEL_Y[k] + G.VEL_Z[k] * G.VEL_Z[k];
        ++count;
    }
    // No particle of the type: no motion to average.
    return count > 0 ? sum / count : 0.0;
}

// Averages over volume v (0 for all particles) and type t (0 for all types), weighted by mass:
// masses 1 and 3 with x velocities 4 and 0 give vx = 4 / 4 = 1. Results leave through the
// references; the return value is 0 on both paths.
double AVER_VEL_COM(double& vx, double& vy, double& vz, int v, int t) {
    double mass = 0.0, px = 0.0, py = 0.0, pz = 0.0;
    auto add = [&](int i) {
        const size_t k = static_cast<size_t>(i);
        const int type = G.PARTICLE_TYPE[k];
        if (t != 0 && type != t) return;
        const double m = G.TYPE_MASS[static_cast<size_t>(type)];
        mass += m;
        px += m * G.VEL_X[k];
        py += m * G.VEL_Y[k];
        pz += m * G.VEL_Z[k];
    };
    if (v == 0) {
        for (int i = 1; i <= G.N_PARTICLES; ++i) add(i);
    } else {
        const int first = GET_OFFSET(v);
        const int count = G.VOL_COUNT[static_cast<size_t>(v)];
        for (int k = 0; k < count; ++k) {
            const int i = G.VOL_MEMBERS[static_cast<size_t>(first + k)];
            // Entries outside 1..N_PARTICLES are skipped, since add indexes the particle arrays
            // with them.
            if (i >= 1 && i <= G.N_PARTICLES) add(i);
        }
    }
    // An empty (or massless) set has no motion of its centre.
    if (mass == 0.0) {
        vx = vy = vz = 0.0;
        return 0.0;
    }
    vx = px / mass;
    vy = py / mass;
    vz = pz / mass;
    return 0.0;
}

double BOX_VOLUME() {
    if (G.FULLY_PERIODIC) {
        const auto& a = G.CELL_A;
        const auto& b = G.CELL_B;
        const auto& c = G.CELL_C;
        // The triple product a . (b x c) accounts for a skewed cell; its sign follows the
        // handedness of the vectors.
        const double triple = a[0] * (b[1] * c[2] - b[2] * c[1]) + a[1] * (b[2] * c[0] - b[0] * c[2]) +
                              a[2] * (b[0] * c[1] - b[1] * c[0]);
        return G.BOX_LX * G.BOX_LY * G.BOX_LZ * triple;
    }
    const double box[3] = {G.BOX_LX, G.BOX_LY, G.BOX_LZ};
    double v = 1.0;
    // An open axis has length 0 and would make the volume vanish, so its BOX_EDGE entry stands in:
    // lengths 10, 0, 10 with an edge of 4 give 400.
    for (int k = 0; k < 3; ++k) v *= box[k] != 0.0 ? box[k] : G.BOX_EDGE[static_cast<size_t>(k)];
    return v;
}

// Embedding energies depend on a summed density and the Ewald reciprocal part on squared sums over
// all charges, so neither splits into independent pairs.
bool ENERGY_IS_PAIR_SUM() { return CURRENT_POTENTIAL_KIND().pairSum && !G.EAM_ON && !G.EWALD_ON; }

// Each pair counts in full, so adding this over all particles would count every pair twice.
double PARTICLE_PAIR_ENERGY(const PairModel& m, int i, double* virial) {
    const int n = G.N_PARTICLES;
    const double* pos = G.POSITIONS.data();
    const int8_t* type = G.PARTICLE_TYPE.data();
    const double xi = pos[3 * i], yi = pos[3 * i + 1], zi = pos[3 * i + 2];
    const int ti = type[i];
    double sum = 0.0, w = 0.0;
    for (int j = 1; j <= n; ++j) {
        if (j == i) continue;
        double dx = pos[3 * j] - xi, dy = pos[3 * j + 1] - yi, dz = pos[3 * j + 2] - zi;
        if (m.cell.any) m.cell.apply(dx, dy, dz);
        const double r2 = dx * dx + dy * dy + dz * dz;
        // Coulomb and the tabulated slot have separate cut-offs; a pair may fall within either,
        // both or neither.
        if (m.coulomb && r2 <= m.coulombRc2) {
            if (r2 == 0.0) coincidentParticles(i, j);
            const double qq = m.charge[static_cast<size_t>(i)] * m.charge[static_cast<size_t>(j)];
            const double u = qq * m.coulombFactor / std::sqrt(r2);
            sum += u;
            w += u;  // r . F of a 1/r energy is the energy itself
        }
        const SlotEval& e = m.pairSlot(ti, type[j]);
        if (r2 <= e.rc2) {
            if (r2 == 0.0) coincidentParticles(i, j);
            sum += slotEnergy(e, r2);
            if (virial) {
                const double r = std::sqrt(r2);
                // r . F = -r dU/dr: for U = r^-12 this adds 12 U.
                w -= r * slotDerivative(e, r);
            }
        }
    }
    if (virial) *virial = w;
    return sum;
}

// Builds a new model on each call; loops over many particles can prepare one and call
// PARTICLE_PAIR_ENERGY.
double EPOT_I(int i) { return PARTICLE_PAIR_ENERGY(PairModel::fromState(true), i); }

}  // namespace zuro
