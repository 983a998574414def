// Parts of the run machinery that are not part of this build yet: the other
// integrators. Each stops the engine with a clear message when a script asks
// for it, so a run never silently skips what it was told.
#pragma once

namespace zuro {

void BEEMAN_INTEGRATOR();
void DIFYR(double time);
void GEAR_INTEGRATOR();
void FRICTION_INTEGRATOR();

}  // namespace zuro
