// Potential kind 3: the Tersoff bond-order potential of silicon with one of
// two built-in parameter sets. Energy, forces and virial are analytic; the
// central differences of the energy of the neighbourhood of each particle
// are kept as the reference the analytic forces are checked against.
// Lengths in Å and energies in eV inside.

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cmath>
#include <cstring>
#include <vector>

#include "core/err_msg.h"
#include "core/globals.h"
#include "core/threads.h"
#include "interactions/force_routines.h"
#include "interactions/full_list.h"
#include "interactions/kernel_copy.h"
#include "interactions/lanes.h"
#include "interactions/list_rows.h"
#include "interactions/many_body.h"
#include "interactions/pair_kinds.h"
#include "interactions/pair_loop.h"
#include "interactions/report_periods.h"
#include "interactions/work_parts.h"

namespace zuro::ZURO_KERNELS {

namespace {

using TersoffSet = TersoffParameters;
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
    t.p = TERSOFF_PARAMETERS();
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
// in their order; *below takes how many of them come before the first
// candidate above p. The separations and distances of the candidates are
// worked out a vector at a time, by the operations of
// ScaledFrame::separation; a distance at or beyond the cut-off has fc = 0.
template <bool AXES>
int gatherNeighboursIn(const Tersoff& t, const ScaledFrame& f, const LaneImage& image, int p, const int* cand,
                       int first, int last, Neighbour* nb, int* below) {
    const double* pos = f.pos.data();
    const LanesD xp = splat(pos[3 * p]), yp = splat(pos[3 * p + 1]), zp = splat(pos[3 * p + 2]);
    // Only the lanes whose square lies below this bound, a hair above the
    // square of the cut-off, take their root, one at a time: every distance
    // below the cut-off is among them. (A component beyond the cut-off makes
    // the distance so too, so no test of the components is needed.)
    const LanesD reach = splat(t.outer * t.outer * (1.0 + 1e-9));
    int above = last;
    for (int k = first; k < last; ++k)
        if (cand[k] > p) {
            above = k;
            break;
        }
    int count = 0, before = -1;
    for (int k0 = first; k0 < last; k0 += LANES) {
        const int size = std::min(LANES, last - k0);
        LanesI who;
        if (size == LANES) std::memcpy(&who, cand + k0, sizeof who);
        else
            for (int l = 0; l < LANES; ++l) who[l] = l < size ? cand[k0 + l] : p;
        const LanesI at = who * 3;
        LanesD dx, dy, dz;
        for (int l = 0; l < LANES; ++l) {
            const double* b = pos + at[l];
            dx[l] = b[0], dy[l] = b[1], dz[l] = b[2];
        }
        dx = xp - dx, dy = yp - dy, dz = zp - dz;
        image.apply<AXES>(dx, dy, dz);
        const LanesD r2 = dx * dx + dy * dy + dz * dz;
        for (unsigned inside = laneBits((r2 < reach) & (laneNumbers() < static_cast<long long>(size))); inside;
             inside &= inside - 1) {
            const int l = std::countr_zero(inside);
            const int q = cand[k0 + l];
            if (q == p) continue;
            if (before < 0 && k0 + l >= above) before = count;
            const double r = std::sqrt(r2[l]);
            const double fc = cutoff(t, r);
            if (!(fc > 0.0)) continue;
            nb[count] = Neighbour{q, {dx[l], dy[l], dz[l]}, r, fc};
            if (++count >= MAX_BOND_NEIGHBOURS) ERR_MSG("(NumBondNeighbors >= MaxBondNeighbor) ");
        }
    }
    if (below) *below = before < 0 ? count : before;
    return count;
}

int gatherNeighbours(const Tersoff& t, const ScaledFrame& f, const LaneImage& image, int p, const int* cand,
                     int first, int last, Neighbour* nb, int* below = nullptr) {
    return f.cell.axisAligned ? gatherNeighboursIn<true>(t, f, image, p, cand, first, last, nb, below)
                              : gatherNeighboursIn<false>(t, f, image, p, cand, first, last, nb, below);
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
double bondEnergies(const Tersoff& t, const ScaledFrame& f, const LaneImage& image, int p, const int* cand, int first,
                    int last) {
    Neighbour nb[MAX_BOND_NEIGHBOURS];
    const int count = gatherNeighbours(t, f, image, p, cand, first, last, nb);
    const TersoffSet& P = t.p;
    double sum = 0.0;
    for (int j = 0; j < count; ++j) {
        const Neighbour& a = nb[j];
        const double b = bondOrder(t, zetaOf(t, nb, count, j));
        sum += a.fc * (P.A * std::exp(-P.lambda1 * a.r) - b * P.B * std::exp(-P.lambda2 * a.r));
    }
    return sum;
}

// The force terms of one centre with `count` neighbours, worked out once
// each and shared by every bond and triplet that needs them. Fields per
// ordered pair of neighbours (j, k) hold the pair at j * count + k (the
// diagonal is worked out too and never read), each field `stride` values
// long, a whole number of lanes, so the pair loops run a vector at a time.
class CentreTerms {
public:
    // Per pair: the separations and distances of j (a) and k (n), the
    // cut-off value and slope of k, the angle term g and dg/dcos, x = lambda3 (r_j - r_k) with x^3, exp(x^3), the pair's
    // share fc_k g of zeta_j, dE/dzeta of bond j, the byCos vectors of j and
    // of k, and what the triplet adds to the gradients of j and of k.
    enum Field {
        AX, AY, AZ, NX, NY, NZ, AR, NR, NFC, NSLOPE, G, DG, X, CUBE, EXP, SHARE, DZETA,
        VJX, VJY, VJZ, VKX, VKY, VKZ, TJX, TJY, TJZ, TKX, TKY, TKZ, FIELDS
    };
    CentreTerms() : store_(static_cast<size_t>(FIELDS) * MAX_BOND_NEIGHBOURS * MAX_BOND_NEIGHBOURS) {}
    void size(int count) {
        count_ = count;
        stride_ = (count * count + LANES - 1) / LANES * LANES;
    }
    int pairs() const { return count_ * count_; }
    double* operator[](Field f) { return store_.data() + static_cast<size_t>(f) * static_cast<size_t>(stride_); }

private:
    std::vector<double> store_;
    int count_ = 0, stride_ = 0;
};

inline LanesD load(const double* v) {
    LanesD x;
    std::memcpy(&x, v, sizeof x);
    return x;
}
inline void store(double* v, const LanesD& x) { std::memcpy(v, &x, sizeof x); }

// The angle terms of every ordered pair, a vector at a time: g, dg/dcos,
// x, x^3, fc_k g and the byCos vectors (v_j = d_k / (r_j r_k) - cos d_j / r_j^2
// and v_k alike), with the operations of the one-pair formulas.
void pairAngles(const Tersoff& t, CentreTerms& T) {
    const TersoffSet& P = t.p;
    const LanesD h = splat(P.h), d2 = splat(t.d2), c2 = splat(t.c2), angle0 = splat(t.angle0);
    const LanesD minusTwoC2 = splat(-2.0 * t.c2), lambda3 = splat(P.lambda3);
    const int n = T.pairs();
    for (int i = 0; i < n; i += LANES) {
        const LanesD ax = load(T[CentreTerms::AX] + i), ay = load(T[CentreTerms::AY] + i);
        const LanesD az = load(T[CentreTerms::AZ] + i), nx = load(T[CentreTerms::NX] + i);
        const LanesD ny = load(T[CentreTerms::NY] + i), nz = load(T[CentreTerms::NZ] + i);
        const LanesD ar = load(T[CentreTerms::AR] + i), nr = load(T[CentreTerms::NR] + i);
        const LanesD rr = ar * nr;
        const LanesD cosTheta = (ax * nx + ay * ny + az * nz) / rr;
        const LanesD hc = h - cosTheta;
        const LanesD denominator = d2 + hc * hc;
        const LanesD g = angle0 - c2 / denominator;
        const LanesD x = lambda3 * (ar - nr);
        store(T[CentreTerms::G] + i, g);
        store(T[CentreTerms::DG] + i, minusTwoC2 * hc / (denominator * denominator));
        store(T[CentreTerms::X] + i, x);
        store(T[CentreTerms::CUBE] + i, x * x * x);
        store(T[CentreTerms::SHARE] + i, load(T[CentreTerms::NFC] + i) * g);
        const LanesD ar2 = ar * ar, nr2 = nr * nr;
        store(T[CentreTerms::VJX] + i, nx / rr - cosTheta * ax / ar2);
        store(T[CentreTerms::VJY] + i, ny / rr - cosTheta * ay / ar2);
        store(T[CentreTerms::VJZ] + i, nz / rr - cosTheta * az / ar2);
        store(T[CentreTerms::VKX] + i, ax / rr - cosTheta * nx / nr2);
        store(T[CentreTerms::VKY] + i, ay / rr - cosTheta * ny / nr2);
        store(T[CentreTerms::VKZ] + i, az / rr - cosTheta * nz / nr2);
    }
}

// What each triplet (j, k) adds to the gradients of j and of k through the
// bond order of j, a vector at a time.
void tripletTerms(const Tersoff& t, CentreTerms& T) {
    const LanesD lambda3 = splat(t.p.lambda3), three = splat(3.0);
    const int n = T.pairs();
    for (int i = 0; i < n; i += LANES) {
        const LanesD x = load(T[CentreTerms::X] + i), e = load(T[CentreTerms::EXP] + i);
        const LanesD g = load(T[CentreTerms::G] + i), fc = load(T[CentreTerms::NFC] + i);
        const LanesD dEdZeta = load(T[CentreTerms::DZETA] + i);
        const LanesD de = three * x * x * lambda3 * e;  // de / dr_j = -de / dr_k
        const LanesD alongJ = dEdZeta * fc * g * de;
        const LanesD alongK = dEdZeta * (load(T[CentreTerms::NSLOPE] + i) * g * e - fc * g * de);
        const LanesD byCos = dEdZeta * fc * load(T[CentreTerms::DG] + i) * e;
        const LanesD ar = load(T[CentreTerms::AR] + i), nr = load(T[CentreTerms::NR] + i);
        for (int c = 0; c < 3; ++c) {
            const auto f = [](CentreTerms::Field base, int c) { return static_cast<CentreTerms::Field>(base + c); };
            store(T[f(CentreTerms::TJX, c)] + i,
                  alongJ * load(T[f(CentreTerms::AX, c)] + i) / ar + byCos * load(T[f(CentreTerms::VJX, c)] + i));
            store(T[f(CentreTerms::TKX, c)] + i,
                  alongK * load(T[f(CentreTerms::NX, c)] + i) / nr + byCos * load(T[f(CentreTerms::VKX, c)] + i));
        }
    }
}

// The gradient of half the energy of the bonds of centre p with respect to
// the separations of its neighbours, grad[m] = dE/d(r_p - r_q) of neighbour
// m (eV/Å). Every term is the one of the plain formulas below, summed into
// each gradient in the order of the bonds j and, within j, the triplets k:
// along the bond at a fixed bond order, then through the bond order.
void bondGradients(const Tersoff& t, const Neighbour* nb, int count, CentreTerms& T, double (*grad)[3]) {
    const TersoffSet& P = t.p;
    T.size(count);
    double slope[MAX_BOND_NEIGHBOURS], repulsive[MAX_BOND_NEIGHBOURS], attractive[MAX_BOND_NEIGHBOURS];
    for (int m = 0; m < count; ++m) {
        slope[m] = cutoffSlope(t, nb[m].r);
        repulsive[m] = P.A * std::exp(-P.lambda1 * nb[m].r);
        attractive[m] = P.B * std::exp(-P.lambda2 * nb[m].r);
    }
    for (int j = 0; j < count; ++j)
        for (int k = 0; k < count; ++k) {
            const int i = j * count + k;
            T[CentreTerms::AX][i] = nb[j].d[0], T[CentreTerms::AY][i] = nb[j].d[1], T[CentreTerms::AZ][i] = nb[j].d[2];
            T[CentreTerms::NX][i] = nb[k].d[0], T[CentreTerms::NY][i] = nb[k].d[1], T[CentreTerms::NZ][i] = nb[k].d[2];
            T[CentreTerms::AR][i] = nb[j].r, T[CentreTerms::NR][i] = nb[k].r;
            T[CentreTerms::NFC][i] = nb[k].fc, T[CentreTerms::NSLOPE][i] = slope[k];
        }
    pairAngles(t, T);
    double* const e = T[CentreTerms::EXP];
    double* const share = T[CentreTerms::SHARE];
    double* const dZeta = T[CentreTerms::DZETA];
    const double* const cube = T[CentreTerms::CUBE];
    double radial[MAX_BOND_NEIGHBOURS];
    bool through[MAX_BOND_NEIGHBOURS];
    for (int j = 0; j < count; ++j) {
        // zeta_j = sum over k != j of fc_k g(theta_jk) exp(x^3), as zetaOf sums it.
        double zeta = 0.0;
        for (int k = 0; k < count; ++k) {
            if (k == j) continue;
            const int i = j * count + k;
            e[i] = std::exp(cube[i]);
            zeta += share[i] * e[i];
        }
        // With s = (beta zeta)^n, b = (1 + s)^(-1/2n) and db/dzeta = -b s /
        // (2 zeta (1 + s)). No other neighbour, no zeta.
        const double s = std::pow(P.beta * zeta, P.n);
        const double b = std::pow(1.0 + s, t.minusHalfOverN);
        const Neighbour& a = nb[j];
        radial[j] = 0.5 * (slope[j] * (repulsive[j] - b * attractive[j]) +
                           a.fc * (-P.lambda1 * repulsive[j] + b * P.lambda2 * attractive[j]));
        through[j] = zeta > 0.0;
        const double dEdZeta = through[j] ? -0.5 * a.fc * attractive[j] * (-b * s / (2.0 * zeta * (1.0 + s))) : 0.0;
        for (int k = 0; k < count; ++k) dZeta[j * count + k] = dEdZeta;
    }
    tripletTerms(t, T);
    // Each gradient takes its terms in the order of the bonds j: from bond
    // m itself the radial term and its triplets, from every other bond j the
    // triplet (j, m).
    const double* const tj[3] = {T[CentreTerms::TJX], T[CentreTerms::TJY], T[CentreTerms::TJZ]};
    const double* const tk[3] = {T[CentreTerms::TKX], T[CentreTerms::TKY], T[CentreTerms::TKZ]};
    for (int m = 0; m < count; ++m) {
        double sum[3] = {0.0, 0.0, 0.0};
        for (int j = 0; j < count; ++j) {
            if (j != m) {
                if (!through[j]) continue;
                const int i = j * count + m;
                for (int c = 0; c < 3; ++c) sum[c] += tk[c][i];
                continue;
            }
            const Neighbour& a = nb[m];
            for (int c = 0; c < 3; ++c) sum[c] += radial[m] * a.d[c] / a.r;
            if (!through[m]) continue;
            for (int k = 0; k < count; ++k) {
                if (k == m) continue;
                const int i = m * count + k;
                for (int c = 0; c < 3; ++c) sum[c] += tj[c][i];
            }
        }
        for (int c = 0; c < 3; ++c) grad[m][c] = sum[c];
    }
}

// Centres per block of the threaded loops: enough blocks for every thread
// in a system of a few hundred atoms.
constexpr int CENTRE_BLOCK = 32;

// The work of a loop over the centres of `rows` on one thread (seconds).
double centreSeconds(const FullListRows& rows) {
    const int n = G.N_PARTICLES;
    return n >= 1 ? (rows.start[n + 1] - rows.start[1] + n) * MANY_BODY_ENTRY_SECONDS : 0.0;
}

// What one part of the force pass found: the virial sums xx, yy, zz, xy,
// yz, zx (eV) and the bits of the largest bond gradient in size.
struct GradientTally {
    ExactSum w[6];
    long long largest = 0;
};

}  // namespace

struct TersoffWorkspace {
    ParticleSums<4> forces;
};

namespace {

// TERSOFFPOTENTIAL2: i = 0 every particle with its full-list row; i > 0 the
// particles of the bond row of i with their bond rows (eV).
double energySum(const Tersoff& t, const ScaledFrame& f, const FullListRows& rows, int i) {
    const LaneImage image(f.cell);
    double sum = 0.0;
    if (i == 0) {
        // The particles' energies on all threads, summed in their order.
        const int n = G.N_PARTICLES;
        std::vector<double> e(static_cast<size_t>(n) + 1);
        const Blocks blocks{1, n, CENTRE_BLOCK};
        FOR_BLOCKS(blocks.count(), [&](int b) {
            for (int p = blocks.begin(b); p <= blocks.end(b); ++p)
                e[static_cast<size_t>(p)] = bondEnergies(t, f, image, p, rows.entry, rows.start[p], rows.start[p + 1]);
        }, centreSeconds(rows));
        for (int p = 1; p <= n; ++p) sum += e[static_cast<size_t>(p)];
    } else {
        const int* start = G.BOND_START.data();
        const int* list = G.BOND_LIST.data();
        for (int k = start[i]; k < start[i + 1]; ++k) {
            const int p = list[k];
            sum += bondEnergies(t, f, image, p, list, start[p], start[p + 1]);
        }
    }
    return 0.5 * sum;
}

// The bounds of the parts of the centres, one per thread: runs of centres
// that hold about equal work (CENTRE_WORK).
std::vector<int> centreParts(const FullListRows& rows) {
    const int n = G.N_PARTICLES;
    std::vector<double> before(static_cast<size_t>(n) + 2, 0.0);  // the work of centres 1 .. i - 1
    for (int p = 1; p <= n; ++p) before[static_cast<size_t>(p) + 1] = before[static_cast<size_t>(p)] + CENTRE_WORK(rows, p);
    std::vector<int> bounds;
    CUT_BY_WORK(1, n, PARTICLE_PARTS(1, n, n >= 1 ? centreSeconds(rows) / n : 0.0).count,
                [&](int i) { return before[static_cast<size_t>(i)]; }, bounds);
    return bounds;
}

// The forces of the centres first .. last, toForce times their bond
// gradients, on `grid`: every neighbour's (+grad) and the centre's reaction
// into the part's sums P; the largest gradient in size and, with `stress`,
// the virial on `whole` into the tally.
inline __attribute__((always_inline)) void centreForces(const Tersoff& t, const ScaledFrame& f, const LaneImage& image,
                                                        const FullListRows& rows, int first, int last,
                                                        const ParticleSums<4>::Part& P, double toForce,
                                                        const FixedGrid& grid, const SumGrid& whole, bool stress,
                                                        GradientTally& tally) {
    Neighbour nb[MAX_BOND_NEIGHBOURS];
    double grad[MAX_BOND_NEIGHBOURS][3];
    static thread_local CentreTerms terms;
    for (int p = first; p <= last; ++p) {
        const int count = gatherNeighbours(t, f, image, p, rows.entry, rows.start[p], rows.start[p + 1], nb);
        bondGradients(t, nb, count, terms, grad);
        uint64_t* own = P.mine(p);
        for (int m = 0; m < count; ++m) {
            const int q = nb[m].q;
            uint64_t* to = q >= first && q <= last ? P.mine(q) : P.theirs(q);
            for (int c = 0; c < 3; ++c) {
                const double g = grad[m][c];
                tally.largest = std::max(tally.largest, std::bit_cast<long long>(std::fabs(g)));
                const uint64_t q = TO_FIXED(toForce * g, grid);
                to[c] += q, own[c] -= q;
            }
            if (stress) {
                const double* d = nb[m].d;
                const double* g = grad[m];
                const double w[6] = {-d[0] * g[0], -d[1] * g[1], -d[2] * g[2], -d[0] * g[1], -d[1] * g[2], -d[2] * g[0]};
                for (int k = 0; k < 6; ++k) tally.w[k].add(w[k], whole);
            }
        }
    }
}

// The virial of the parts' tallies, in the order of the parts, into the
// stress sums.
void addVirial(const std::vector<GradientTally>& tallies, const SumGrid& whole) {
    Virial w;
    ExactSum sum[6];
    for (const GradientTally& k : tallies)
        for (int c = 0; c < 6; ++c) sum[c].add(k.w[c]);
    w.xx = sum[0].value(whole), w.yy = sum[1].value(whole), w.zz = sum[2].value(whole);
    w.xy = sum[3].value(whole), w.yz = sum[4].value(whole), w.zx = sum[5].value(whole);
    w.addTo(0, 1.0 / G.ENERGY_UNIT);
}

}  // namespace

const TersoffParameters& TERSOFF_PARAMETERS() {
    if (G.TERSOFF_SUBTYPE == 2) return SET_B;
    if (G.TERSOFF_SUBTYPE != 3) ERR_MSG("Error in tersoff: the parameter set must be b or c");
    return SET_C;
}

double FC(double r) { return cutoff(install(), r); }

double TERSOFF_REACH() { return install().outer; }

double TERSOFFPOTENTIAL(int i) {
    REQUIRE_FORCE_UNITS();
    const Tersoff t = install();
    ScaledFrame f(G.LENGTH_UNIT);
    const FullListRows rows = MANY_BODY_LIST(true, t.p.listCutoff, f, G.TERSOFF_LIST_STEP);
    if (i == 0) return energySum(t, f, rows, 0) / G.ENERGY_UNIT;
    // Row p: p and the entries inside the box a trial displacement can bring within the cut-off.
    BUILD_BOND_ROWS(f, rows, STEP + t.p.listCutoff, false);
    return energySum(t, f, rows, i);
}

void TERSOFFFORCES(int v) {
    if (v != 0) ERR_MSG("TersoffNumericForces : nVol /= 0");
    REQUIRE_FORCE_UNITS();
    const Tersoff t = install();
    const ScaledFrame f(G.LENGTH_UNIT);
    const FullListRows rows = MANY_BODY_LIST(true, t.p.listCutoff, f, G.TERSOFF_LIST_STEP);
    const double toForce = G.LENGTH_UNIT / G.ENERGY_UNIT;
    // The parts of the centres, one per thread: each works out the bond
    // gradients of its centres and adds every neighbour's force (+grad) and
    // the centre's reaction to fixed-point sums (particle_sums.h).
    const int n = G.N_PARTICLES;
    const std::vector<int> bounds = centreParts(rows);
    const int partCount = static_cast<int>(bounds.size()) - 1;
    ParticleSums<4>& sums = KernelWorkspace::of<TersoffWorkspace>(G.KERNEL_WORKSPACE.tersoff).forces;
    const bool stress = STRESS_DUE();
    const LaneImage image(f.cell);
    // A force is toForce times a gradient, a virial a separation within
    // the cut-off times one.
    const double widest = stress ? t.outer : 0.0;
    std::vector<GradientTally> tallies;
    FixedGrid grid = FixedGrid::FOR_FORCES(toForce);
    SumGrid whole;
    // Each bond pushes its neighbour once from each end's centre and takes
    // the reactions of the centre's bonds: at most this many terms in a force.
    constexpr double MOST_TERMS = 2.0 * MAX_BOND_NEIGHBOURS;
    for (;;) {
        sums.prepare(n, partCount);
        tallies.assign(static_cast<size_t>(partCount), GradientTally{});
        FOR_BLOCKS(partCount, [&](int part) {
            const int first = bounds[static_cast<size_t>(part)], last = bounds[static_cast<size_t>(part) + 1] - 1;
            centreForces(t, f, image, rows, first, last, sums.part(part), toForce, grid, whole, stress,
                         tallies[static_cast<size_t>(part)]);
        }, centreSeconds(rows));
        long long largest = 0;
        for (const GradientTally& k : tallies) largest = std::max(largest, k.largest);
        const double gradient = std::bit_cast<double>(largest);
        const double force = gradient * std::fabs(toForce), bound = gradient * widest;
        if (grid.takes(force, MOST_TERMS) && whole.takes(bound)) break;
        sums.discard(grid);
        if (!std::isfinite(bound)) infiniteForce(0, 0);
        grid = grid.taking(force, MOST_TERMS);
        whole = whole.taking(bound);
    }
    sums.addToForces(grid);
    if (stress) addVirial(tallies, whole);
}

void TERSOFFNUMERICFORCES(int v) {
    if (v != 0) ERR_MSG("TersoffNumericForces : nVol /= 0");
    REQUIRE_FORCE_UNITS();
    const Tersoff t = install();
    ScaledFrame f(G.LENGTH_UNIT);
    const FullListRows rows = MANY_BODY_LIST(true, t.p.listCutoff, f, G.TERSOFF_LIST_STEP);
    BUILD_BOND_ROWS(f, rows, STEP + t.p.listCutoff, false);
    CENTRAL_DIFFERENCE_FORCES(f, STEP, [&](int i) { return energySum(t, f, rows, i); });
}

}  // namespace zuro::ZURO_KERNELS
