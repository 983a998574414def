// Potential kind 3: the Tersoff bond-order potential of silicon with one of
// two built-in parameter sets. Energy, forces and virial are analytic; the
// central differences of the energy of the neighbourhood of each particle
// are kept as the reference the analytic forces are checked against.
// Lengths in Å and energies in eV inside.

#include <cmath>
#include <vector>

#include "command/err_msg.h"
#include "command/globals.h"
#include "command/threads.h"
#include "interactions/energy.h"
#include "interactions/force_routines.h"
#include "interactions/full_list.h"
#include "interactions/many_body.h"
#include "interactions/pair_kinds.h"
#include "interactions/pair_loop.h"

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

constexpr double HALF_PI = 1.570796326794895;

inline double cutoff(const Tersoff& t, double r) {
    if (r >= t.outer) return 0.0;
    if (r <= t.inner) return 1.0;
    return 0.5 - 0.5 * std::sin(HALF_PI * (r - t.p.R) / t.p.D);
}

// d fc / dr.
inline double cutoffSlope(const Tersoff& t, double r) {
    if (r >= t.outer || r <= t.inner) return 0.0;
    return -0.5 * std::cos(HALF_PI * (r - t.p.R) / t.p.D) * HALF_PI / t.p.D;
}

// A neighbour of a particle p within the cut-off: its index, the separation
// r_p - r_q, the distance and the cut-off value.
struct Neighbour {
    int q;
    double d[3], r, fc;
};

// The neighbours of particle p among the candidates cand[first .. last - 1],
// in their order. boxTest drops a candidate as soon as one component of the
// separation is beyond the cut-off.
int gatherNeighbours(const Tersoff& t, const ScaledFrame& f, int p, const int* cand, int first, int last, bool boxTest,
                     Neighbour* nb) {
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
        b.q = q;
        if (++count >= MAX_BOND_NEIGHBOURS) ERR_MSG("(NumBondNeighbors >= MaxBondNeighbor) ");
    }
    return count;
}

inline double cosine(const Neighbour& a, const Neighbour& b) {
    return (a.d[0] * b.d[0] + a.d[1] * b.d[1] + a.d[2] * b.d[2]) / (a.r * b.r);
}

// The angle term g(theta).
inline double angular(const Tersoff& t, double cosTheta) {
    const double hc = t.p.h - cosTheta;
    return t.angle0 - t.c2 / (t.d2 + hc * hc);
}

inline double bondOrder(const Tersoff& t, double zeta) {
    return std::pow(1.0 + std::pow(t.p.beta * zeta, t.p.n), t.minusHalfOverN);
}

// The bond-order sum zeta of the bond to neighbour j over the other neighbours.
double zetaOf(const Tersoff& t, const Neighbour* nb, int count, int j) {
    const Neighbour& a = nb[j];
    double zeta = 0.0;
    for (int k = 0; k < count; ++k) {
        if (k == j) continue;
        const Neighbour& b = nb[k];
        const double x = t.p.lambda3 * (a.r - b.r);
        zeta += b.fc * angular(t, cosine(a, b)) * std::exp(x * x * x);
    }
    return zeta;
}

// Energy of the bonds of particle p with its neighbours among the candidates.
double bondEnergies(const Tersoff& t, const ScaledFrame& f, int p, const int* cand, int first, int last,
                    bool boxTest) {
    Neighbour nb[MAX_BOND_NEIGHBOURS];
    const int count = gatherNeighbours(t, f, p, cand, first, last, boxTest, nb);
    const TersoffSet& P = t.p;
    double sum = 0.0;
    for (int j = 0; j < count; ++j) {
        const Neighbour& a = nb[j];
        const double b = bondOrder(t, zetaOf(t, nb, count, j));
        sum += a.fc * (P.A * std::exp(-P.lambda1 * a.r) - b * P.B * std::exp(-P.lambda2 * a.r));
    }
    return sum;
}

// The gradient of half the energy of the bonds of particle p with respect
// to the separations of its neighbours, grad[m] = dE/d(r_p - r_q) of
// neighbour m (eV/Å).
void bondGradients(const Tersoff& t, const Neighbour* nb, int count, double (*grad)[3]) {
    const TersoffSet& P = t.p;
    for (int m = 0; m < count; ++m) grad[m][0] = grad[m][1] = grad[m][2] = 0.0;
    for (int j = 0; j < count; ++j) {
        const Neighbour& a = nb[j];
        const double zeta = zetaOf(t, nb, count, j);
        const double b = bondOrder(t, zeta);
        const double repulsive = P.A * std::exp(-P.lambda1 * a.r);
        const double attractive = P.B * std::exp(-P.lambda2 * a.r);
        // Along the bond at a fixed bond order.
        const double radial = 0.5 * (cutoffSlope(t, a.r) * (repulsive - b * attractive) +
                                     a.fc * (-P.lambda1 * repulsive + b * P.lambda2 * attractive));
        for (int c = 0; c < 3; ++c) grad[j][c] += radial * a.d[c] / a.r;
        // Through the bond order: with s = (beta zeta)^n, b = (1 + s)^(-1/2n)
        // and db/dzeta = -b s / (2 zeta (1 + s)). No other neighbour, no zeta.
        if (!(zeta > 0.0)) continue;
        const double s = std::pow(P.beta * zeta, P.n);
        const double dEdZeta = -0.5 * a.fc * attractive * (-b * s / (2.0 * zeta * (1.0 + s)));
        for (int k = 0; k < count; ++k) {
            if (k == j) continue;
            const Neighbour& n = nb[k];
            const double cosTheta = cosine(a, n);
            const double hc = P.h - cosTheta;
            const double denominator = t.d2 + hc * hc;
            const double g = t.angle0 - t.c2 / denominator;
            const double dg = -2.0 * t.c2 * hc / (denominator * denominator);  // dg / dcos
            const double x = P.lambda3 * (a.r - n.r);
            const double e = std::exp(x * x * x);
            const double de = 3.0 * x * x * P.lambda3 * e;  // de / dr_j = -de / dr_k
            const double alongJ = dEdZeta * n.fc * g * de;
            const double alongK = dEdZeta * (cutoffSlope(t, n.r) * g * e - n.fc * g * de);
            const double byCos = dEdZeta * n.fc * dg * e;
            const double rr = a.r * n.r;
            for (int c = 0; c < 3; ++c) {
                grad[j][c] += alongJ * a.d[c] / a.r + byCos * (n.d[c] / rr - cosTheta * a.d[c] / (a.r * a.r));
                grad[k][c] += alongK * n.d[c] / n.r + byCos * (a.d[c] / rr - cosTheta * n.d[c] / (n.r * n.r));
            }
        }
    }
}

// Centres per block of the threaded loops.
constexpr int CENTRE_BLOCK = 512;

// The bond gradients of every centre p, kept in the slots of its full-list
// row (from rows.start[p]): the neighbour, the gradient and the separation.
struct CentreGradients {
    std::vector<int> count, q;
    std::vector<double> grad, d;
};

// The gradients of all centres, on all threads.
void centreGradients(const Tersoff& t, const ScaledFrame& f, const FullListRows& rows, CentreGradients& C) {
    const int n = G.N_PARTICLES;
    const size_t slots = static_cast<size_t>(rows.start[n + 1]);
    C.count.resize(static_cast<size_t>(n) + 1);
    if (C.q.size() < slots) C.q.resize(slots), C.grad.resize(3 * slots), C.d.resize(3 * slots);
    const Blocks blocks{1, n, CENTRE_BLOCK};
    FOR_BLOCKS(blocks.count(), [&](int b) {
        Neighbour nb[MAX_BOND_NEIGHBOURS];
        double grad[MAX_BOND_NEIGHBOURS][3];
        for (int p = blocks.begin(b); p <= blocks.end(b); ++p) {
            const int count = gatherNeighbours(t, f, p, rows.entry, rows.start[p], rows.start[p + 1], true, nb);
            bondGradients(t, nb, count, grad);
            const size_t base = static_cast<size_t>(rows.start[p]);
            C.count[static_cast<size_t>(p)] = count;
            for (int m = 0; m < count; ++m) {
                const size_t k = base + static_cast<size_t>(m);
                C.q[k] = nb[m].q;
                for (int c = 0; c < 3; ++c) C.grad[3 * k + c] = grad[m][c], C.d[3 * k + c] = nb[m].d[c];
            }
        }
    });
}

// Adds to the force on particle j what the centres give it, centre by centre
// in increasing order as one loop over the centres adds them: as a centre,
// the reactions of its neighbours in their order; as a neighbour of centre c
// (every c within reach is in j's row), +grad of its slot in c.
void gatherForce(const FullListRows& rows, const CentreGradients& C, double toForce, int j, double* const* force) {
    double F[3] = {force[0][j], force[1][j], force[2][j]};
    const auto own = [&] {
        const size_t base = static_cast<size_t>(rows.start[j]);
        for (int m = 0; m < C.count[static_cast<size_t>(j)]; ++m)
            for (int c = 0; c < 3; ++c) F[c] -= toForce * C.grad[3 * (base + static_cast<size_t>(m)) + c];
    };
    bool ownDone = false;
    for (int k = rows.start[j]; k < rows.start[j + 1]; ++k) {
        const int p = rows.entry[k];
        if (p == j) continue;
        if (!ownDone && p > j) own(), ownDone = true;
        const size_t base = static_cast<size_t>(rows.start[p]);
        const int count = C.count[static_cast<size_t>(p)];
        for (int m = 0; m < count; ++m) {
            const size_t s = base + static_cast<size_t>(m);
            if (C.q[s] != j) continue;
            for (int c = 0; c < 3; ++c) F[c] += toForce * C.grad[3 * s + c];
            break;
        }
    }
    if (!ownDone) own();
    for (int c = 0; c < 3; ++c) force[c][j] = F[c];
}

// TERSOFFPOTENTIAL2: i = 0 every particle with its full-list row; i > 0 the
// particles of the bond row of i with their bond rows (eV).
double energySum(const Tersoff& t, const ScaledFrame& f, const FullListRows& rows, int i) {
    double sum = 0.0;
    if (i == 0) {
        // The particles' energies on all threads, summed in their order.
        const int n = G.N_PARTICLES;
        std::vector<double> e(static_cast<size_t>(n) + 1);
        const Blocks blocks{1, n, CENTRE_BLOCK};
        FOR_BLOCKS(blocks.count(), [&](int b) {
            for (int p = blocks.begin(b); p <= blocks.end(b); ++p)
                e[static_cast<size_t>(p)] = bondEnergies(t, f, p, rows.entry, rows.start[p], rows.start[p + 1], true);
        });
        for (int p = 1; p <= n; ++p) sum += e[static_cast<size_t>(p)];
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

double TERSOFF_REACH() { return install().outer; }

double TERSOFFPOTENTIAL(int i) {
    REQUIRE_FORCE_UNITS();
    const Tersoff t = install();
    ScaledFrame f(G.LENGTH_UNIT);
    const FullListRows rows = MANY_BODY_LIST(true, t.p.listCutoff, f, G.TERSOFF_LIST_STEP);
    if (i == 0) return energySum(t, f, rows, 0) / G.ENERGY_UNIT;
    buildBonds(t, f, rows);
    return energySum(t, f, rows, i);
}

void TERSOFFFORCES(int v) {
    if (v != 0) ERR_MSG("TersoffNumericForces : nVol /= 0");
    REQUIRE_FORCE_UNITS();
    const Tersoff t = install();
    const ScaledFrame f(G.LENGTH_UNIT);
    const FullListRows rows = MANY_BODY_LIST(true, t.p.listCutoff, f, G.TERSOFF_LIST_STEP);
    const double toForce = G.LENGTH_UNIT / G.ENERGY_UNIT;
    double* const force[3] = {G.FORCE_X.data(), G.FORCE_Y.data(), G.FORCE_Z.data()};
    // The gradients of every centre first, then each particle gathers what
    // it receives: the neighbour of a centre takes +grad, the centre the
    // reaction, summed as one loop over the centres sums them.
    static CentreGradients C;
    centreGradients(t, f, rows, C);
    const int n = G.N_PARTICLES;
    const Blocks blocks{1, n, CENTRE_BLOCK};
    FOR_BLOCKS(blocks.count(), [&](int b) {
        for (int j = blocks.begin(b); j <= blocks.end(b); ++j) gatherForce(rows, C, toForce, j, force);
    });
    if (!STRESS_DUE()) return;
    Virial w;
    for (int p = 1; p <= n; ++p) {
        const size_t base = static_cast<size_t>(rows.start[p]);
        for (int m = 0; m < C.count[static_cast<size_t>(p)]; ++m) {
            const size_t k = 3 * (base + static_cast<size_t>(m));
            const double s[3] = {-C.d[k], -C.d[k + 1], -C.d[k + 2]};
            w.add(s, &C.grad[k]);
        }
    }
    w.addTo(0, 1.0 / G.ENERGY_UNIT);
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
