// Reference embedded-atom kernel over tabulated functions. Particle i of
// type t_i sits in the host density its neighbours give,
//   rho_i = sum_{j != i} f_{t_j}(r_ij),
// and the energy is
//   E = sum_{i<j} phi_{t_i t_j}(r_ij) + sum_i F_{t_i}(rho_i),
// with the pair functions phi of the pair slots, the densities f and the
// embedding functions F of each type, all interpolated in their tables (f
// is 0 beyond its last distance; F continues its last interval). A pair
// exchanges the force along its separation of
//   dE/dr = phi'(r) + F'_{t_i}(rho_i) f'_{t_j}(r) + F'_{t_j}(rho_j) f'_{t_i}(r),
// its embedding part while both types embed. A pair adds to the densities
// only when both types have a density table.

#include <algorithm>
#include <cmath>
#include <vector>

#include "core/globals.h"
#include "interactions/box_geometry.h"
#include "interactions/pair_kinds.h"
#include "interactions/pair_model.h"
#include "interactions/reference/reference_kernels.h"
#include "interactions/tables.h"

namespace zuro::reference {

namespace {

bool hasTable(const EamTable& t) {
    return t.n >= 2 && t.values.size() >= static_cast<size_t>(t.n) && t.derivatives.size() >= static_cast<size_t>(t.n);
}

}  // namespace

Evaluation EAM() {
    const int n = G.N_PARTICLES;
    Evaluation out;
    out.force.assign(3 * (static_cast<size_t>(n) + 1), 0.0);
    const PairModel m = PairModel::fromState(false);
    const auto type = [](int i) { return static_cast<int>(G.PARTICLE_TYPE[static_cast<size_t>(i)]); };
    const auto dens = [](int t) { return hasTable(G.eam_dens[static_cast<size_t>(t)]); };
    const auto embeds = [](int t) { return hasTable(G.tot_dens[static_cast<size_t>(t)]); };
    // The separation r_j - r_i, minimum image, and its square.
    const auto separation = [&](int i, int j, double* d) {
        for (int c = 0; c < 3; ++c) d[c] = G.POSITIONS[3 * static_cast<size_t>(j) + c] - G.POSITIONS[3 * static_cast<size_t>(i) + c];
        if (m.cell.any) m.cell.apply(d[0], d[1], d[2]);
        return d[0] * d[0] + d[1] * d[1] + d[2] * d[2];
    };

    // The density pass.
    // (On the grid the kernel takes for these terms.)
    std::vector<std::vector<double>> densityTerms(static_cast<size_t>(n) + 1);
    double largestTerm = 0.0, mostTerms = 0.0;
    for (int i = 1; i <= n; ++i)
        for (int j = 1; j <= n; ++j) {
            double d[3];
            if (j == i || !dens(type(i)) || !dens(type(j))) continue;
            const double r2 = separation(i, j, d);
            const double f = RO_TABLE(r2, type(j));
            if (f == 0.0) continue;
            densityTerms[static_cast<size_t>(i)].push_back(f);
            largestTerm = std::max(largestTerm, std::fabs(f));
        }
    for (const auto& t : densityTerms) mostTerms = std::max(mostTerms, static_cast<double>(t.size()));
    FixedSums density(static_cast<size_t>(n) + 1, EAM_DENSITY_GRID(largestTerm, MOST_TERMS(n, mostTerms)));
    for (size_t i = 1; i < densityTerms.size(); ++i)
        for (const double f : densityTerms[i]) density.add(i, f);
    const std::vector<double> rho = density.all();

    // The energy: the pairs within their cut-off, then the embedding.
    double energy = 0.0;
    for (int i = 1; i < n; ++i)
        for (int j = i + 1; j <= n; ++j) {
            double d[3];
            const double r2 = separation(i, j, d);
            const SlotEval& e = m.pairSlot(type(i), type(j));
            if (r2 <= e.rc2) energy += slotEnergy(e, r2);
        }
    for (int i = 1; i <= n; ++i)
        if (embeds(type(i))) energy += E_TABLE(rho[static_cast<size_t>(i)], type(i));
    out.energy = energy;

    // The force pass: F'(rho) of every embedding particle, then each pair.
    std::vector<double> slope(static_cast<size_t>(n) + 1, 0.0);
    for (int i = 1; i <= n; ++i)
        if (embeds(type(i))) slope[static_cast<size_t>(i)] = DEDRO_TABLE(rho[static_cast<size_t>(i)], type(i));
    struct Term {
        int i, j;
        double c, d[3];
    };
    std::vector<Term> terms;
    std::vector<double> taken(static_cast<size_t>(n) + 1, 0.0);
    double largest = 0.0;
    for (int i = 1; i < n; ++i)
        for (int j = i + 1; j <= n; ++j) {
            Term t{i, j, 0.0, {}};
            const double r2 = separation(i, j, t.d);
            const int ti = type(i), tj = type(j);
            const SlotEval& e = m.pairSlot(ti, tj);
            const double r = std::sqrt(r2);
            double g = r2 < e.rc2 ? slotDerivative(e, r) : 0.0;
            if (embeds(ti) && embeds(tj))
                g = g + slope[static_cast<size_t>(i)] * DRODR_TABLE(r, tj) + slope[static_cast<size_t>(j)] * DRODR_TABLE(r, ti);
            if (g == 0.0) continue;
            // With d from i to j, i takes c d and j the opposite.
            t.c = g / r;
            largest = std::max(largest, std::fabs(t.c));
            taken[static_cast<size_t>(i)] += 1, taken[static_cast<size_t>(j)] += 1;
            terms.push_back(t);
        }
    // The grids the kernel takes for these terms: the finest its force rows
    // share, bounded by the farthest a term reaches (the pair cut-off of
    // one type whose force ends there, else the widest reach of any types).
    const auto reach2 = [&](int a, int b) {
        const double rc2 = m.pairSlot(a, b).rc2;
        if (!embeds(a) || !embeds(b)) return rc2;
        double reach = 0.0;
        for (const int t : {a, b})
            if (dens(t)) reach = std::max(reach, G.eam_dens[static_cast<size_t>(t)].last);
        return std::max(rc2, reach * reach);
    };
    bool oneType = true;
    for (int i = 2; i <= n; ++i) oneType = oneType && type(i) == type(1);
    double widest = 0.0;
    if (oneType && reach2(type(1), type(1)) == m.pairSlot(type(1), type(1)).rc2) {
        widest = reach2(type(1), type(1));
    } else {
        for (int a = 1; a <= MAX_TYPES; ++a)
            for (int b = 1; b <= MAX_TYPES; ++b) widest = std::max(widest, reach2(a, b));
    }
    const FixedGrid grid = FINEST_SHARED_GRID(FixedGrid::FOR_FORCES(G.LENGTH_UNIT / G.ENERGY_UNIT), largest * std::sqrt(widest),
                                              MOST_TERMS(n, *std::max_element(taken.begin(), taken.end())));
    FixedSums force(out.force.size(), grid);
    WholeSums stress(6, SumGrid::FOR_ENERGIES(1.0 / G.ENERGY_UNIT).taking(largest * widest));
    for (const Term& t : terms) {
        for (int a = 0; a < 3; ++a) {
            force.add(3 * static_cast<size_t>(t.i) + a, t.c * t.d[a]);
            force.subtract(3 * static_cast<size_t>(t.j) + a, t.c * t.d[a]);
        }
        const int row[6] = {0, 1, 2, 0, 1, 2}, col[6] = {0, 1, 2, 1, 2, 0};
        for (int s = 0; s < 6; ++s) stress.add(static_cast<size_t>(s), t.c * t.d[row[s]] * t.d[col[s]]);
    }
    out.force = force.all();
    for (size_t s = 0; s < 6; ++s) out.stress[s] = stress.value(s);
    return out;
}

}  // namespace zuro::reference
