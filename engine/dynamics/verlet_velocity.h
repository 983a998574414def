// The default integrator: one velocity Verlet step with the per-step work of
// ordinary runs.
#pragma once

namespace zuro {

// One time step; advances ISTEP and SIM_TIME itself. With `wrap` the
// particles are first wrapped into the box (RETURN_INTO_BOX), in the same pass
// over them as the drift.
void VERLET_VELOCITY(bool wrap = false);

}  // namespace zuro
