// Potential kind 5: a Brenner-type bond-order potential of carbon (every
// type but 2) with built-in parameters, plus a Morse term between carbon and
// the atoms of type 2, which do not interact with each other. The energy is
// analytic, and so are the forces and virial of both terms; the central
// differences of the bond-order energy, by particle moves and by strains,
// are kept as the reference the analytic ones are checked against. Lengths
// in Å and energies in eV inside.

#include <cmath>
#include <vector>

#include "core/err_msg.h"
#include "core/globals.h"
#include "core/threads.h"
#include "interactions/force_routines.h"
#include "interactions/full_list.h"
#include "interactions/many_body.h"
#include "interactions/pair_kinds.h"
#include "interactions/pair_loop.h"
#include "interactions/report_periods.h"

namespace zuro {

namespace {

// From De = 6.325 eV, S = 1.29, beta = 1.5 1/Å, Re = 1.315 Å, delta = 0.80469,
// a0 = 0.011304, c0 = 19, d0 = 2.5.
constexpr double REPULSIVE = 21.810344827586206;    // De / (S - 1)
constexpr double ATTRACTIVE = 28.135344827586206;   // De S / (S - 1)
constexpr double REPULSIVE_EXP = -2.4093567606313515;
constexpr double ATTRACTIVE_EXP = -1.8677184190940708;
constexpr double RE = 1.315;
constexpr double ANGLE0 = 0.66422304;   // a0 (1 + c0^2 / d0^2)
constexpr double ANGLE1 = -4.080744;    // -a0 c0^2
constexpr double D0_SQ = 6.25;
constexpr double MINUS_DELTA = -0.80469;
constexpr double R1 = 1.7, R2 = 2.0, PHASE = 10.471975511965965;

// Carbon with a type-2 atom.
constexpr double MORSE_D = 0.4000000059604645;
constexpr double MORSE_ALPHA = 1.25;
constexpr double MORSE_R0 = 2.3299999237060547;
constexpr double MORSE_RC = 10.0;

constexpr int SECOND_SPECIES = 2;
// Trial displacement of the numerical forces, Å, and trial strain of the
// virial.
constexpr double STEP = 0.0005;
constexpr double STRAIN_STEP = 1e-5;

// A neighbour inside the bond-order cut-off: separation r_p - r_k, distance
// and cut-off value.
struct Near {
    int k;
    double d[3], r, fc;
};

// The Morse energy of a pair at distance r < MORSE_RC (eV), with its slope
// dU/dr (eV/Å).
inline double morsePair(double r, double& slope) {
    const double x = r - MORSE_R0;
    const double e2 = std::exp(-2.0 * MORSE_ALPHA * x), e1 = std::exp(-MORSE_ALPHA * x);
    slope = 2.0 * MORSE_ALPHA * MORSE_D * (e1 - e2);
    return MORSE_D * (e2 - 2.0 * e1);
}

// Morse energy of carbon with the atoms of type 2, each pair of the full
// list once (eV). The virial of its forces is summed into w (eV) when w is
// given.
double morseTerm(const ScaledFrame& f, const FullListRows& rows, Virial* w) {
    const int n = G.N_PARTICLES;
    const int8_t* type = G.PARTICLE_TYPE.data();
    double sum = 0.0;
    for (int p = 1; p <= n; ++p) {
        const bool secondP = type[p] == SECOND_SPECIES;
        for (int e = rows.start[p]; e < rows.start[p + 1]; ++e) {
            const int q = rows.entry[e];
            if (q >= p || secondP == (type[q] == SECOND_SPECIES)) continue;
            double s[3];
            f.separation(p, q, s[0], s[1], s[2]);
            const double r = std::sqrt(s[0] * s[0] + s[1] * s[1] + s[2] * s[2]);
            if (!(r < MORSE_RC)) continue;
            double slope;
            sum += morsePair(r, slope);
            if (!w) continue;
            // The force on p along s.
            const double fp[3] = {-slope * s[0] / r, -slope * s[1] / r, -slope * s[2] / r};
            w->add(s, fp);
        }
    }
    return sum;
}

// Centres per block of the threaded loops.
constexpr int CENTRE_BLOCK = 512;

// The near neighbours of every particle, in the order of its full-list row,
// kept per block of centres: those of p are at[p] .. at[p] + count[p] - 1 in
// the store of its block. With the bond gradients of each carbon centre
// (eV/Å, three per neighbour) and the bond energies of the pairs q < p
// (eV, one per neighbour) beside them.
struct NearRows {
    Blocks blocks{1, 0, CENTRE_BLOCK};
    std::vector<int> at, count;
    std::vector<std::vector<Near>> near;
    std::vector<std::vector<double>> grad, energy;

    size_t blockOf(int p) const { return static_cast<size_t>((p - 1) / CENTRE_BLOCK); }
    size_t first(int p) const { return static_cast<size_t>(at[static_cast<size_t>(p)]); }
    const Near* of(int p) const { return near[blockOf(p)].data() + first(p); }
    double* gradOf(int p) { return grad[blockOf(p)].data() + 3 * first(p); }
    const double* gradOf(int p) const { return grad[blockOf(p)].data() + 3 * first(p); }
};

// The near neighbours of every particle, on all threads.
void gatherNear(const ScaledFrame& f, const FullListRows& rows, NearRows& N) {
    const int n = G.N_PARTICLES;
    N.blocks = Blocks{1, n, CENTRE_BLOCK};
    const int blockCount = N.blocks.count();
    N.at.resize(static_cast<size_t>(n) + 1);
    N.count.resize(static_cast<size_t>(n) + 1);
    N.near.resize(static_cast<size_t>(blockCount));
    FOR_BLOCKS(blockCount, [&](int b) {
        std::vector<Near>& store = N.near[static_cast<size_t>(b)];
        store.clear();
        for (int p = N.blocks.begin(b); p <= N.blocks.end(b); ++p) {
            N.at[static_cast<size_t>(p)] = static_cast<int>(store.size());
            for (int e = rows.start[p]; e < rows.start[p + 1]; ++e) {
                const int k = rows.entry[e];
                if (k == p) continue;
                Near c;
                f.separation(p, k, c.d[0], c.d[1], c.d[2]);
                const double r2 = c.d[0] * c.d[0] + c.d[1] * c.d[1] + c.d[2] * c.d[2];
                if (!(r2 < R2 * R2)) continue;
                c.r = std::sqrt(r2);
                c.fc = MARUYAMA_FC(c.r);
                if (!(c.fc > 0.0)) continue;
                c.k = k;
                store.push_back(c);
            }
            N.count[static_cast<size_t>(p)] = static_cast<int>(store.size()) - N.at[static_cast<size_t>(p)];
        }
    });
}

// The angle term of the bond order, for the cosine c of the angle.
inline double angleTerm(double c) { return ANGLE0 + ANGLE1 / ((1.0 + c) * (1.0 + c) + D0_SQ); }

// The bond energy of the carbon pair p, q (pq: q among p's near neighbours).
// The bond-order sums run over the partners with a non-zero cut-off value,
// in the order of the rows; the others add nothing.
double pairEnergy(const NearRows& N, int p, const Near& pq) {
    const int q = pq.k;
    const double* s = pq.d;
    const double r = pq.r;
    // Bond order of the ends: the angles at p between p->q and p->k, and at
    // q between q->p and q->k.
    double bp = 0.0, bq = 0.0;
    const Near* np = N.of(p);
    for (int m = 0; m < N.count[static_cast<size_t>(p)]; ++m) {
        const Near& b = np[m];
        if (b.k == q) continue;
        const double c = (s[0] * b.d[0] + s[1] * b.d[1] + s[2] * b.d[2]) / (r * b.r);
        bp += b.fc * angleTerm(c);
    }
    const Near* nq = N.of(q);
    for (int m = 0; m < N.count[static_cast<size_t>(q)]; ++m) {
        const Near& b = nq[m];
        if (b.k == p) continue;
        const double c = (s[0] * -b.d[0] + s[1] * -b.d[1] + s[2] * -b.d[2]) / (r * b.r);
        bq += b.fc * angleTerm(c);
    }
    const double order = (std::pow(1.0 + bp, MINUS_DELTA) + std::pow(1.0 + bq, MINUS_DELTA)) / 2.0;
    return pq.fc * (REPULSIVE * std::exp(REPULSIVE_EXP * (r - RE)) - order * ATTRACTIVE * std::exp(ATTRACTIVE_EXP * (r - RE)));
}

// Whether near neighbour q of carbon p closes a carbon pair counted at p.
inline bool countedAt(const int8_t* type, int p, int q) { return q < p && type[q] != SECOND_SPECIES; }

// The bond-order energy of the carbon pairs, each pair once (eV): the pair
// energies on all threads, summed in the order of one loop over the pairs.
double bondOrderTerm(const ScaledFrame& f, const FullListRows& rows, NearRows& N) {
    gatherNear(f, rows, N);
    const int n = G.N_PARTICLES;
    const int8_t* type = G.PARTICLE_TYPE.data();
    N.energy.resize(N.near.size());
    FOR_BLOCKS(N.blocks.count(), [&](int b) {
        std::vector<double>& e = N.energy[static_cast<size_t>(b)];
        e.resize(N.near[static_cast<size_t>(b)].size());
        for (int p = N.blocks.begin(b); p <= N.blocks.end(b); ++p) {
            if (type[p] == SECOND_SPECIES) continue;
            const Near* np = N.of(p);
            for (int a = 0; a < N.count[static_cast<size_t>(p)]; ++a)
                if (countedAt(type, p, np[a].k)) e[N.first(p) + static_cast<size_t>(a)] = pairEnergy(N, p, np[a]);
        }
    });
    double sum = 0.0;
    for (int p = 1; p <= n; ++p) {
        if (type[p] == SECOND_SPECIES) continue;
        const Near* np = N.of(p);
        const double* e = N.energy[N.blockOf(p)].data() + N.first(p);
        for (int a = 0; a < N.count[static_cast<size_t>(p)]; ++a)
            if (countedAt(type, p, np[a].k)) sum += e[a];
    }
    return sum;
}

// d fc / dr.
inline double cutoffSlope(double r) {
    if (r >= R2 || r <= R1) return 0.0;
    return -0.5 * PHASE * std::sin((r - R1) * PHASE);
}

// Scratch of one centre: per neighbour the slope of the cut-off, 1/r and
// the unit vector of the separation; per two neighbours the cosine of their
// angle and the angle term with its slope.
struct CentreScratch {
    std::vector<double> slope, inverse, unit, cosine, angle, angleSlope;
};

// The gradient of the share of carbon centre p in the energy of its carbon
// bonds, fc(r_pq) [VR(r_pq) - B_pq VA(r_pq)] / 2 for each carbon q with the
// bond order B_pq = (1 + b_pq)^-delta of the angles at p, with respect to
// the separations of its near neighbours: grad[m] = dE/d(r_p - r_k) of
// neighbour m (eV/Å). Both ends' shares make the energy of the pair.
void bondGradients(const Near* nb, int count, const int8_t* type, CentreScratch& S, double* grad) {
    const size_t n = static_cast<size_t>(count);
    S.slope.resize(n), S.inverse.resize(n), S.unit.resize(3 * n);
    S.cosine.resize(n * n), S.angle.resize(n * n), S.angleSlope.resize(n * n);
    for (size_t m = 0; m < n; ++m) {
        S.slope[m] = cutoffSlope(nb[m].r);
        S.inverse[m] = 1.0 / nb[m].r;
        for (int x = 0; x < 3; ++x) S.unit[3 * m + x] = nb[m].d[x] * S.inverse[m];
    }
    // The angle terms g and dg/dcos of each two neighbours.
    for (size_t j = 0; j < n; ++j)
        for (size_t k = j + 1; k < n; ++k) {
            const double* u = &S.unit[3 * j];
            const double* v = &S.unit[3 * k];
            const double c = u[0] * v[0] + u[1] * v[1] + u[2] * v[2];
            const double denominator = (1.0 + c) * (1.0 + c) + D0_SQ;
            S.cosine[j * n + k] = S.cosine[k * n + j] = c;
            S.angle[j * n + k] = S.angle[k * n + j] = ANGLE0 + ANGLE1 / denominator;
            S.angleSlope[j * n + k] = S.angleSlope[k * n + j] = -2.0 * ANGLE1 * (1.0 + c) / (denominator * denominator);
        }
    for (size_t m = 0; m < 3 * n; ++m) grad[m] = 0.0;
    for (size_t j = 0; j < n; ++j) {
        const Near& a = nb[j];
        if (type[a.k] == SECOND_SPECIES) continue;
        double order = 0.0;
        for (size_t k = 0; k < n; ++k)
            if (k != j) order += nb[k].fc * S.angle[j * n + k];
        const double B = std::pow(1.0 + order, MINUS_DELTA);
        const double vr = REPULSIVE * std::exp(REPULSIVE_EXP * (a.r - RE));
        const double va = ATTRACTIVE * std::exp(ATTRACTIVE_EXP * (a.r - RE));
        const double* u = &S.unit[3 * j];
        // Along the bond at a fixed bond order.
        const double radial = 0.5 * (S.slope[j] * (vr - B * va) + a.fc * (REPULSIVE_EXP * vr - B * ATTRACTIVE_EXP * va));
        for (int x = 0; x < 3; ++x) grad[3 * j + x] += radial * u[x];
        // Through the bond order: dB/db = -delta B / (1 + b); the cosine c
        // of unit vectors u, v changes by (v - c u) / r_u along u's
        // separation.
        const double dEdOrder = -0.5 * a.fc * va * (MINUS_DELTA * B / (1.0 + order));
        for (size_t k = 0; k < n; ++k) {
            if (k == j) continue;
            const double* v = &S.unit[3 * k];
            const double c = S.cosine[j * n + k];
            const double alongK = dEdOrder * S.slope[k] * S.angle[j * n + k];
            const double byCos = dEdOrder * nb[k].fc * S.angleSlope[j * n + k];
            const double byCosJ = byCos * S.inverse[j], byCosK = byCos * S.inverse[k];
            for (int x = 0; x < 3; ++x) {
                grad[3 * j + x] += byCosJ * (v[x] - c * u[x]);
                grad[3 * k + x] += alongK * v[x] + byCosK * (u[x] - c * v[x]);
            }
        }
    }
}

// The bond gradients of every carbon centre, on all threads.
void centreGradients(NearRows& N) {
    const int8_t* type = G.PARTICLE_TYPE.data();
    N.grad.resize(N.near.size());
    FOR_BLOCKS(N.blocks.count(), [&](int b) {
        N.grad[static_cast<size_t>(b)].resize(3 * N.near[static_cast<size_t>(b)].size());
        CentreScratch scratch;
        for (int p = N.blocks.begin(b); p <= N.blocks.end(b); ++p)
            if (type[p] != SECOND_SPECIES) bondGradients(N.of(p), N.count[static_cast<size_t>(p)], type, scratch, N.gradOf(p));
    });
}

// Adds to the force on particle j what the carbon centres give it, centre by
// centre in increasing order as one loop over the centres adds them: as a
// centre, the reactions of its neighbours in their order; as a neighbour of
// centre p (every such p is among j's near neighbours), +grad of its slot in
// p.
void gatherForce(const NearRows& N, const int8_t* type, double toForce, int j, double* const* force) {
    double F[3] = {force[0][j], force[1][j], force[2][j]};
    const auto own = [&] {
        const double* g = N.gradOf(j);
        for (int m = 0; m < N.count[static_cast<size_t>(j)]; ++m)
            for (int c = 0; c < 3; ++c) F[c] -= toForce * g[3 * m + c];
    };
    bool ownDone = type[j] == SECOND_SPECIES;
    const Near* nj = N.of(j);
    for (int a = 0; a < N.count[static_cast<size_t>(j)]; ++a) {
        const int p = nj[a].k;
        if (!ownDone && p > j) own(), ownDone = true;
        if (type[p] == SECOND_SPECIES) continue;
        const Near* np = N.of(p);
        const double* g = N.gradOf(p);
        for (int m = 0; m < N.count[static_cast<size_t>(p)]; ++m) {
            if (np[m].k != j) continue;
            for (int c = 0; c < 3; ++c) F[c] += toForce * g[3 * m + c];
            break;
        }
    }
    if (!ownDone) own();
    for (int c = 0; c < 3; ++c) force[c][j] = F[c];
}

// Adds the Morse forces, on all threads: each particle works out those of
// its pairs from its own row, in the order of the row. One loop over the
// pairs (p, q < p) would add +f to p and -f to q, with f worked out from
// r_p - r_q: q's own work gives it the same force to the last bit, as the
// separations of the two ends are exact opposites.
void morseForces(const ScaledFrame& f, const FullListRows& rows, double toForce, double* const* force) {
    const int8_t* type = G.PARTICLE_TYPE.data();
    const Blocks blocks{1, G.N_PARTICLES, CENTRE_BLOCK};
    FOR_BLOCKS(blocks.count(), [&](int b) {
        for (int j = blocks.begin(b); j <= blocks.end(b); ++j) {
            const bool second = type[j] == SECOND_SPECIES;
            double F[3] = {force[0][j], force[1][j], force[2][j]};
            for (int e = rows.start[j]; e < rows.start[j + 1]; ++e) {
                const int q = rows.entry[e];
                if (second == (type[q] == SECOND_SPECIES)) continue;
                double s[3];
                f.separation(j, q, s[0], s[1], s[2]);
                const double r = std::sqrt(s[0] * s[0] + s[1] * s[1] + s[2] * s[2]);
                if (!(r < MORSE_RC)) continue;
                double slope;
                morsePair(r, slope);
                for (int c = 0; c < 3; ++c) F[c] += toForce * (-slope * s[c] / r);
            }
            for (int c = 0; c < 3; ++c) force[c][j] = F[c];
        }
    });
}

// Whether carbon and the second species are both present.
bool bothSpecies() {
    bool carbon = false, second = false;
    for (int i = 1; i <= G.N_PARTICLES; ++i) {
        if (G.PARTICLE_TYPE[static_cast<size_t>(i)] == SECOND_SPECIES) second = true;
        else carbon = true;
    }
    return carbon && second;
}

}  // namespace

// The near rows of the energy and of the forces, kept between evaluations.
struct MaruyamaWorkspace {
    NearRows energy, forces;
};

double MARUYAMA_FC(double r) {
    if (r >= R2) return 0.0;
    if (r <= R1) return 1.0;
    return 0.5 + 0.5 * std::cos((r - R1) * PHASE);
}

double MARUYAMA_REACH() { return bothSpecies() ? MORSE_RC : R2; }

double MARUYAMAPOTENTIAL() {
    REQUIRE_FORCE_UNITS();
    ScaledFrame f(G.LENGTH_UNIT);
    const FullListRows rows = MANY_BODY_LIST(true, MARUYAMA_REACH(), f, G.MARUYAMA_LIST_STEP);
    NearRows& N = KernelWorkspace::of<MaruyamaWorkspace>(G.KERNEL_WORKSPACE.maruyama).energy;
    return (bondOrderTerm(f, rows, N) + morseTerm(f, rows, nullptr)) / G.ENERGY_UNIT;
}

void MARUYAMAFORCES(int v) {
    if (v != 0) ERR_MSG("MaruyamaNumericForces : nVol /= 0");
    REQUIRE_FORCE_UNITS();
    const ScaledFrame f(G.LENGTH_UNIT);
    const FullListRows rows = MANY_BODY_LIST(true, MARUYAMA_REACH(), f, G.MARUYAMA_LIST_STEP);
    const double toForce = G.LENGTH_UNIT / G.ENERGY_UNIT;
    double* const force[3] = {G.FORCE_X.data(), G.FORCE_Y.data(), G.FORCE_Z.data()};
    const int8_t* type = G.PARTICLE_TYPE.data();
    // The gradients of every carbon centre first, then each particle gathers
    // what it receives: the neighbour of a centre takes +grad, the centre the
    // reaction, summed as one loop over the centres sums them.
    NearRows& N = KernelWorkspace::of<MaruyamaWorkspace>(G.KERNEL_WORKSPACE.maruyama).forces;
    gatherNear(f, rows, N);
    centreGradients(N);
    FOR_BLOCKS(N.blocks.count(), [&](int b) {
        for (int j = N.blocks.begin(b); j <= N.blocks.end(b); ++j) gatherForce(N, type, toForce, j, force);
    });
    if (bothSpecies()) morseForces(f, rows, toForce, force);
    if (!STRESS_DUE()) return;
    Virial morse;
    morseTerm(f, rows, &morse);
    Virial bonds;
    for (int p = 1; p <= G.N_PARTICLES; ++p) {
        if (type[p] == SECOND_SPECIES) continue;
        const Near* np = N.of(p);
        const double* g = N.gradOf(p);
        for (int m = 0; m < N.count[static_cast<size_t>(p)]; ++m) {
            const double s[3] = {-np[m].d[0], -np[m].d[1], -np[m].d[2]};
            bonds.add(s, g + 3 * m);
        }
    }
    morse.addTo(0, 1.0 / G.ENERGY_UNIT);
    bonds.addTo(0, 1.0 / G.ENERGY_UNIT);
}

void MARUYAMANUMERICFORCES(int v) {
    if (v != 0) ERR_MSG("MaruyamaNumericForces : nVol /= 0");
    REQUIRE_FORCE_UNITS();
    ScaledFrame f(G.LENGTH_UNIT);
    const FullListRows rows = MANY_BODY_LIST(true, MARUYAMA_REACH(), f, G.MARUYAMA_LIST_STEP);
    // Row p: p and the entries within reach of the bond-order cut-off after a trial move.
    BUILD_BOND_ROWS(f, rows, STEP + R2, true);
    NearRows N;
    const auto bondOrder = [&](const ScaledFrame& frame) { return bondOrderTerm(frame, rows, N); };
    // The Morse pairs are plain pair terms with a hard cut-off: analytic
    // forces and virial. The bond order is differenced, by particle moves for
    // the forces and by strains of the whole frame for its virial.
    CENTRAL_DIFFERENCE_FORCES(f, STEP, [&](int) { return bondOrder(f); });
    double* const force[3] = {G.FORCE_X.data(), G.FORCE_Y.data(), G.FORCE_Z.data()};
    morseForces(f, rows, G.LENGTH_UNIT / G.ENERGY_UNIT, force);
    if (!STRESS_DUE()) return;
    Virial w;
    morseTerm(f, rows, &w);
    const Virial bonds = STRAIN_DIFFERENCE_VIRIAL(f, STRAIN_STEP, bondOrder);
    w.addTo(0, 1.0 / G.ENERGY_UNIT);
    bonds.addTo(0, 1.0 / G.ENERGY_UNIT);
}

}  // namespace zuro
