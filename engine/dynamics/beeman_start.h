// The fresh start of the Beeman-type integrators: the force history arrays,
// the first forces and one starting step.
#pragma once

#include <array>

#include "command/state_command.h"

namespace zuro {

// First forces (and, for the shock-compression integrator, the Hugoniot
// reference energy and volume), a report row of the starting state, the
// force history, and one starting step.
void INIT_BEEMAN();
// x += dt v + dt^2/2 F/m, wrap, v += dt/2 F/m, then the forces at the new
// positions; the velocity gets only this half kick.
void VERLET_STEP();
// counts(t) := number of particles of type t, t = 1..N_TYPES.
void CALC_ATOMS_IN_TYP(std::array<int, MAX_TYPES + 1>& counts);

}  // namespace zuro
