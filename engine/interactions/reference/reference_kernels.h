// Plain reference kernels of the many-body kinds: every pair and triplet of
// the whole system visited in turn with its minimum image, no lists, no
// vector lanes, no threads, each written as the formula reads. The engine's
// runs never call them; the tests hold the fast kernels to them.
#pragma once

#include <array>
#include <vector>

#include "core/exact_sums.h"

namespace zuro::reference {

// The engine's kernels sum per-particle values (forces, densities) in 64-bit
// fixed point and whole-system values (the stress) in exact 128-bit sums
// (core/exact_sums.h), in any order; a reference sums them alike, on the
// grids the kernels use.
struct FixedSums {
    std::vector<uint64_t> q;
    FixedGrid grid;
    FixedSums(size_t n, const FixedGrid& g) : q(n, 0), grid(g) {}
    void add(size_t k, double x) { q[k] += TO_FIXED(x, grid); }
    void subtract(size_t k, double x) { q[k] -= TO_FIXED(x, grid); }
    std::vector<double> all() const {
        std::vector<double> v(q.size());
        for (size_t k = 0; k < v.size(); ++k) v[k] = FROM_FIXED(q[k], grid);
        return v;
    }
};
struct WholeSums {
    std::vector<ExactSum> values;
    SumGrid grid;
    explicit WholeSums(size_t n, const SumGrid& g = SumGrid()) : values(n), grid(g) {}
    void add(size_t k, double x) { values[k].add(x, grid); }
    void subtract(size_t k, double x) { values[k].add(-x, grid); }
    double value(size_t k) const { return values[k].value(grid); }
};

// What one evaluation of the whole system gives, in internal units, in the
// form the force dispatch leaves it (GLOBAL_FORCES, then EPOT times N).
struct Evaluation {
    double energy = 0.0;        // potential energy of the whole system
    std::vector<double> force;  // x, y, z of particle i at 3i, 3i+1, 3i+2
    // The stress sums of the whole system (element 0 of STRESS_SUM): the
    // derivatives of the energy by the strains xx, yy, zz, xy, yz, zx, each
    // summed with the index order its fast kernel uses.
    std::array<double, 6> stress{};
};

// Tabulated embedded-atom method: a density pass, then a force pass.
Evaluation EAM();
// Stillinger-Weber silicon with Watanabe's silicon-oxygen terms and helium.
Evaluation STILLINGER_WEBER();
// Tersoff bond order with the parameter set TERSOFF_SUBTYPE.
Evaluation TERSOFF();
// Second-moment tight binding (RGL) of the slot of the type pair (1, 1).
Evaluation RGL();

}  // namespace zuro::reference
