// The pair forces, stresses and energy of the pair kinds over the half rows
// of the neighbour list, on all threads, in exact sums (list_rows.h): the
// same for any number of threads and any instruction-set level; and their
// entries, which bring the list up to date first (neighbour_list.h).
#pragma once

#include "interactions/pair_model.h"

namespace zuro {

// The pair forces of the whole system through the neighbour list, rebuilt
// first when the particles may have left it: LIST_PAIR_FORCES of the pair
// model of the current state.
void PAIR_FORCES_LIST(bool stress, bool particleStress);
// Pair energy summed over the neighbour list (not yet divided by N).
double EPOT_PAIR_LIST();

// Adds the pair forces of the list to FORCE_*, the virial to element 0 of
// STRESS_SUM when `stress` is set, the per-particle virials to
// PARTICLE_STRESS when `particleStress` is set, and sets LINK_COUNT.
void LIST_PAIR_FORCES(const PairModel& m, bool stress, bool particleStress);

// The pair energy over the list (internal units, not divided by N).
double LIST_PAIR_ENERGY(const PairModel& m);

}  // namespace zuro
