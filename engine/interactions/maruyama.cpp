// Potential kind 5: a Brenner-type bond-order potential of carbon (every
// type but 2) with built-in parameters, plus a Morse term between carbon and
// the atoms of type 2, which do not interact with each other. The energy is
// analytic; the forces of the bond order are central differences of its
// total, its virial central differences by strain; the Morse term has
// analytic forces and virial. Lengths in Å and energies in eV inside.

#include <cmath>
#include <vector>

#include "command/err_msg.h"
#include "command/globals.h"
#include "interactions/energy.h"
#include "interactions/force_routines.h"
#include "interactions/full_list.h"
#include "interactions/many_body.h"
#include "interactions/pair_kinds.h"
#include "interactions/pair_loop.h"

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

// Morse energy of carbon with the atoms of type 2, each pair of the full
// list once (eV). With `forces` its forces are added and its virial summed
// into w (eV).
double morseTerm(const ScaledFrame& f, const FullListRows& rows, bool forces, Virial* w) {
    const int n = G.N_PARTICLES;
    const int8_t* type = G.PARTICLE_TYPE.data();
    const double toForce = G.LENGTH_UNIT / G.ENERGY_UNIT;
    double* force[3] = {G.FORCE_X.data(), G.FORCE_Y.data(), G.FORCE_Z.data()};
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
            const double x = r - MORSE_R0;
            const double e2 = std::exp(-2.0 * MORSE_ALPHA * x), e1 = std::exp(-MORSE_ALPHA * x);
            sum += MORSE_D * (e2 - 2.0 * e1);
            if (!forces) continue;
            // dU/dr, and the force on p along s.
            const double slope = 2.0 * MORSE_ALPHA * MORSE_D * (e1 - e2);
            const double fp[3] = {-slope * s[0] / r, -slope * s[1] / r, -slope * s[2] / r};
            for (int c = 0; c < 3; ++c) {
                force[c][p] += toForce * fp[c];
                force[c][q] -= toForce * fp[c];
            }
            if (w) w->add(s, fp);
        }
    }
    return sum;
}

// The bond-order energy of the carbon pairs, each pair of the full list once
// (eV). The bond-order sums run over the partners with a non-zero cut-off
// value, in the order of the rows; the others add nothing.
double bondOrderTerm(const ScaledFrame& f, const FullListRows& rows, std::vector<Near>& near,
                     std::vector<int>& nearStart) {
    const int n = G.N_PARTICLES;
    const int8_t* type = G.PARTICLE_TYPE.data();
    near.clear();
    nearStart.resize(static_cast<size_t>(n) + 2);
    for (int p = 1; p <= n; ++p) {
        nearStart[static_cast<size_t>(p)] = static_cast<int>(near.size());
        for (int e = rows.start[p]; e < rows.start[p + 1]; ++e) {
            const int k = rows.entry[e];
            if (k == p) continue;
            Near b;
            f.separation(p, k, b.d[0], b.d[1], b.d[2]);
            const double r2 = b.d[0] * b.d[0] + b.d[1] * b.d[1] + b.d[2] * b.d[2];
            if (!(r2 < R2 * R2)) continue;
            b.r = std::sqrt(r2);
            b.fc = MARUYAMA_FC(b.r);
            if (!(b.fc > 0.0)) continue;
            b.k = k;
            near.push_back(b);
        }
    }
    nearStart[static_cast<size_t>(n) + 1] = static_cast<int>(near.size());

    double sum = 0.0;
    for (int p = 1; p <= n; ++p) {
        if (type[p] == SECOND_SPECIES) continue;
        // Pairs q < p within the cut-off are among p's near partners.
        for (int a = nearStart[static_cast<size_t>(p)]; a < nearStart[static_cast<size_t>(p) + 1]; ++a) {
            const Near& pq = near[static_cast<size_t>(a)];
            const int q = pq.k;
            if (q >= p || type[q] == SECOND_SPECIES) continue;
            const double* s = pq.d;
            const double r = pq.r;
            // Bond order of the ends: the angles at p between p->q and p->k,
            // and at q between q->p and q->k.
            double bp = 0.0, bq = 0.0;
            for (int m = nearStart[static_cast<size_t>(p)]; m < nearStart[static_cast<size_t>(p) + 1]; ++m) {
                const Near& b = near[static_cast<size_t>(m)];
                if (b.k == q) continue;
                const double c = (s[0] * b.d[0] + s[1] * b.d[1] + s[2] * b.d[2]) / (r * b.r);
                bp += b.fc * (ANGLE0 + ANGLE1 / ((1.0 + c) * (1.0 + c) + D0_SQ));
            }
            for (int m = nearStart[static_cast<size_t>(q)]; m < nearStart[static_cast<size_t>(q) + 1]; ++m) {
                const Near& b = near[static_cast<size_t>(m)];
                if (b.k == p) continue;
                const double c = (s[0] * -b.d[0] + s[1] * -b.d[1] + s[2] * -b.d[2]) / (r * b.r);
                bq += b.fc * (ANGLE0 + ANGLE1 / ((1.0 + c) * (1.0 + c) + D0_SQ));
            }
            const double order = (std::pow(1.0 + bp, MINUS_DELTA) + std::pow(1.0 + bq, MINUS_DELTA)) / 2.0;
            sum += pq.fc * (REPULSIVE * std::exp(REPULSIVE_EXP * (r - RE)) - order * ATTRACTIVE * std::exp(ATTRACTIVE_EXP * (r - RE)));
        }
    }
    return sum;
}

// BUILDFBOND of this potential: row p takes p itself and every entry of its
// full-list row within reach of the bond-order cut-off after a trial move.
void buildBonds(const ScaledFrame& f, const FullListRows& rows) {
    const double reach = STEP + R2;
    const int n = G.N_PARTICLES;
    auto& start = G.BOND_START;
    auto& list = G.BOND_LIST;
    start.assign(static_cast<size_t>(n) + 2, 0);
    list.assign(1, 0);
    for (int p = 1; p <= n; ++p) {
        start[static_cast<size_t>(p)] = static_cast<int>(list.size());
        for (int e = rows.start[p]; e < rows.start[p + 1]; ++e) {
            const int q = rows.entry[e];
            if (q != p) {
                double dx, dy, dz;
                f.separation(p, q, dx, dy, dz);
                if (std::fabs(dx) > reach || std::fabs(dy) > reach || std::fabs(dz) > reach) continue;
                if (dx * dx + dy * dy + dz * dz > reach * reach) continue;
            }
            if (static_cast<long long>(list.size()) > G.BOND_LIST_CAPACITY) ERR_MSG("(N_BondNeighbors > MaxBondNeighbor) ");
            list.push_back(q);
        }
    }
    start[static_cast<size_t>(n) + 1] = static_cast<int>(list.size());
}

}  // namespace

double MARUYAMA_FC(double r) {
    if (r >= R2) return 0.0;
    if (r <= R1) return 1.0;
    return 0.5 + 0.5 * std::cos((r - R1) * PHASE);
}

double MARUYAMA_REACH() {
    bool carbon = false, second = false;
    for (int i = 1; i <= G.N_PARTICLES; ++i) {
        if (G.PARTICLE_TYPE[static_cast<size_t>(i)] == SECOND_SPECIES) second = true;
        else carbon = true;
    }
    return carbon && second ? MORSE_RC : R2;
}

double MARUYAMAPOTENTIAL() {
    REQUIRE_FORCE_UNITS();
    ScaledFrame f(G.LENGTH_UNIT);
    const FullListRows rows = MANY_BODY_LIST(true, MORSE_RC, f, G.MARUYAMA_LIST_STEP);
    std::vector<Near> near;
    std::vector<int> nearStart;
    return (bondOrderTerm(f, rows, near, nearStart) + morseTerm(f, rows, false, nullptr)) / G.ENERGY_UNIT;
}

void MARUYAMANUMERICFORCES(int v) {
    if (v != 0) ERR_MSG("MaruyamaNumericForces : nVol /= 0");
    REQUIRE_FORCE_UNITS();
    ScaledFrame f(G.LENGTH_UNIT);
    const FullListRows rows = MANY_BODY_LIST(true, MORSE_RC, f, G.MARUYAMA_LIST_STEP);
    buildBonds(f, rows);
    std::vector<Near> near;
    std::vector<int> nearStart;
    const auto bondOrder = [&](const ScaledFrame& frame) { return bondOrderTerm(frame, rows, near, nearStart); };
    // The Morse pairs are plain pair terms with a hard cut-off: analytic
    // forces and virial. The bond order is differenced, by particle moves for
    // the forces and by strains of the whole frame for its virial.
    CENTRAL_DIFFERENCE_FORCES(f, STEP, [&](int) { return bondOrder(f); });
    const bool stress = STRESS_DUE();
    Virial w;
    morseTerm(f, rows, true, stress ? &w : nullptr);
    if (!stress) return;
    const Virial bonds = STRAIN_DIFFERENCE_VIRIAL(f, STRAIN_STEP, bondOrder);
    w.addTo(0, 1.0 / G.ENERGY_UNIT);
    bonds.addTo(0, 1.0 / G.ENERGY_UNIT);
}

}  // namespace zuro
