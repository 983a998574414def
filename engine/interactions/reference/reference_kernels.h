// Plain reference kernels of the many-body kinds: every pair and triplet of
// the whole system visited in turn with its minimum image, no lists, no
// vector lanes, no threads, each written as the formula reads. The engine's
// runs never call them; the tests hold the fast kernels to them.
#pragma once

#include <array>
#include <vector>

namespace zuro::reference {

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
