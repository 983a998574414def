// The pair forces, stresses and energy of the pair kinds over the half rows
// of the neighbour list, on all threads, in exact sums (list_rows.h): the
// same for any number of threads and any instruction-set level.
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
