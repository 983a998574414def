// Potential kind 3: the Tersoff bond-order potential of silicon with one of
// two built-in parameter sets. The energy is analytic; the forces are
// central differences of the energy of the neighbourhood of each particle.
// Lengths in Å and energies in eV inside.

#include <cmath>

#include "command/err_msg.h"
#include "command/globals.h"
#include "interactions/force_routines.h"
#include "interactions/full_list.h"
#include "interactions/many_body.h"
#include "interactions/pair_kinds.h"

namespace zuro {

namespace {

struct TersoffSet {
    double A, B, lambda1, lambda2, beta, n, c, d, h, lambda3, R, D;
    double listCutoff;  // radius of the full list before RLIST
};
// Set 2 ("tersoff b") and set 3 ("tersoff c").
constexpr TersoffSet SET_B{3264.7, 95.373, 3.2394, 1.3258, 0.33675, 22.956, 4.8381, 2.0417, 0.0, 1.3258, 3.0, 0.2, 3.2};
constexpr TersoffSet SET_C{1830.8, 471.18, 2.4799, 1.7322, 1.0999e-6, 0.78734, 100390.0, 16.218, -0.59826, 1.7322,
                           2.85, 0.15, 3.0};

// Trial displacement of the numerical forces, Å.
constexpr double STEP = 0.0005;
constexpr int MAX_BOND_NEIGHBOURS = 32;  // the 32nd is refused

struct Tersoff {
    TersoffSet p;
    double minusHalfOverN, c2, d2, angle0, inner, outer;
};

Tersoff install() {
    Tersoff t{};
    if (G.TERSOFF_SUBTYPE == 2) t.p = SET_B;
    else if (G.TERSOFF_SUBTYPE == 3) t.p = SET_C;
    else ERR_MSG("Error in tersoff: the parameter set must be b or c");
    t.minusHalfOverN = -1.0 / (2.0 * t.p.n);
    t.c2 = t.p.c * t.p.c;
    t.d2 = t.p.d * t.p.d;
    t.angle0 = 1.0 + t.c2 / t.d2;
    t.inner = t.p.R - t.p.D;
    t.outer = t.p.R + t.p.D;
    return t;
}

inline double cutoff(const Tersoff& t, double r) {
    if (r >= t.outer) return 0.0;
    if (r <= t.inner) return 1.0;
    return 0.5 - 0.5 * std::sin(1.570796326794895 * (r - t.p.R) / t.p.D);
}

// Energy of the bonds of particle p with its retained neighbours among the
// candidates cand[first .. last - 1]. boxTest drops a candidate as soon as one
// component of the separation is beyond the cut-off.
double bondEnergies(const Tersoff& t, const ScaledFrame& f, int p, const int* cand, int first, int last,
                    bool boxTest) {
    struct Neighbour {
        double d[3], r, fc;
    } nb[MAX_BOND_NEIGHBOURS];
    int count = 0;
    for (int k = first; k < last; ++k) {
        const int q = cand[k];
        if (q == p) continue;
        Neighbour& b = nb[count];
        f.separation(p, q, b.d[0], b.d[1], b.d[2]);
        if (boxTest && (std::fabs(b.d[0]) > t.outer || std::fabs(b.d[1]) > t.outer || std::fabs(b.d[2]) > t.outer))
            continue;
        b.r = std::sqrt(b.d[0] * b.d[0] + b.d[1] * b.d[1] + b.d[2] * b.d[2]);
        b.fc = cutoff(t, b.r);
        if (!(b.fc > 0.0)) continue;
        if (++count >= MAX_BOND_NEIGHBOURS) ERR_MSG("(NumBondNeighbors >= MaxBondNeighbor) ");
    }
    const TersoffSet& P = t.p;
    double sum = 0.0;
    for (int j = 0; j < count; ++j) {
        const Neighbour& a = nb[j];
        double zeta = 0.0;
        for (int k = 0; k < count; ++k) {
            if (k == j) continue;
            const Neighbour& b = nb[k];
            const double cosTheta = (a.d[0] * b.d[0] + a.d[1] * b.d[1] + a.d[2] * b.d[2]) / (a.r * b.r);
            const double hc = P.h - cosTheta;
            const double g = t.angle0 - t.c2 / (t.d2 + hc * hc);
            const double x = P.lambda3 * (a.r - b.r);
            zeta += b.fc * g * std::exp(x * x * x);
        }
        const double b = std::pow(1.0 + std::pow(P.beta * zeta, P.n), t.minusHalfOverN);
        sum += a.fc * (P.A * std::exp(-P.lambda1 * a.r) - b * P.B * std::exp(-P.lambda2 * a.r));
    }
    return sum;
}

// TERSOFFPOTENTIAL2: i = 0 every particle with its full-list row; i > 0 the
// particles of the bond row of i with their bond rows (eV).
double energySum(const Tersoff& t, const ScaledFrame& f, const FullListRows& rows, int i) {
    double sum = 0.0;
    if (i == 0) {
        for (int p = 1; p <= G.N_PARTICLES; ++p) sum += bondEnergies(t, f, p, rows.entry, rows.start[p], rows.start[p + 1], true);
    } else {
        const int* start = G.BOND_START.data();
        const int* list = G.BOND_LIST.data();
        for (int k = start[i]; k < start[i + 1]; ++k) {
            const int p = list[k];
            sum += bondEnergies(t, f, p, list, start[p], start[p + 1], false);
        }
    }
    return 0.5 * sum;
}

// BUILDFBOND: row p takes p itself and every entry of its full-list row
// inside the box that a trial displacement can bring within the cut-off.
void buildBonds(const Tersoff& t, const ScaledFrame& f, const FullListRows& rows) {
    const double halfWidth = STEP + t.p.listCutoff;
    const int n = G.N_PARTICLES;
    auto& start = G.BOND_START;
    auto& list = G.BOND_LIST;
    start.assign(static_cast<size_t>(n) + 2, 0);
    list.assign(1, 0);
    for (int p = 1; p <= n; ++p) {
        start[static_cast<size_t>(p)] = static_cast<int>(list.size());
        for (int k = rows.start[p]; k < rows.start[p + 1]; ++k) {
            const int q = rows.entry[k];
            if (q != p) {
                double dx, dy, dz;
                f.separation(p, q, dx, dy, dz);
                if (std::fabs(dx) > halfWidth || std::fabs(dy) > halfWidth || std::fabs(dz) > halfWidth) continue;
            }
            if (static_cast<long long>(list.size()) > G.BOND_LIST_CAPACITY) ERR_MSG("(N_BondNeighbors > MaxBondNeighbor) ");
            list.push_back(q);
        }
    }
    start[static_cast<size_t>(n) + 1] = static_cast<int>(list.size());
}

}  // namespace

double FC(double r) { return cutoff(install(), r); }

double TERSOFFPOTENTIAL(int i) {
    REQUIRE_FORCE_UNITS();
    const Tersoff t = install();
    ScaledFrame f(G.LENGTH_UNIT);
    const FullListRows rows = MANY_BODY_LIST(true, t.p.listCutoff, f, G.TERSOFF_LIST_STEP);
    if (i == 0) return energySum(t, f, rows, 0) / G.ENERGY_UNIT;
    buildBonds(t, f, rows);
    return energySum(t, f, rows, i);
}

void TERSOFFNUMERICFORCES(int v) {
    if (v != 0) ERR_MSG("TersoffNumericForces : nVol /= 0");
    REQUIRE_FORCE_UNITS();
    const Tersoff t = install();
    ScaledFrame f(G.LENGTH_UNIT);
    const FullListRows rows = MANY_BODY_LIST(true, t.p.listCutoff, f, G.TERSOFF_LIST_STEP);
    buildBonds(t, f, rows);
    CENTRAL_DIFFERENCE_FORCES(f, STEP, [&](int i) { return energySum(t, f, rows, i); });
}

}  // namespace zuro
