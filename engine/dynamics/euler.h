// The integrator "verlet": a first-order semi-implicit Euler step that
// advances the velocities with the forces of the present positions and then
// the positions with the new velocities, and ends with the forces of the new
// positions, which its report and the next step use.
#pragma once

namespace zuro {

// One step; with `startOfRun` it first works out the forces of the present
// positions (a later step finds them left by the step before).
void EULER_STEP(bool startOfRun);

}  // namespace zuro
