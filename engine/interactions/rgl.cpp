// Second-moment tight-binding (RGL) forces, virial and energy of a single
// element. The parameters are those of the slot of the type pair (1, 1),
// whatever the types of the particles; the neighbours are found afresh at
// every call.

#include <cmath>
#include <vector>

#include "command/err_msg.h"
#include "command/globals.h"
#include "interactions/box_geometry.h"
#include "interactions/energy.h"
#include "interactions/force_routines.h"
#include "interactions/neighbour_list.h"
#include "interactions/pair_kinds.h"
#include "interactions/pair_loop.h"

namespace zuro {

namespace {

// One neighbour pair k < l: the separation from l to k and the two
// exponentials of the pair and band terms.
struct RglPair {
    int k, l;
    double dx, dy, dz, r;
    double e1, e2;
};

// The parameters of the slot of the pair (1, 1) and every neighbour pair
// k < l with the band sums S of all particles. A band sum gathered over a
// half loop still receives its terms in increasing order of the partners,
// so the results are those of visiting, for each particle, every other
// particle in turn.
struct RglPairs {
    double A, xi, pe, q, r0;
    std::vector<RglPair> pairs;
    std::vector<double> S;
};

RglPairs rglPairs() {
    const int n = G.N_PARTICLES;
    const PairSlot& p = G.PAIR_POT[1];
    RglPairs set{p.P1, p.P2, p.P3, p.P4, p.P5, {}, std::vector<double>(static_cast<size_t>(n) + 1, 0.0)};
    const double rc2 = p.RC_SQ;
    if (rc2 > 0.0 && !(set.r0 > 0.0)) ERR_MSG("Error in RGL_FORCE: rgl_r0 of the pair 1 1 must be positive");
    REQUIRE_FORCE_UNITS();
    const double L = G.LENGTH_UNIT;
    const MinimumImage cell = MinimumImage::fromState();
    const double* pos = G.POSITIONS.data();
    auto visit = [&](int k, int l) {
        double dx = pos[3 * k] - pos[3 * l], dy = pos[3 * k + 1] - pos[3 * l + 1], dz = pos[3 * k + 2] - pos[3 * l + 2];
        if (cell.any) cell.apply(dx, dy, dz);
        const double r2 = dx * dx + dy * dy + dz * dz;
        if (!(r2 < rc2)) return;
        const double r = std::sqrt(r2);
        const double x = L * r / set.r0 - 1.0;
        const double e2 = std::exp(-2.0 * set.q * x);
        const double e1 = std::exp(-set.pe * x);
        set.S[static_cast<size_t>(k)] += e2;
        set.S[static_cast<size_t>(l)] += e2;
        set.pairs.push_back({k, l, dx, dy, dz, r, e1, e2});
    };
    // A large system takes its candidates from the cell grid: each
    // particle's partners within a hair beyond the cut-off, in increasing
    // order, so the pairs come in the same order as from the all-pairs loop
    // and the cut-off test above decides alike.
    auto& rows = G.RGL_ROWS;
    rows.start.resize(static_cast<size_t>(n) + 2);
    const bool onCells = rc2 > 0.0 && FULL_ROWS_ON_CELLS(false, pos, cell, std::sqrt(rc2) * (1.0 + 1e-9),
                                                         rows.start.data(), [&](long long entries) {
                                                             rows.entry.resize(static_cast<size_t>(entries) + 1);
                                                             return rows.entry.data();
                                                         });
    if (onCells) {
        for (int k = 1; k < n; ++k)
            for (int m = rows.start[static_cast<size_t>(k)]; m < rows.start[static_cast<size_t>(k) + 1]; ++m)
                if (const int l = rows.entry[static_cast<size_t>(m)]; l > k) visit(k, l);
    } else {
        for (int k = 1; k < n; ++k)
            for (int l = k + 1; l <= n; ++l) visit(k, l);
    }
    for (const RglPair& pr : set.pairs)
        if (pr.r == 0.0) ERR_MSG("Error in RGL_FORCE: two particles at the same place");
    return set;
}

// Energy per particle in internal units from the sums B and R of every particle.
double rglEnergy(const RglPairs& set) {
    const int n = G.N_PARTICLES;
    const double xi2 = set.xi * set.xi;
    std::vector<double> B(static_cast<size_t>(n) + 1, 0.0), R(static_cast<size_t>(n) + 1, 0.0);
    for (const RglPair& pr : set.pairs) {
        const size_t k = static_cast<size_t>(pr.k), l = static_cast<size_t>(pr.l);
        const double b = xi2 * pr.e2, a = set.A * pr.e1;
        B[k] += b;
        B[l] += b;
        R[k] += a;
        R[l] += a;
    }
    double e = 0.0;
    for (int k = 1; k <= n; ++k) e -= std::sqrt(B[static_cast<size_t>(k)]) + R[static_cast<size_t>(k)];
    return e / n / G.ENERGY_UNIT;
}

}  // namespace

void RGL_FORCE(double& e) {
    e = 0.0;
    const int n = G.N_PARTICLES;
    if (n < 1) return;
    const RglPairs set = rglPairs();
    // From the units themselves, as the pair kinds do, not the copy the run
    // set-up makes: the minimiser may come before any run.
    const double fs = G.LENGTH_UNIT / G.ENERGY_UNIT;
    const double band = set.q * set.xi / set.r0;
    const double repulsion = 2.0 * set.A * set.pe / set.r0;
    const bool stress = STRESS_DUE();
    Virial w;
    w.load();
    for (const RglPair& pr : set.pairs) {
        const size_t k = static_cast<size_t>(pr.k), l = static_cast<size_t>(pr.l);
        const double g = band * pr.e2 * (1.0 / std::sqrt(set.S[k]) + 1.0 / std::sqrt(set.S[l])) - repulsion * pr.e1;
        const double gs = g * fs;
        const double fx = gs * pr.dx / pr.r, fy = gs * pr.dy / pr.r, fz = gs * pr.dz / pr.r;
        G.FORCE_X[k] += fx;
        G.FORCE_Y[k] += fy;
        G.FORCE_Z[k] += fz;
        G.FORCE_X[l] -= fx;
        G.FORCE_Y[l] -= fy;
        G.FORCE_Z[l] -= fz;
        // The separation runs from l to k and k takes the force gs d / r.
        if (stress) w.subtract(-gs / pr.r, pr.dx, pr.dy, pr.dz);
    }
    if (stress) w.store();
    e = rglEnergy(set);
}

double RGL_POT() {
    if (G.N_PARTICLES < 1) return 0.0;
    return rglEnergy(rglPairs());
}

}  // namespace zuro
