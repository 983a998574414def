// The pair loops of a fully periodic system without a neighbour list (the
// Ewald sum runs without one) on a grid of cells at least the largest
// cut-off wide. Each particle takes its partners in increasing order and adds
// their terms as the all-pairs loop adds them, so forces and energies are
// those of that loop to the last bit, on any number of threads; only the
// virial is summed in another order.
#pragma once

namespace zuro {

struct PairModel;

// Adds the pair forces (and, when `stress`, the virial) of the real-space
// Ewald sum, the cut-off Coulomb sum and the pair potentials. False, with
// nothing done, when the box is not periodic in every direction or too small
// for cells to save work; the all-pairs loop is used then.
bool PERIODIC_PAIR_FORCES(const PairModel& m, bool stress);

// sum := the pair and Coulomb energy of the same terms; false as above.
bool PERIODIC_PAIR_ENERGY(const PairModel& m, double& sum);

}  // namespace zuro
