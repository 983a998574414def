// The integrator "verlet": a first-order semi-implicit Euler step that
// advances the velocities with the current forces and then the positions
// with the new velocities, writing its own report rows.
#pragma once

namespace zuro {

// One step at the simulated time t (SIM_TIME before the clock advances).
void EULER_STEP(double t);
// Its first half: forces, samplers, pressure clamp, the report when due, the
// walls, the velocities and the temperature clamp.
void EULER_FORCES_AND_VELOCITIES(double t);

}  // namespace zuro
