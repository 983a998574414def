#include "interactions/eam.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

#include "command/err_msg.h"
#include "command/globals.h"
#include "command/layout.h"
#include "interactions/box_geometry.h"
#include "interactions/energy.h"
#include "interactions/force_routines.h"
#include "interactions/neighbour_list.h"
#include "interactions/pair_loop.h"
#include "interactions/pair_model.h"
#include "interactions/tables.h"

namespace zuro {

namespace {

bool holdsTable(const EamTable& t) {
    const size_t n = static_cast<size_t>(std::max(t.n, 0));
    return t.n >= 2 && t.values.size() >= n && t.derivatives.size() >= n;
}

// The density and embedding tables of each type, null where the type has
// none, gathered once per evaluation.
struct EamTypes {
    const EamTable* dens[MAX_TYPES + 1] = {};
    const EamTable* embed[MAX_TYPES + 1] = {};

    static EamTypes fromState() {
        EamTypes tt;
        for (int t = 1; t <= MAX_TYPES; ++t) {
            const EamTable& d = G.eam_dens[static_cast<size_t>(t)];
            const EamTable& e = G.tot_dens[static_cast<size_t>(t)];
            if (holdsTable(d)) tt.dens[t] = &d;
            if (holdsTable(e)) tt.embed[t] = &e;
        }
        return tt;
    }
};

// The table lookups of the force loops, taking the distance itself (the
// loops have it already); same results and messages as RO_TABLE, DRODR_TABLE
// and DEDRO_TABLE.
inline double densityAt(const EamTable& d, double r) {
    if (r < d.first) ERR_MSG("Error in RO_TABLE: r < rmin");
    return tableLookup(d.values.data(), d.n, d.first, d.last, d.step, r);
}

inline double densitySlope(const EamTable* d, int t, double r) {
    if (d == nullptr) return DRODR_TABLE(r, t);  // no density table: stops there
    if (r < d->first) ERR_MSG("Error in DRODR_TABLE: r<rmin");
    return tableLookup(d->derivatives.data(), d->n, d->first, d->last, d->step, r);
}

inline double embeddingSlope(const EamTable& e, double rho) {
    if (rho < e.first) ERR_MSG("Error in DEDRO_TABLE: Rad is out or range");
    return tableLookup(e.derivatives.data(), e.n, e.first, e.last, e.step, rho);
}

// Densities from zero, over the whole array, which follows the particle count.
double* clearedDensities() {
    const size_t need = static_cast<size_t>(std::max(G.N_PARTICLES, 0)) + 1;
    if (G.EAM_RHO.size() < need) G.EAM_RHO.resize(need, 0.0);
    std::fill(G.EAM_RHO.begin(), G.EAM_RHO.end(), 0.0);
    return G.EAM_RHO.data();
}

// Minimum image of the separation when some direction is periodic.
inline void image(const MinimumImage& cell, double& dx, double& dy, double& dz) {
    if (!cell.any) return;
    if (cell.axisAligned) cell.applyAxisAligned(dx, dy, dz);
    else cell.apply(dx, dy, dz);
}

// The partners of particle i: every j > i, or the row of i in the half list.
template <bool LIST>
inline void partnerRange(int i, int n, int& first, int& end) {
    if constexpr (LIST) {
        first = G.LIST_START[static_cast<size_t>(i)];
        end = G.LIST_START[static_cast<size_t>(i) + 1];
    } else {
        first = i + 1;
        end = n + 1;
    }
}

template <bool LIST>
inline int partner(const int* list, int k) {
    if constexpr (LIST) return list[k];
    else return k;
}

// Host densities. Over all pairs a pair counts while it is closer than the
// range of the second particle's type; over the list, while it is closer
// than the larger range of the two types.
template <bool LIST>
void densities() {
    double* rho = clearedDensities();
    const int n = G.N_PARTICLES;
    const EamTypes tt = EamTypes::fromState();
    const MinimumImage cell = MinimumImage::fromState();
    const double* pos = G.POSITIONS.data();
    const int8_t* type = G.PARTICLE_TYPE.data();
    const int* list = LIST ? G.NEIGHBOUR_LIST.get() : nullptr;
    // Range of each type pair, and a bound on r^2 beyond which the rounded
    // root cannot fall below it (so most pairs need no root).
    double range[MAX_TYPES + 1][MAX_TYPES + 1] = {};
    double beyond[MAX_TYPES + 1][MAX_TYPES + 1] = {};
    for (int a = 1; a <= MAX_TYPES; ++a)
        for (int b = 1; b <= MAX_TYPES; ++b) {
            if (!tt.dens[a] || !tt.dens[b]) continue;
            range[a][b] = LIST ? std::max(tt.dens[a]->last, tt.dens[b]->last) : tt.dens[b]->last;
            beyond[a][b] = range[a][b] * range[a][b] * (1.0 + 1e-12);
        }
    for (int i = 1; i < n; ++i) {
        const int ti = type[i];
        const EamTable* di = tt.dens[ti];
        if (di == nullptr) continue;
        const double xi = pos[3 * i], yi = pos[3 * i + 1], zi = pos[3 * i + 2];
        double rhoI = rho[i];
        int first, end;
        partnerRange<LIST>(i, n, first, end);
        for (int k = first; k < end; ++k) {
            const int j = partner<LIST>(list, k);
            const int tj = type[j];
            const EamTable* dj = tt.dens[tj];
            if (dj == nullptr) continue;
            double dx = pos[3 * j] - xi, dy = pos[3 * j + 1] - yi, dz = pos[3 * j + 2] - zi;
            image(cell, dx, dy, dz);
            const double r2 = dx * dx + dy * dy + dz * dz;
            if (r2 >= beyond[ti][tj]) continue;
            const double r = std::sqrt(r2);
            if (!LIST && r < dj->first) ERR_MSG("ERROR in EAM_DENSITY: r < rmin");
            if (!(r < range[ti][tj])) continue;
            const double fromJ = densityAt(*dj, r);
            rhoI += fromJ;
            rho[j] += ti == tj ? fromJ : densityAt(*di, r);
        }
        rho[i] = rhoI;
    }
}

// Pair and embedding forces from the densities in EAM_RHO, with the virial
// of the whole system (`stress`), of the volumes (`volumeStress`) and of each
// particle (`particleStress`). Over all pairs a pair exactly at its cut-off
// is left out, over the list it counts.
template <bool LIST>
void eamForces(bool stress, bool volumeStress, bool particleStress) {
    const int n = G.N_PARTICLES;
    if (n < 2) return;
    const PairModel m = PairModel::fromState(false);
    const EamTypes tt = EamTypes::fromState();
    const double* pos = G.POSITIONS.data();
    const int8_t* type = G.PARTICLE_TYPE.data();
    const double* rho = G.EAM_RHO.data();
    double* fx = G.FORCE_X.data();
    double* fy = G.FORCE_Y.data();
    double* fz = G.FORCE_Z.data();
    const int* list = LIST ? G.NEIGHBOUR_LIST.get() : nullptr;

    // Embedding slopes F'(rho) of every particle whose type has an embedding
    // table. The last particle heads no row, so its slope is only looked up
    // (and a density below its table only stops the engine) when a pair needs it.
    std::vector<double> slope(static_cast<size_t>(n) + 1, 0.0);
    for (int i = 1; i < n; ++i)
        if (const EamTable* e = tt.embed[type[i]]) slope[static_cast<size_t>(i)] = embeddingSlope(*e, rho[i]);
    if (const EamTable* e = tt.embed[type[n]])
        slope[static_cast<size_t>(n)] =
            rho[n] < e->first ? std::numeric_limits<double>::quiet_NaN() : embeddingSlope(*e, rho[n]);

    double* ps[3] = {nullptr, nullptr, nullptr};
    if (particleStress) {
        for (auto& component : G.PARTICLE_STRESS)
            if (component.size() < static_cast<size_t>(n) + 1) component.resize(static_cast<size_t>(n) + 1, 0.0);
        for (int k = 0; k < 3; ++k) ps[k] = G.PARTICLE_STRESS[static_cast<size_t>(k)].data();
    }
    if (volumeStress && G.VOLUME_MASK.size() < static_cast<size_t>(n) + 1) volumeStress = false;
    const VolumeMaskEntry* mask = G.VOLUME_MASK.data();

    Virial w;
    w.load();
    for (int i = 1; i < n; ++i) {
        const int ti = type[i];
        const unsigned char* slotRow = m.slotOf + ti * (MAX_TYPES + 1);
        const bool embedI = tt.embed[ti] != nullptr;
        const double slopeI = slope[static_cast<size_t>(i)];
        const double xi = pos[3 * i], yi = pos[3 * i + 1], zi = pos[3 * i + 2];
        double fxi = fx[i], fyi = fy[i], fzi = fz[i];
        int first, end;
        partnerRange<LIST>(i, n, first, end);
        for (int k = first; k < end; ++k) {
            const int j = partner<LIST>(list, k);
            const int tj = type[j];
            double dx = pos[3 * j] - xi, dy = pos[3 * j + 1] - yi, dz = pos[3 * j + 2] - zi;
            image(m.cell, dx, dy, dz);
            const double r2 = dx * dx + dy * dy + dz * dz;
            const SlotEval& e = m.slot[slotRow[tj]];
            if (LIST ? !(r2 <= e.rc2) : !(r2 < e.rc2)) continue;
            if (r2 == 0.0) coincidentParticles(i, j);
            const double r = std::sqrt(r2);
            double g = slotDerivative(e, r);
            if (embedI && tt.embed[tj] != nullptr) {
                double slopeJ = slope[static_cast<size_t>(j)];
                if (std::isnan(slopeJ)) slopeJ = embeddingSlope(*tt.embed[tj], rho[j]);
                if (ti == tj) {
                    const double d = densitySlope(tt.dens[ti], ti, r);
                    g = g + slopeI * d + slopeJ * d;
                } else {
                    g = g + slopeI * densitySlope(tt.dens[tj], tj, r) + slopeJ * densitySlope(tt.dens[ti], ti, r);
                }
            }
            // With the separation taken from i to j, the force on i is c times it.
            const double c = g / r;
            fxi += c * dx, fyi += c * dy, fzi += c * dz;
            fx[j] -= c * dx, fy[j] -= c * dy, fz[j] -= c * dz;
            if (stress) w.subtract(c, dx, dy, dz);
            if (volumeStress) {
                const int v = mask[i].volume;
                if (v != 0 && v == mask[j].volume) subtractVirial(static_cast<size_t>(v), c, dx, dy, dz);
            }
            if (particleStress) {
                const double sx = c * dx * dx, sy = c * dy * dy, sz = c * dz * dz;
                ps[0][i] += sx, ps[1][i] += sy, ps[2][i] += sz;
                ps[0][j] += sx, ps[1][j] += sy, ps[2][j] += sz;
            }
        }
        fx[i] = fxi, fy[i] = fyi, fz[i] = fzi;
    }
    if (stress) w.store();
}

// Sum of the embedding energies of the particles of type t (every type for 0).
double embeddingSum(int t) {
    const int n = G.N_PARTICLES;
    const size_t need = static_cast<size_t>(std::max(n, 0)) + 1;
    if (G.EAM_RHO.size() < need) G.EAM_RHO.resize(need, 0.0);
    const EamTypes tt = EamTypes::fromState();
    double sum = 0.0;
    for (int i = 1; i <= n; ++i) {
        const int ti = G.PARTICLE_TYPE[static_cast<size_t>(i)];
        if (t != 0 && ti != t) continue;
        if (tt.embed[ti] == nullptr) continue;
        sum += E_TABLE(G.EAM_RHO[static_cast<size_t>(i)], ti);
    }
    return sum;
}

}  // namespace

void EAM_DENSITY() { densities<false>(); }

void EAM_DENSITY2() { densities<true>(); }

void EAM_FORCE() {
    const bool due = MYMOD(G.ISTEP, G.PRINT_PERIOD);
    EAM_DENSITY();
    eamForces<false>(STRESS_DUE(), G.N_VOLUMES != 0 && due, false);
}

void EAM_FORCE2() {
    const bool due = MYMOD(G.ISTEP, G.PRINT_PERIOD);
    const bool frame = MYMOD(G.ISTEP, G.SAVE_PERIOD);
    REFRESH_LIST_CUTOFF();
    CHECK_FOR_UPDATE();
    // A list built for another particle count has rows for other particles.
    if (G.LIST_BUILT_FOR != G.N_PARTICLES) G.LIST_REBUILD = true;
    if (G.LIST_REBUILD && G.N_PARTICLES > ALL_PAIRS_BUILD_LIMIT) {
        G.EAM_CELL_BUILD_COUNT += 1;
        CONSOLE_LINE(FreeLine().text("List is updating by CELL method. count=").i32(G.EAM_CELL_BUILD_COUNT));
        CELL_UPDATE_LIST();
        G.LIST_REBUILD = false;
    }
    if (G.LIST_REBUILD) UPDATENEIBLIST();
    EAM_DENSITY2();
    eamForces<true>(STRESS_DUE(), due && G.STRESS_ON && G.N_VOLUMES != 0,
                    G.STRESS_MAP && frame);
}

void EAM_POT(double& e) {
    const int n = G.N_PARTICLES;
    if (n < 1) return;
    e += embeddingSum(0) / n;
}

void EAM_POT_TYP(double& e, int t) {
    if (t < 1 || t > G.N_TYPES || t > MAX_TYPES) return;
    if (!holdsTable(G.tot_dens[static_cast<size_t>(t)])) return;
    e += embeddingSum(t);
}

void UPDATENEIBLIST() {
    G.EAM_LIST_BUILD_COUNT += 1;
    CONSOLE_LINE(FreeLine().text("List is updating. count=").i32(G.EAM_LIST_BUILD_COUNT));
    BUILD_LIST_ALL_PAIRS();
}

}  // namespace zuro
