// The embedded-atom method with tabulated functions: host densities, forces
// and embedding energies over all pairs or over the half neighbour list, and
// the all-pairs build of that list. EAM_FORCE, EAM_FORCE_LIST and EAM_POT are
// declared with the other force routines (force_routines.h).
#pragma once

namespace zuro {

// Host densities EAM_RHO over all pairs i < j; a pair closer than the first
// density distance of the second particle's type stops the engine.
void EAM_DENSITY();
// Host densities over the half neighbour list as it stands.
void EAM_DENSITY_LIST();
// e += sum of the embedding energies of the particles of type t (not divided
// by the particle count); nothing for a type without an embedding table.
void EAM_POT_TYP(double& e, int t);
// Rebuilds the half neighbour list by testing every pair against the list
// radius RLIST * RCUT_MAX.
void REBUILD_HALF_LIST();
// The pair energy of the neighbour list (not divided by the particle count)
// as the force pass of a step that reports summed it, into `sum`, when the
// particles, cell, positions and pair table are still those it had; false
// (and the list must be walked) otherwise.
bool EAM_KEPT_PAIR_ENERGY(double& sum);
// The largest distance of the density tables (internal units), 0 without any.
double EAM_DENSITY_REACH();

}  // namespace zuro
