// The fresh start of the Beeman-type integrators: the force history arrays
// and the first forces.
#pragma once

#include <array>

#include "core/state_command.h"

namespace zuro {

// First forces (and, for the shock-compression integrator, the Hugoniot
// reference energy and volume) and the force history of a first step: the
// step that follows is a Beeman step with F(t - dt) = F(t) and the velocity
// update of velocity Verlet.
void INIT_BEEMAN();
// counts(t) := number of particles of type t, t = 1..N_TYPES.
void CALC_ATOMS_IN_TYP(std::array<int, MAX_TYPES + 1>& counts);

}  // namespace zuro
