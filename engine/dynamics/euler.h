// The integrator "verlet": a first-order semi-implicit Euler step that
// advances the velocities with the forces of the present positions and then
// the positions with the new velocities, and ends with the forces of the new
// positions, which its report and the next step use.
#pragma once

namespace zuro {

// One step. It takes the forces the step before left; the first step after
// anything else moved the particles first works out those of the present
// positions.
void EULER_STEP();

}  // namespace zuro
