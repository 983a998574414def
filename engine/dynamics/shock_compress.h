// The shock-compression integrator (integrator "shock_compress"): a Beeman
// step with a friction force -m alpha v whose coefficient follows the error
// of the Rankine-Hugoniot energy balance, followed by the pressure clamp,
// which changes the box.
#pragma once

#include <array>

#include "core/state_command.h"

namespace zuro {

// One step.
void SHOCK_COMP();
// d alpha / dt of types 1..N_TYPES from the Hugoniot energy error of the
// present state (the counts are not used).
void CALC_ALPHAV_SHOCK(std::array<double, MAX_TYPES + 1>& rate, const std::array<int, MAX_TYPES + 1>& counts);

}  // namespace zuro
