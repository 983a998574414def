// Reference RGL (second-moment tight binding) kernel. With x = r / r0 - 1
// (r in Å) and the parameters A, xi, p, q, r0 of the slot of the pair (1, 1)
// (the script gives A and xi negative), particle k has
//   E_k = -( sqrt(xi^2 S_k) + A R_k ),  S_k = sum_l exp(-2 q x_kl),
//   R_k = sum_l exp(-p x_kl),
// over its partners l closer than the cut-off. A pair k, l pushes k along
// d = r_k - r_l with the force g d / r,
//   g = q xi / r0 exp(-2 q x) (1/sqrt(S_k) + 1/sqrt(S_l)) - 2 A p / r0 exp(-p x),
// and l with the opposite force.

#include <algorithm>
#include <cmath>
#include <vector>

#include "core/err_msg.h"
#include "core/globals.h"
#include "interactions/box_geometry.h"
#include "interactions/pair_kinds.h"
#include "interactions/reference/reference_kernels.h"

namespace zuro::reference {

Evaluation RGL() {
    const int n = G.N_PARTICLES;
    Evaluation out;
    out.force.assign(3 * (static_cast<size_t>(n) + 1), 0.0);
    if (n < 1) return out;
    const PairSlot& p = G.PAIR_POT[1];
    const double A = p.P1, xi = p.P2, pe = p.P3, q = p.P4, r0 = p.P5, rc2 = p.RC_SQ;
    if (rc2 > 0.0 && !(r0 > 0.0)) ERR_MSG("Error in RGL_FORCE: rgl_r0 of the pair 1 1 must be positive");
    REQUIRE_FORCE_UNITS();
    const double L = G.LENGTH_UNIT;
    const MinimumImage cell = MinimumImage::fromState();
    const auto separation = [&](int k, int l, double* d) {
        for (int c = 0; c < 3; ++c) d[c] = G.POSITIONS[3 * static_cast<size_t>(k) + c] - G.POSITIONS[3 * static_cast<size_t>(l) + c];
        if (cell.any) cell.apply(d[0], d[1], d[2]);
        return d[0] * d[0] + d[1] * d[1] + d[2] * d[2];
    };
    const auto x = [&](double r2) { return L * std::sqrt(r2) / r0 - 1.0; };

    // The band sums S of every particle, and its energy's sums xi^2 S and A R,
    // on the finest grid that takes the largest term as many times as a
    // particle has partners.
    struct Term {
        int k;
        double t[3];
    };
    std::vector<Term> terms;
    std::vector<double> partners(static_cast<size_t>(n) + 1, 0.0);
    double largest = 0.0;
    for (int k = 1; k <= n; ++k)
        for (int l = 1; l <= n; ++l) {
            double d[3];
            if (l == k) continue;
            const double r2 = separation(k, l, d);
            if (!(r2 < rc2)) continue;
            if (r2 == 0.0) ERR_MSG("Error in RGL_FORCE: two particles at the same place");
            const double band = std::exp(-2.0 * q * x(r2));
            terms.push_back({k, {band, xi * xi * band, A * std::exp(-pe * x(r2))}});
            for (const double t : terms.back().t) largest = std::max(largest, std::fabs(t));
            partners[static_cast<size_t>(k)] += 1.0;
        }
    const FixedGrid grid = FixedGrid(62).taking(largest, std::max(1.0, *std::max_element(partners.begin(), partners.end())));
    FixedSums sumS(static_cast<size_t>(n) + 1, grid), sumB(sumS), sumR(sumS);
    for (const Term& t : terms) {
        sumS.add(static_cast<size_t>(t.k), t.t[0]);
        sumB.add(static_cast<size_t>(t.k), t.t[1]);
        sumR.add(static_cast<size_t>(t.k), t.t[2]);
    }
    const std::vector<double> S = sumS.all(), B = sumB.all(), R = sumR.all();
    double energy = 0.0;
    for (int k = 1; k <= n; ++k) energy -= std::sqrt(B[static_cast<size_t>(k)]) + R[static_cast<size_t>(k)];
    out.energy = energy / G.ENERGY_UNIT;

    // Each pair k < l once; the force from eV/Å to internal units.
    const double fs = L / G.ENERGY_UNIT;
    FixedSums force(out.force.size(), FixedGrid::FOR_FORCES(fs));
    WholeSums stress(6);
    for (int k = 1; k < n; ++k)
        for (int l = k + 1; l <= n; ++l) {
            double d[3];
            const double r2 = separation(k, l, d);
            if (!(r2 < rc2)) continue;
            const double r = std::sqrt(r2);
            const double g = q * xi / r0 * std::exp(-2.0 * q * x(r2)) *
                                 (1.0 / std::sqrt(S[static_cast<size_t>(k)]) + 1.0 / std::sqrt(S[static_cast<size_t>(l)])) -
                             2.0 * A * pe / r0 * std::exp(-pe * x(r2));
            const double gs = g * fs;
            for (size_t a = 0; a < 3; ++a) {
                force.add(3 * static_cast<size_t>(k) + a, gs * d[a] / r);
                force.subtract(3 * static_cast<size_t>(l) + a, gs * d[a] / r);
            }
            // The strain derivative of the pair: -(force on k)_a d_b.
            const int row[6] = {0, 1, 2, 0, 1, 2}, col[6] = {0, 1, 2, 1, 2, 0};
            for (size_t s = 0; s < 6; ++s) stress.subtract(s, gs / r * d[row[s]] * d[col[s]]);
        }
    out.force = force.all();
    for (size_t s = 0; s < 6; ++s) out.stress[s] = stress.value(s);
    return out;
}

}  // namespace zuro::reference
