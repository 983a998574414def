// The pair forces, stresses and energy of the pair kinds over the full rows
// of the neighbour list, on all threads. Each particle's force (and its
// per-particle virial) is summed from its own row in the order of its
// partners, which is the order in which the pairs i < j, taken row by row,
// reach it; the link count, the virial and the energy, which are sums over
// the pairs, are added in that order of the pairs.
#pragma once

#include "interactions/pair_model.h"

namespace zuro {

// Adds the pair forces of the list to FORCE_*, the virial to element 0 of
// STRESS_SUM when `stress` is set, the per-particle virials to
// PARTICLE_STRESS when `particleStress` is set, and sets LINK_COUNT.
void LIST_PAIR_FORCES(const PairModel& m, bool stress, bool particleStress);

// The pair energy over the list (internal units, not divided by N).
double LIST_PAIR_ENERGY(const PairModel& m);

}  // namespace zuro
